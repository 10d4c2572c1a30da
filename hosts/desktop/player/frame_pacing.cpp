#include "hosts/desktop/player/frame_pacing.h"

#include <algorithm>
#include <cmath>

namespace talvorinda::player {

namespace {

// A frame woken this much before the moment it waited for still takes that moment's time.
constexpr double kSlotEarly = 0.002;
// The longest single sleep; the library's waits are far shorter.
constexpr double kLongestWait = 3600;

}  // namespace

double FramePacer::step(double now) {
    // Woken for its target within a frame of it: the target's time; later ones keep to the slots
    // while something moves (the library cuts a long step short itself).
    double at = now;
    if (target_ && at + kSlotEarly >= *target_ && at < *target_ + kFrameSeconds)
        at = *target_;
    else if (target_ && paced_ && at >= *target_)
        at = last_ + std::floor((at + kSlotEarly - last_) / kFrameSeconds) * kFrameSeconds;
    target_.reset();
    double dt = std::max(0.0, at - last_);
    last_ = std::max(last_, at);
    return dt;
}

int FramePacer::sleepAfterFrame(double due, double now) {
    double since = now - last_;
    paced_ = due == 0;
    if (due == 0) {
        target_ = last_ + kFrameSeconds;
        return std::max(0, static_cast<int>((kFrameSeconds - since) * 1000));
    }
    if (due > 0) {
        target_ = last_ + due;
        return std::max(0, static_cast<int>(std::ceil(std::min(due - since, kLongestWait) * 1000)));
    }
    return -1;  // SDL's "until an event"
}

}  // namespace talvorinda::player
