#include "hosts/desktop/player/window_player.h"

#include <SDL.h>

#include <cstdio>
#include <string>

#include "app/talvorinda.h"
#include "engine/core/asset_path.h"
#include "engine/core/event_log.h"
#include "engine/render/letterbox.h"
#include "hosts/desktop/book_assets.h"
#include "hosts/desktop/frame_times.h"
#include "hosts/desktop/output_file.h"
#include "hosts/desktop/player/egl_settings.h"
#include "hosts/desktop/player/frame_pacing.h"
#include "hosts/desktop/player/host_call_note.h"
#include "hosts/desktop/player/screenshot.h"

namespace talvorinda::player {

namespace {

constexpr const char* kTitle = "Talvorinda";

}  // namespace

WindowPlayer::WindowPlayer(PlayerOptions options) : options_(std::move(options)) {}

WindowPlayer::~WindowPlayer() { close(); }

bool WindowPlayer::open() {
    // Asked first, so that no windowing library prints its own complaint.
    if (!SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY") &&
        !SDL_getenv("SDL_VIDEODRIVER")) {
        std::fprintf(
            stderr,
            "talvorinda: no display to open a window on (set DISPLAY or WAYLAND_DISPLAY)\n");
        return false;
    }
    // Only the kind of display that is named is tried: a missing X display must not send SDL on to
    // Wayland, whose library prints its own complaint about XDG_RUNTIME_DIR.
    if (!SDL_getenv("WAYLAND_DISPLAY"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    else if (!SDL_getenv("DISPLAY"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        // Named as it was given, so a mistyped display is seen at once.
        const char* x11 = SDL_getenv("DISPLAY");
        const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
        const std::string tried =
            x11       ? std::string("the X display '") + x11 + "'"
            : wayland ? std::string("the Wayland display '") + wayland + "'"
                      : std::string("the video driver '") + SDL_getenv("SDL_VIDEODRIVER") + "'";
        std::fprintf(stderr, "talvorinda: no display to open a window on: %s is not there (%s)\n",
                     tried.c_str(), SDL_GetError());
        return false;
    }
    // Without a display SDL falls back to drivers that show nothing; only a user who names one gets
    // it.
    std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    bool invisible = driver == "offscreen" || driver == "dummy" || driver == "evdev";
    if (invisible && !SDL_getenv("SDL_VIDEODRIVER")) {
        std::fprintf(
            stderr,
            "talvorinda: no display to open a window on (set DISPLAY or WAYLAND_DISPLAY)\n");
        return false;
    }
    requestGles2Context();
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               options_.width, options_.height, flags);
    if (window_) context_ = SDL_GL_CreateContext(window_);
    if (!window_ || !context_) {
        std::fprintf(stderr, "talvorinda: cannot open a GLES2 window (%s)\n", SDL_GetError());
        return false;
    }
    SDL_GL_MakeCurrent(window_, context_);
    SDL_GL_SetSwapInterval(1);
    keepContentsOnSwap();
    return true;
}

void WindowPlayer::close() {
    if (events_) eng::EventLog::instance().unsubscribe(events_);
    if (hostCalls_) eng::EventLog::instance().unsubscribe(hostCalls_);
    events_ = hostCalls_ = 0;
    sound_.reset();
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    context_ = nullptr;
    window_ = nullptr;
    if (SDL_WasInit(0)) SDL_Quit();
}

int WindowPlayer::run() {
    OutputFile eventsFile;
    if (!options_.eventsFile.empty()) {
        std::string problem;
        if (!eventsFile.open(options_.eventsFile, problem)) {
            std::fprintf(stderr, "talvorinda: events: %s\n", problem.c_str());
            return 2;  // a bad argument, like a bad option: 1 is kept for "no window here"
        }
        OutputFile* out = &eventsFile;
        events_ = eng::EventLog::instance().subscribe([out](const nlohmann::json& e) {
            out->write(e.dump() + "\n");
            out->flush();
        });
    }
    std::unique_ptr<FrameTimes> frameTimes;
    if (!options_.frameTimesFile.empty()) {
        std::string problem;
        frameTimes = FrameTimes::open(options_.frameTimesFile, problem);
        if (!frameTimes) {
            std::fprintf(stderr, "talvorinda: %s\n", problem.c_str());
            return 2;  // as for the events file: 1 is kept for "no window here"
        }
    }
    // The library's own default when no --assets was given; a folder without the book is no book to
    // show, as a missing display is none.
    talvorinda_set_asset_root(options_.assets.c_str());
    if (std::string problem = bookAssetsProblem(eng::assetRoot()); !problem.empty()) {
        std::fprintf(stderr, "talvorinda: %s\n", problem.c_str());
        return 1;
    }
    if (!open()) return 1;
    watchHostCalls();
    talvorinda_set_store_file(options_.storeFile.c_str());
    std::string problem;
    sound_ = SoundDevice::open(problem);
    if (!sound_)
        std::fprintf(stderr, "talvorinda: no sound device (%s), reading in silence\n",
                     problem.c_str());

    // The window keeps what was presented, so unchanged frames need not be drawn at all.
    talvorinda_set_presents_only_changes(1);
    talvorinda_surface_created(options_.width, options_.height);
    relayout();

    const double ticks = static_cast<double>(SDL_GetPerformanceFrequency());
    auto clock = [&] { return static_cast<double>(SDL_GetPerformanceCounter()) / ticks; };
    FramePacer pacer(clock());
    auto step = [&] {
        double dt = pacer.step(clock());
        bool changed = (frameTimes ? frameTimes->frame(dt, false) : talvorinda_frame(dt)) != 0;
        if (!changed && (redraw_ || screenshot_)) talvorinda_draw();
        if (changed || redraw_ || screenshot_) present();
    };
    while (running_) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) handle(event);
        if (!running_) break;
        step();
        // Until the picture next changes by itself, cut short by any input.
        int waitMs = pacer.sleepAfterFrame(talvorinda_seconds_to_next_frame(), clock());
        if (waitMs == 0 || !SDL_WaitEventTimeout(&event, waitMs)) continue;
        pacer.woken();
        if (pacer.behind(clock())) step();
        handle(event);
    }
    close();
    // What could not be written is no success, as when the file could not be opened.
    int status = 0;
    if (eventsFile.isOpen() && !eventsFile.close(problem)) {
        std::fprintf(stderr, "talvorinda: events: %s\n", problem.c_str());
        status = 2;
    }
    if (frameTimes && !frameTimes->close(problem)) {
        std::fprintf(stderr, "talvorinda: %s\n", problem.c_str());
        status = 2;
    }
    return status;
}

void WindowPlayer::relayout() {
    drawableSize(window_, drawableWidth_, drawableHeight_);
    talvorinda_surface_changed(drawableWidth_, drawableHeight_);
    redraw_ = true;
}

void WindowPlayer::present() {
    if (screenshot_)
        saveScreenshot(
            eng::Letterbox::fit(options_.width, options_.height, drawableWidth_, drawableHeight_));
    SDL_GL_SwapWindow(window_);
    eng::EventLog::instance().record("frame.presented");
    redraw_ = screenshot_ = false;
}

void WindowPlayer::watchHostCalls() {
    hostCalls_ = eng::EventLog::instance().subscribe([this](const nlohmann::json& event) {
        std::string note = hostCallNote(event);
        if (note.empty()) return;
        std::printf("%s\n", note.c_str());
        std::fflush(stdout);
        SDL_SetWindowTitle(window_, (std::string(kTitle) + " - " + note).c_str());
        noteShown_ = true;
    });
}

// The note stays in the title until the reader does something else.
void WindowPlayer::clearNote() {
    if (!noteShown_) return;
    SDL_SetWindowTitle(window_, kTitle);
    noteShown_ = false;
}

void WindowPlayer::setBackground(bool background) {
    if (background == background_) return;
    background_ = background;
    if (background) {
        cancelTouches();
        talvorinda_pause();
        // The host's part: the book does not pause its sound itself.
        if (sound_) sound_->setPaused(true);
    } else {
        if (sound_) sound_->setPaused(false);
        talvorinda_resume();
        redraw_ = true;
    }
}

}  // namespace talvorinda::player
