#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "app/app_delegate.h"
#include "app/talvorinda.h"
#include "book/flags.h"
#include "engine/audio/audio_engine.h"
#include "engine/core/asset_arrivals.h"
#include "engine/core/asset_path.h"
#include "engine/core/log.h"
#include "engine/core/notification_center.h"
#include "engine/image/decode_worker.h"
#include "engine/image/font.h"
#include "engine/image/texture_cache.h"
#include "engine/render/host_view.h"
#include "engine/scene/director.h"
#include "engine/storage/key_value_store.h"
#include "screens/frame/reading_options.h"
#include "screens/frame/spoken_words.h"

#ifndef TALVORINDA_BOOK_ASSETS
#define TALVORINDA_BOOK_ASSETS "assets"
#endif

namespace {

// The store's folder under the user's data folder, unless the host names the file.
constexpr const char* kStoreFolder = "talvorinda";

// The most one frame advances the book beyond a wait it announced: a host back from the
// background passes minutes, and the sound's simulated mix would mix all of them in one call.
constexpr double kLongestStep = 0.25;

// Where the book's files are until the host says otherwise.
void useDefaultPaths() {
    eng::setAssetRoot(TALVORINDA_BOOK_ASSETS);
    eng::KeyValueStore::instance().setPath(eng::KeyValueStore::defaultPath());
}

// What the library holds for the life of the process: the application object, made on the first
// surface and never destroyed, and the host's surface with the renderer. Made by the first entry a
// host calls, which is when the engine learns what the book needs of it, once: the engine knows
// nothing of the book.
struct Library {
    Library() {
        eng::setLogName("talvorinda");
        eng::KeyValueStore::setApplicationFolder(kStoreFolder);
        // The book's font leaves room for stacked accents, 1.6 em a line; its languages need at
        // most one accent on a capital and a descender, so lines are kept to 1.3 em.
        eng::setMaxLineHeight(1.3f);
        useDefaultPaths();
    }
    std::unique_ptr<talvorinda::AppDelegate> application;
    eng::HostView view;
    bool presentsOnlyChanges = false;
    bool redrawNeeded = true;    // the surface's contents are not the current picture
    bool undrawnChange = false;  // a frame changed while no context was current to draw it
    // The still time last told to the host, which the next frame may skip at once; 0 once a
    // frame, a resume or a touch-only answer has followed it.
    double announcedStill = 0;
    bool saidBadStep = false;  // a frame time that is not one was logged
};

Library& library() {
    // Never destroyed: nodes and textures may still be released while the process exits.
    static Library* instance = new Library();
    return *instance;
}

// Hosts report surface pixels from the top; the book works in its own points from the bottom.
std::optional<eng::Touch> touchAt(int id, float x, float y, bool clamp) {
    std::optional<eng::Letterbox::Point> p = library().view.toContent(x, y, clamp);
    if (!p) return std::nullopt;
    return eng::Touch{id, {p->x, eng::Director::instance().winSize().height - p->y}};
}

// Without a decode thread, the pictures asked for ahead are decoded on this thread after a frame,
// a few rows at a time for this long; not while a page turns, whose frames are the busiest, nor
// while the screens one step away are built, one a frame, which spends the spare time.
constexpr auto kSpareDecodeTime = std::chrono::milliseconds(4);

void decodeAheadInSpareTime(bool builtAhead) {
    const eng::Director& director = eng::Director::instance();
    if (!builtAhead && !director.isLookingAhead() && !director.isChangingScene())
        eng::DecodeWorker::instance().decodeInSpareTime(kSpareDecodeTime);
}

// The frame's step: bad times advance nothing (logged once), long ones are cut short.
double boundedStep(double seconds) {
    Library& lib = library();
    const double longest = kLongestStep + lib.announcedStill;
    lib.announcedStill = 0;
    if (!std::isfinite(seconds) || seconds < 0) {
        if (!lib.saidBadStep) {
            lib.saidBadStep = true;
            std::ostringstream text;
            text << "talvorinda_frame: " << seconds
                 << " s is not a frame time; such frames draw but do not advance the book";
            eng::logWarning(text.str());
        }
        return 0;
    }
    return std::min(seconds, longest);
}

void draw() {
    Library& lib = library();
    if (lib.redrawNeeded) lib.view.redrawWholeNext();
    eng::Director::instance().drawFrame();
    if (lib.view.drewLastFrame()) lib.redrawNeeded = lib.undrawnChange = false;
}

}  // namespace

extern "C" {

void talvorinda_set_asset_root(const char* folder) {
    library();  // the book's defaults first, so this one wins
    eng::setAssetRoot(folder && *folder ? folder : TALVORINDA_BOOK_ASSETS);
}

void talvorinda_set_store_file(const char* file) {
    library();  // the book's defaults first, so this one wins
    eng::KeyValueStore::instance().setPath(file && *file ? std::string(file)
                                                         : eng::KeyValueStore::defaultPath());
}

void talvorinda_surface_created(int width, int height) {
    eng::Director& director = eng::Director::instance();
    Library& lib = library();
    lib.redrawNeeded = true;
    if (!director.hasView()) {
        director.setWinSize({static_cast<float>(width), static_cast<float>(height)});
        lib.view.surfaceCreated(width, height);
        director.setRenderer(&lib.view);
        // Frames are drawn here, after the sound's share of the frame, not inside the director.
        director.setDrawsEveryFrame(false);
        lib.application = std::make_unique<talvorinda::AppDelegate>();
        lib.application->run();
        return;
    }
    // The GL context was lost with the old surface: everything GL must be made again.
    lib.view.surfaceCreated(width, height);
    lib.view.invalidateState();
    lib.view.reloadShaders();
    lib.view.reinitPrimitives();
    lib.view.reloadTextures();
    eng::NotificationCenter::instance().post("event_come_to_foreground");
    lib.view.restoreDefaults();
}

void talvorinda_surface_changed(int width, int height) {
    library().view.surfaceChanged(width, height);
    library().redrawNeeded = true;
}

int talvorinda_frame(double seconds) {
    eng::Director& director = eng::Director::instance();
    if (!director.hasView()) return 0;  // no surface yet: nothing runs
    seconds = boundedStep(seconds);
    // The sound first: what the screens follow (the spoken word) is where the sound is now.
    eng::AudioEngine::instance().update(seconds);
    const bool buildsAhead = director.isLookingAhead();
    director.mainLoop(seconds);
    Library& lib = library();
    bool changed = director.lastFrameChanged() || lib.redrawNeeded || lib.undrawnChange;
    if (!changed && lib.presentsOnlyChanges) {
        // An idle page still sends the next screens' pictures up, a little each frame.
        lib.view.uploadAhead();
        decodeAheadInSpareTime(buildsAhead);
        return 0;
    }
    draw();
    decodeAheadInSpareTime(buildsAhead);
    // Still to be shown once a context is current; the renderer finds what changed meanwhile.
    if (changed && !eng::HostView::contextCurrent()) lib.undrawnChange = true;
    // With a context: whether any pixel changed. Without one nothing is drawn: whether the book
    // did.
    if (eng::HostView::contextCurrent()) return lib.view.lastFrameChangedPicture() ? 1 : 0;
    return changed ? 1 : 0;
}

void talvorinda_draw(void) {
    if (!eng::Director::instance().hasView()) return;
    // Asked for the picture again: the host's buffer may hold anything.
    library().view.redrawWholeNext();
    draw();
}

double talvorinda_seconds_to_next_frame(void) {
    eng::Director& director = eng::Director::instance();
    Library& lib = library();
    lib.announcedStill = 0;
    if (!director.hasView()) return TALVORINDA_UNTIL_TOUCH;
    // A surface that does not show the current picture yet, while it can be drawn.
    if ((lib.redrawNeeded || lib.undrawnChange) && eng::HostView::contextCurrent()) return 0;
    double due = director.secondsUntilChange();
    // Pictures of the next screens go up a little each tick, also while the page stands still;
    // in the background they wait with the rest.
    if (director.isAnimating() && due > director.animationInterval() && lib.view.hasWorkAhead())
        due = director.animationInterval();
    if (due == eng::kNoChange) return TALVORINDA_UNTIL_TOUCH;
    lib.announcedStill = due;
    return due;
}

void talvorinda_set_presents_only_changes(int on) {
    library().presentsOnlyChanges = on != 0;
    library().view.setSkipsUnchangedFrames(on != 0);
}

void talvorinda_asset_coming(const char* path) {
    if (path && *path) eng::setAssetComing(path, true);
}
void talvorinda_asset_arrived(const char* path) {
    if (path && *path) eng::setAssetComing(path, false);
}
int talvorinda_waiting_for_assets(void) {
    return eng::Director::instance().isWaitingForAssets() ? 1 : 0;
}

void talvorinda_touch_began(int id, float x, float y) {
    if (auto touch = touchAt(id, x, y, false)) eng::Director::instance().touchBegan(*touch);
}
void talvorinda_touch_moved(int id, float x, float y) {
    if (auto touch = touchAt(id, x, y, true)) eng::Director::instance().touchMoved(*touch);
}
void talvorinda_touch_ended(int id, float x, float y) {
    if (auto touch = touchAt(id, x, y, true)) eng::Director::instance().touchEnded(*touch);
}
void talvorinda_touch_cancelled(int id, float x, float y) {
    if (auto touch = touchAt(id, x, y, true)) eng::Director::instance().touchCancelled(*touch);
}

void talvorinda_pause(void) {
    if (library().application) library().application->applicationDidEnterBackground();
}

void talvorinda_resume(void) {
    if (library().application) library().application->applicationWillEnterForeground();
    library().redrawNeeded = true;
    // Time spent in the background is not a wait the book announced.
    library().announcedStill = 0;
}

int talvorinda_audio_render(int16_t* out, int frames, int sampleRate) {
    return eng::AudioEngine::instance().render(out, frames, sampleRate);
}

void talvorinda_set_read_along(int on) { talvorinda::setReadAlong(on != 0); }
void talvorinda_set_auto_turn(double seconds) { talvorinda::setAutoTurn(seconds); }

}  // extern "C"

namespace talvorinda {

void resetProcess() {
    Library& lib = library();
    eng::Director::instance().reset();
    eng::Director::instance().setWinSize({});  // a new process has no window yet
    lib.application.reset();
    lib.view.reset();
    lib.presentsOnlyChanges = false;
    useDefaultPaths();
    lib.redrawNeeded = true;
    lib.undrawnChange = false;
    lib.announcedStill = 0;
    lib.saidBadStep = false;
    eng::TextureCache::instance().clear();
    eng::AudioEngine::instance().reset();
    resetFlags();
    resetReadingOptions();
    forgetSpokenWords();
}

}  // namespace talvorinda
