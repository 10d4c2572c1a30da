#include "hosts/desktop/player/window_player.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

#include "app/talvorinda.h"
#include "engine/core/asset_path.h"
#include "engine/core/event_log.h"
#include "engine/image/image.h"
#include "engine/render/letterbox.h"
#include "hosts/desktop/book_assets.h"
#include "hosts/desktop/frame_times.h"
#include "hosts/desktop/output_file.h"
#include "hosts/desktop/player/host_call_note.h"

namespace talvorinda::player {

namespace {

constexpr double kFrameSeconds = 1.0 / 60;
// A frame woken this much before the moment it waited for still takes that moment's time.
constexpr double kSlotEarly = 0.002;
// The longest single sleep; the library's waits are far shorter.
constexpr double kLongestWait = 3600;
// A keyboard tap's touch id, apart from the mouse (0) and fingers (1 and up).
constexpr int kKeyTouch = 1000;
constexpr const char* kTitle = "Talvorinda";

enum Phase { kBegan, kMoved, kEnded, kCancelled };

void sendTouch(int phase, int id, float x, float y) {
    switch (phase) {
        case kBegan:
            talvorinda_touch_began(id, x, y);
            break;
        case kMoved:
            talvorinda_touch_moved(id, x, y);
            break;
        case kEnded:
            talvorinda_touch_ended(id, x, y);
            break;
        default:
            talvorinda_touch_cancelled(id, x, y);
            break;
    }
}

// A name in the current folder that no earlier screenshot has: the time to the second, and a
// number after it for a second shot within the same second. Whole, so the line that names it tells
// the reader where to look.
std::string freshScreenshotName() {
    char stamp[64];
    std::time_t now = std::time(nullptr);
    std::strftime(stamp, sizeof stamp, "talvorinda-%Y%m%d-%H%M%S", std::localtime(&now));
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    std::filesystem::path name = folder / (std::string(stamp) + ".png");
    for (int n = 2; std::filesystem::exists(name, error); ++n)
        name = folder / (std::string(stamp) + "-" + std::to_string(n) + ".png");
    return name.string();
}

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
    // EGL and GLES2, as on a phone.
    SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, "1");
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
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

// The library redraws only what changed when it knows what the window's buffer holds. With EGL's
// buffer age it knows by itself; without it (Mesa under X draws into buffers that do not keep
// their contents) the player asks EGL to keep them across swaps, so the last frame is still there.
// Under GLX, or where EGL refuses, every changed frame is drawn whole.
void WindowPlayer::keepContentsOnSwap() {
    EGLDisplay display = eglGetCurrentDisplay();
    EGLSurface surface = eglGetCurrentSurface(EGL_DRAW);
    if (eglGetCurrentContext() == EGL_NO_CONTEXT || display == EGL_NO_DISPLAY ||
        surface == EGL_NO_SURFACE)
        return;
    const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
    std::string list = extensions ? std::string(" ") + extensions + " " : "";
    if (list.find(" EGL_EXT_buffer_age ") != std::string::npos ||
        list.find(" EGL_KHR_partial_update ") != std::string::npos)
        return;
    eglSurfaceAttrib(display, surface, EGL_SWAP_BEHAVIOR, EGL_BUFFER_PRESERVED);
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
    double last = clock();  // the book's clock at the last frame, in seconds
    // What the last sleep waited for, on the book's clock: the next 60 Hz slot while something
    // moves, or the moment the library named; none after input.
    std::optional<double> target;
    bool paced = false;  // the target is a frame slot
    // One frame, up to the real time now (the library cuts a long step short itself). A frame
    // woken for its target within a frame of it takes the target's time, as a display's frames
    // take their vsync's, so the lateness of a wake does not move the book's clock; later ones
    // keep to the slots while something moves.
    auto step = [&] {
        double at = clock();
        if (target && at + kSlotEarly >= *target && at < *target + kFrameSeconds)
            at = *target;
        else if (target && paced && at >= *target)
            at = last + std::floor((at + kSlotEarly - last) / kFrameSeconds) * kFrameSeconds;
        target.reset();
        double dt = std::max(0.0, at - last);
        last = std::max(last, at);
        bool changed = (frameTimes ? frameTimes->frame(dt, false) : talvorinda_frame(dt)) != 0;
        if (!changed && (redraw_ || screenshot_)) talvorinda_draw();
        if (changed || redraw_ || screenshot_) present();
    };
    while (running_) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) handle(event);
        if (!running_) break;
        step();
        // Until the picture next changes by itself: the next frame slot while something moves,
        // else the library's wait (forever when nothing will change), cut short by any input.
        double due = talvorinda_seconds_to_next_frame();
        double since = clock() - last;
        int waitMs = -1;  // SDL's "until an event"
        paced = due == 0;
        if (due == 0) {
            target = last + kFrameSeconds;
            waitMs = std::max(0, static_cast<int>((kFrameSeconds - since) * 1000));
        } else if (due > 0) {
            target = last + due;
            waitMs = std::max(
                0, static_cast<int>(std::ceil(std::min(due - since, kLongestWait) * 1000)));
        }
        if (waitMs == 0 || !SDL_WaitEventTimeout(&event, waitMs)) continue;
        target.reset();
        // Woken by input after a long sleep: the book's clock catches up first, so what the input
        // starts (a page and its narration) happens at the time it was asked for.
        if (clock() - last > kFrameSeconds) step();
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
    // The size of what GL really draws into. SDL's own figure can be wrong: without a window
    // manager, full screen changes SDL's idea of the size while the window keeps its own.
    EGLDisplay display = eglGetCurrentDisplay();
    EGLSurface surface = eglGetCurrentSurface(EGL_DRAW);
    EGLint width = 0, height = 0;
    if (surface != EGL_NO_SURFACE && eglQuerySurface(display, surface, EGL_WIDTH, &width) &&
        eglQuerySurface(display, surface, EGL_HEIGHT, &height) && width > 0 && height > 0) {
        drawableWidth_ = width;
        drawableHeight_ = height;
    } else {
        SDL_GL_GetDrawableSize(window_, &drawableWidth_, &drawableHeight_);
    }
    talvorinda_surface_changed(drawableWidth_, drawableHeight_);
    redraw_ = true;
}

void WindowPlayer::present() {
    if (screenshot_) saveScreenshot();
    SDL_GL_SwapWindow(window_);
    eng::EventLog::instance().record("frame.presented");
    redraw_ = screenshot_ = false;
}

void WindowPlayer::saveScreenshot() {
    const std::string name = freshScreenshotName();
    // The book's part of the window, without the bars.
    eng::Letterbox box =
        eng::Letterbox::fit(options_.width, options_.height, drawableWidth_, drawableHeight_);
    eng::Image image;
    image.width = box.width;
    image.height = box.height;
    std::vector<unsigned char> upsideDown(static_cast<std::size_t>(box.width) * box.height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(box.x, box.y, box.width, box.height, GL_RGBA, GL_UNSIGNED_BYTE, upsideDown.data());
    image.rgba.resize(upsideDown.size());
    const std::size_t row = static_cast<std::size_t>(box.width) * 4;
    for (int y = 0; y < box.height; ++y)
        std::copy_n(&upsideDown[static_cast<std::size_t>(box.height - 1 - y) * row], row,
                    &image.rgba[static_cast<std::size_t>(y) * row]);
    if (std::string problem; writePngFile(name, image, problem))
        std::printf("screenshot: %s\n", name.c_str());
    else
        std::fprintf(stderr, "talvorinda: screenshot: %s\n", problem.c_str());
    std::fflush(stdout);
}

void WindowPlayer::touch(int phase, int id, float windowX, float windowY) {
    // Window coordinates to drawable pixels (they differ on high-density screens); the library maps
    // those into the book through its letterbox. The ratio is SDL's two sizes, which are wrong
    // together when they are wrong (see relayout), so it holds.
    int ww = 1, wh = 1, dw = 1, dh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
    float px = windowX * static_cast<float>(dw) / static_cast<float>(std::max(1, ww));
    float py = windowY * static_cast<float>(dh) / static_cast<float>(std::max(1, wh));
    sendTouch(phase, id, px, py);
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

// A tap at a point of the book (its pixels from the upper left), wherever the book lies in the
// window.
void WindowPlayer::tapBook(float x, float y) {
    eng::Letterbox box =
        eng::Letterbox::fit(options_.width, options_.height, drawableWidth_, drawableHeight_);
    float scale = static_cast<float>(box.width) / static_cast<float>(options_.width);
    float top = static_cast<float>(drawableHeight_ - (box.y + box.height));
    float px = static_cast<float>(box.x) + x * scale, py = top + y * scale;
    talvorinda_touch_began(kKeyTouch, px, py);
    talvorinda_touch_ended(kKeyTouch, px, py);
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

void WindowPlayer::cancelTouches() {
    if (mouseDown_) talvorinda_touch_cancelled(0, 0, 0);
    mouseDown_ = false;
    for (const auto& [finger, id] : fingers_) talvorinda_touch_cancelled(id, 0, 0);
    fingers_.clear();
}

void WindowPlayer::handle(const SDL_Event& event) {
    const float bookW = static_cast<float>(options_.width),
                bookH = static_cast<float>(options_.height);
    switch (event.type) {
        case SDL_QUIT:
            running_ = false;
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED:
                    relayout();
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                    redraw_ = true;
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    setBackground(true);
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    setBackground(false);
                    break;
                default:
                    break;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEMOTION: {
            // Touch screens arrive as finger events; SDL's mouse copies of them are left out.
            if (event.button.which == SDL_TOUCH_MOUSEID) break;
            if (event.type == SDL_MOUSEBUTTONDOWN) clearNote();
            if (event.type == SDL_MOUSEMOTION) {
                if (mouseDown_)
                    touch(kMoved, 0, static_cast<float>(event.motion.x),
                          static_cast<float>(event.motion.y));
            } else if (event.button.button == SDL_BUTTON_LEFT) {
                bool down = event.type == SDL_MOUSEBUTTONDOWN;
                if (down == mouseDown_) break;
                mouseDown_ = down;
                touch(down ? kBegan : kEnded, 0, static_cast<float>(event.button.x),
                      static_cast<float>(event.button.y));
            }
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            int ww = 1, wh = 1;
            SDL_GetWindowSize(window_, &ww, &wh);
            float x = event.tfinger.x * static_cast<float>(ww),
                  y = event.tfinger.y * static_cast<float>(wh);
            long long finger = event.tfinger.fingerId;
            auto known = fingers_.find(finger);
            if (event.type == SDL_FINGERDOWN) {
                if (known != fingers_.end()) break;
                clearNote();
                int id = nextTouchId_++;
                if (nextTouchId_ >= kKeyTouch) nextTouchId_ = 1;
                fingers_[finger] = id;
                touch(kBegan, id, x, y);
            } else if (known != fingers_.end()) {
                touch(event.type == SDL_FINGERUP ? kEnded : kMoved, known->second, x, y);
                if (event.type == SDL_FINGERUP) fingers_.erase(known);
            }
            break;
        }
        case SDL_KEYDOWN:
            if (event.key.repeat) break;
            clearNote();
            switch (event.key.keysym.sym) {
                // The arrows lie against the side edges at mid height; the home button near the
                // upper left.
                case SDLK_RIGHT:
                    tapBook(bookW - bookW / 50, bookH / 2);
                    break;
                case SDLK_LEFT:
                    tapBook(bookW / 50, bookH / 2);
                    break;
                case SDLK_ESCAPE:
                case SDLK_HOME:
                    tapBook(bookH / 18, bookH / 18);
                    break;
                case SDLK_F11: {
                    bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
                                SDL_WINDOW_FULLSCREEN_DESKTOP;
                    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
                    relayout();
                    break;
                }
                case SDLK_F12:
                    screenshot_ = true;
                    break;
                default:
                    break;
            }
            break;
        default:
            break;
    }
}

}  // namespace talvorinda::player
