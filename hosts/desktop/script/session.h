// One run of the book as a host would run it: the real library booted through its entries at a
// chosen window size, on a fixed 1/60 s clock, with touches in layer coordinates (points, origin
// lower left). The headless runner and the book's tests both drive the book through a Session.
// A Session starts as a fresh process would (flags at their initial values, nothing cached), so
// only one lives at a time.
#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/event_log.h"

namespace talvorinda::runner {

constexpr double kFrameSeconds = 1.0 / 60;

// A host's drawing surface that can be lost and made again (the runner's headless context). Without
// one, a session runs the book with no GL at all.
class SessionSurface {
  public:
    virtual ~SessionSurface() = default;
    // Throws the context away and makes a new one of this size, current on this thread.
    virtual void recreate(int width, int height) = 0;
    // Leaves no context current.
    virtual void release() = 0;
};

struct SessionOptions {
    int width = 1280;
    int height = 800;
    std::string storeFile;  // the key-value store's file; empty: the user's data folder
    std::string assets;     // asset root; empty: the project's assets/
    double frameSeconds =
        kFrameSeconds;       // one frame of the clock (a video records at its own rate)
    bool keepEvents = true;  // record events for events(); off when only listeners need them
};

class Session {
  public:
    explicit Session(const SessionOptions& options = {});
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const SessionOptions& options() const { return options_; }

    void frames(int count);
    // Whole frames: round(seconds / frameSeconds).
    void wait(double seconds);
    void tap(float x, float y);
    void down(int id, float x, float y);
    void move(int id, float x, float y);
    void up(int id, float x, float y);
    // Builds screen n (0 title, 1..28 pages) as its scene wrapper does and shows it at once, with
    // the screens one step away looked ahead to.
    bool open(int screen);
    void background();
    void foreground();
    void surface(int width, int height);

    // The running screen as JSON (the format is documented in README.md).
    nlohmann::json dump() const;
    // Events recorded since the session started (or since clearEvents); none without keepEvents.
    const std::vector<nlohmann::json>& events() const;
    std::vector<nlohmann::json> eventsOf(const std::string& kind) const;
    void clearEvents();

    // Screenshots come from the renderer, when one is installed (see hosts/desktop/render).
    using FrameCapture = std::function<bool(const std::string& file, std::string& error)>;
    void setFrameCapture(FrameCapture capture) { capture_ = std::move(capture); }
    bool shot(const std::string& file, std::string& error);
    // The surface that `surface W H` re-creates; not owned, null for none.
    void setSurface(SessionSurface* surface) { surface_ = surface; }
    // How one frame of the clock is run: talvorinda_frame by default (nothing drawn); the runner's
    // --frame-times draws and times each one instead.
    using FrameStep = std::function<void(double seconds)>;
    void setFrameStep(FrameStep step) { step_ = std::move(step); }

    // Called after every frame that advances the clock (a video records each one).
    using FrameObserver = std::function<void()>;
    void setFrameObserver(FrameObserver observer) { observer_ = std::move(observer); }

  private:
    SessionOptions options_;
    std::unique_ptr<eng::EventRecorder> recorder_;
    FrameCapture capture_;
    FrameObserver observer_;
    SessionSurface* surface_ = nullptr;
    FrameStep step_;
    void step(double seconds);
};

}  // namespace talvorinda::runner
