// When the window player draws, on the book's clock: every 60 Hz slot while something moves, the
// moment the library names when it waits for something, never when nothing will change, and at
// once after input. A frame woken for its moment takes that moment's time, as a display's frames
// take their vsync's, so the lateness of a wake does not move the book's clock.
#pragma once

#include <optional>

namespace talvorinda::player {

class FramePacer {
  public:
    static constexpr double kFrameSeconds = 1.0 / 60;

    explicit FramePacer(double now) : last_(now) {}
    // The step of the frame drawn now (`now` on the book's clock, in seconds), from the last one.
    double step(double now);
    // How long to sleep after a frame, in milliseconds (-1: until an event), given the library's
    // seconds to the next frame (0: the next slot; negative: nothing will change).
    int sleepAfterFrame(double secondsToNextFrame, double now);
    // Input cut the sleep short: the moment it waited for no longer stands.
    void woken() { target_.reset(); }
    // Whether the clock is more than a frame behind `now`: after a long sleep, a frame catches up
    // before the input is handled, so what the input starts happens at the time it was asked for.
    bool behind(double now) const { return now - last_ > kFrameSeconds; }

  private:
    double last_;  // the book's clock at the last frame
    // What the last sleep waited for: the next slot while something moves, or the moment the
    // library named; none after input.
    std::optional<double> target_;
    bool paced_ = false;  // the target is a frame slot
};

}  // namespace talvorinda::player
