// The window's events: the mouse and fingers as the book's touches, the keys, and the window
// shown, hidden and resized.
#include <SDL.h>

#include <algorithm>

#include "app/talvorinda.h"
#include "engine/render/letterbox.h"
#include "hosts/desktop/player/window_player.h"

namespace talvorinda::player {

namespace {

// A keyboard tap's touch id, apart from the mouse (0) and fingers (1 and up).
constexpr int kKeyTouch = 1000;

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

}  // namespace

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

void WindowPlayer::cancelTouches() {
    if (mouseDown_) talvorinda_touch_cancelled(0, 0, 0);
    mouseDown_ = false;
    for (const auto& [finger, id] : fingers_) talvorinda_touch_cancelled(id, 0, 0);
    fingers_.clear();
}

}  // namespace talvorinda::player
