#include <memory>

#include "app/app_delegate.h"
#include "app/flags.h"
#include "app/talvorinda.h"
#include "engine/audio/audio_engine.h"
#include "engine/core/notification_center.h"
#include "engine/director/director.h"
#include "engine/image/texture_cache.h"
#include "screens/frame/reading_options.h"
#include "screens/frame/spoken_words.h"

namespace {

// Created once per process and never destroyed while it runs.
std::unique_ptr<talvorinda::AppDelegate>& application() {
    static std::unique_ptr<talvorinda::AppDelegate> app;
    return app;
}

eng::Touch touchAt(int id, float x, float y) {
    // Hosts report pixels from the top; the book works in points from the bottom.
    return {id, {x, eng::Director::instance().winSize().height - y}};
}

}  // namespace

extern "C" {

void talvorinda_surface_created(int width, int height) {
    eng::Director& director = eng::Director::instance();
    if (!director.hasView()) {
        eng::GLView::shared().setFrameSize(static_cast<float>(width), static_cast<float>(height));
        application() = std::make_unique<talvorinda::AppDelegate>();
        application()->run();
        return;
    }
    // The GL context was lost with the old surface: everything GL must be made again.
    eng::FrameRenderer* renderer = director.renderer();
    if (renderer) {
        renderer->invalidateState();
        renderer->reloadShaders();
        renderer->reinitPrimitives();
        renderer->reloadTextures();
    }
    eng::NotificationCenter::instance().post("event_come_to_foreground");
    if (renderer) renderer->restoreDefaults();
}

void talvorinda_frame(double seconds) {
    eng::Director::instance().mainLoop(seconds);
    eng::AudioEngine::instance().update(seconds);
}

void talvorinda_touch_began(int id, float x, float y) { eng::Director::instance().touchBegan(touchAt(id, x, y)); }
void talvorinda_touch_moved(int id, float x, float y) { eng::Director::instance().touchMoved(touchAt(id, x, y)); }
void talvorinda_touch_ended(int id, float x, float y) { eng::Director::instance().touchEnded(touchAt(id, x, y)); }
void talvorinda_touch_cancelled(int id, float x, float y) {
    eng::Director::instance().touchCancelled(touchAt(id, x, y));
}

void talvorinda_pause(void) {
    if (application()) application()->applicationDidEnterBackground();
}

void talvorinda_resume(void) {
    if (application()) application()->applicationWillEnterForeground();
}

void talvorinda_set_read_along(int on) { talvorinda::setReadAlong(on != 0); }
void talvorinda_set_auto_turn(double seconds) { talvorinda::setAutoTurn(seconds); }

}  // extern "C"

namespace talvorinda {

void resetProcess() {
    eng::Director::instance().reset();
    application().reset();
    eng::TextureCache::instance().clear();
    eng::AudioEngine::instance().reset();
    resetFlags();
    resetReadingOptions();
    forgetSpokenWords();
}

}  // namespace talvorinda
