#include "engine/scene/action.h"

#include <algorithm>

namespace eng {

namespace {
// Fixed steps of 1/60 s add up to 0.49999999999999994 rather than 0.5; an end that close counts.
constexpr double kTimeEpsilon = 1e-9;
}  // namespace

void IntervalAction::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    elapsed_ = 0;
    update(0);
}

void IntervalAction::step(double dt) {
    elapsed_ += dt;
    double t =
        (duration_ <= 0 || elapsed_ >= duration_ - kTimeEpsilon) ? 1.0 : elapsed_ / duration_;
    update(std::clamp(t, 0.0, 1.0));
}

bool IntervalAction::isDone() const { return elapsed_ >= duration_ - kTimeEpsilon; }

double IntervalAction::leftover() const { return std::max(0.0, elapsed_ - duration_); }

double IntervalAction::remaining() const { return std::max(0.0, duration_ - elapsed_); }

}  // namespace eng
