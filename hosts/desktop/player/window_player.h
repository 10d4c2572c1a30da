// talvorinda, the window player: the book in an SDL2 window with a GLES2 context, driven through
// the shipping library's entries exactly as a phone's activity drives it: the library draws into
// the window's context and the player swaps; the player's sound device pulls the library's mix.
// The book's size is fixed at start; the window may be resized or made full screen and the library
// letterboxes the book into it. Only changed frames are drawn and presented, so an idle page costs
// next to nothing, and of those only the changed parts where the window's buffer allows.
// Its parts: window_events.cpp (input and window events), frame_pacing (when to draw),
// egl_settings (what is asked of EGL), screenshot (F12).
//
// mouse, touch screen: touches (ids kept); Left / Right: the arrows; Escape / Home: home;
// F11: full screen; F12: a screenshot PNG in the current folder (never overwritten).
// An outside link or the interstitial, which a phone's activity would show: a note in the title
// and on standard output. Window minimised or unfocused: the book goes to the background
// (director and sound paused).
#pragma once

#include <map>
#include <memory>
#include <string>

#include "hosts/desktop/player/sound_device.h"

union SDL_Event;
struct SDL_Window;

namespace talvorinda::player {

struct PlayerOptions {
    int width = 1280, height = 800;
    bool fullscreen = false;
    std::string storeFile, assets, eventsFile;
    std::string frameTimesFile;  // --frame-times: one line per drawn frame
};

class WindowPlayer {
  public:
    explicit WindowPlayer(PlayerOptions options);
    ~WindowPlayer();
    // Opens the window and reads the book until the window is closed: 0; 1 with one line on
    // standard error when no window can be opened here (tools/read-book.sh then renders the pages
    // headless); 2 when the events or frame-times file cannot be written.
    int run();

  private:
    bool open();
    void close();
    void handle(const SDL_Event& event);
    void relayout();
    void present();
    void touch(int phase, int id, float windowX, float windowY);
    void tapBook(float x, float y);
    void setBackground(bool background);
    void cancelTouches();
    void watchHostCalls();
    void clearNote();

    PlayerOptions options_;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;  // SDL_GLContext
    std::unique_ptr<SoundDevice> sound_;
    int drawableWidth_ = 0, drawableHeight_ = 0;
    bool running_ = true;
    bool redraw_ = true;
    bool screenshot_ = false;
    bool background_ = false;
    bool mouseDown_ = false;
    std::map<long long, int> fingers_;  // SDL finger id → book touch id
    int nextTouchId_ = 1;
    int events_ = 0;     // event log listener
    int hostCalls_ = 0;  // event log listener for the notes in the title
    bool noteShown_ = false;
};

}  // namespace talvorinda::player
