#include "hosts/desktop/script/session.h"

#include <cmath>

#include "app/screen_registry.h"
#include "app/talvorinda.h"
#include "engine/image/decode_worker.h"
#include "engine/scene/director.h"
#include "hosts/desktop/script/scene_dump.h"

namespace talvorinda::runner {

Session::Session(const SessionOptions& options) : options_(options) {
    resetProcess();
    talvorinda_set_asset_root(options_.assets.c_str());
    talvorinda_set_store_file(options_.storeFile.c_str());
    if (options_.keepEvents) recorder_ = std::make_unique<eng::EventRecorder>();
    talvorinda_surface_created(options_.width, options_.height);
}

Session::~Session() { resetProcess(); }

void Session::step(double seconds) {
    if (step_)
        step_(seconds);
    else
        talvorinda_frame(seconds);
}

void Session::frames(int count) {
    for (int i = 0; i < count; ++i) {
        step(options_.frameSeconds);
        if (observer_) observer_();
    }
}

void Session::wait(double seconds) {
    frames(static_cast<int>(std::lround(seconds / options_.frameSeconds)));
}

// Hosts report pixels from the top; scripts speak in layer points from the bottom.
void Session::down(int id, float x, float y) {
    talvorinda_touch_began(id, x, static_cast<float>(options_.height) - y);
}
void Session::move(int id, float x, float y) {
    talvorinda_touch_moved(id, x, static_cast<float>(options_.height) - y);
}
void Session::up(int id, float x, float y) {
    talvorinda_touch_ended(id, x, static_cast<float>(options_.height) - y);
}

void Session::tap(float x, float y) {
    down(0, x, y);
    up(0, x, y);
}

bool Session::open(int screen) {
    eng::Scene* scene = buildScreen(screen);
    if (!scene) return false;
    eng::Director::instance().replaceScene(scene);
    // A frame that advances no time puts the new screen in place; the screens one step away are
    // built unseen at once, as a reader who stays on it would have them.
    step(0);
    eng::Director::instance().lookAheadNow();
    return true;
}

void Session::background() { talvorinda_pause(); }
void Session::foreground() { talvorinda_resume(); }
void Session::surface(int width, int height) {
    // As on a phone: the old context is gone before the library hears of the new surface.
    if (surface_) surface_->recreate(width, height);
    talvorinda_surface_created(width, height);
    if (surface_) surface_->release();
}

// On the fixed clock a dump must not depend on how far the picture worker happened to get.
nlohmann::json Session::dump() const {
    eng::DecodeWorker::instance().waitUntilIdle();
    return dumpScreen();
}

const std::vector<nlohmann::json>& Session::events() const {
    static const std::vector<nlohmann::json> none;
    return recorder_ ? recorder_->events() : none;
}

std::vector<nlohmann::json> Session::eventsOf(const std::string& kind) const {
    return recorder_ ? recorder_->ofKind(kind) : std::vector<nlohmann::json>{};
}

void Session::clearEvents() {
    if (recorder_) recorder_->clear();
}

bool Session::shot(const std::string& file, std::string& error) {
    if (!capture_) {
        error = "no renderer: screenshots need a GL context";
        return false;
    }
    return capture_(file, error);
}

}  // namespace talvorinda::runner
