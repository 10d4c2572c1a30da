/*
 * Turns an action's progress t into changes of its target node. The create functions return
 * autoreleased actions, startWithTarget takes the start state, and update computes from that state
 * and t alone, so uneven frame steps build up no drift.
 */
#include "engine/scene/interval_actions.h"

#include <cmath>

#include "engine/scene/node.h"

namespace eng {

namespace {
template <class T>
T* autoreleased(T* action) {
    action->autorelease();
    return action;
}
}  // namespace

DelayTime* DelayTime::create(double duration) { return autoreleased(new DelayTime(duration)); }

MoveBy* MoveBy::create(double duration, Vec2 delta) {
    return autoreleased(new MoveBy(duration, delta.x, delta.y));
}

void MoveBy::startWithTarget(Node* target) {
    // A restarted action has moved nothing yet; a leftover offset would be subtracted from its
    // first step.
    appliedX_ = appliedY_ = 0;
    IntervalAction::startWithTarget(target);
}

void MoveBy::moveTo(double offsetX, double offsetY) {
    // With dx_ 100, going from t = 0.25 to 0.5 moves the node by 50 - 25 = 25.
    target_->moveBy(offsetX - appliedX_, offsetY - appliedY_);
    appliedX_ = offsetX;
    appliedY_ = offsetY;
}

void MoveBy::update(double t) { moveTo(dx_ * t, dy_ * t); }

MoveTo* MoveTo::create(double duration, Vec2 destination) {
    return autoreleased(new MoveTo(duration, destination));
}

void MoveTo::startWithTarget(Node* target) {
    // Measured at each start: from x = 10 to x = 50 gives dx_ = 40.
    Vec2 from = target->position();
    dx_ = static_cast<double>(destination_.x) - from.x;
    dy_ = static_cast<double>(destination_.y) - from.y;
    MoveBy::startWithTarget(target);
}

JumpBy* JumpBy::create(double duration, Vec2 delta, double height, int jumps) {
    return autoreleased(new JumpBy(duration, delta, height, jumps));
}

void JumpBy::update(double t) {
    // With 2 jumps, t = 0.25 gives f = 0.5 and the full height; t = 0.5 gives f = 0, back on the
    // line.
    double f = t * jumps_ - std::floor(t * jumps_);
    moveTo(dx_ * t, dy_ * t + height_ * 4 * f * (1 - f));
}

RotateBy* RotateBy::create(double duration, double degrees) {
    return autoreleased(new RotateBy(duration, degrees, degrees));
}

RotateBy* RotateBy::create(double duration, double degreesH, double degreesV) {
    return autoreleased(new RotateBy(duration, degreesH, degreesV));
}

void RotateBy::startWithTarget(Node* target) {
    startH_ = target->exactRotationH();
    startV_ = target->exactRotationV();
    IntervalAction::startWithTarget(target);
}

void RotateBy::update(double t) {
    // Sets absolute angles, so two rotations running on one node overwrite each other instead of
    // adding up.
    target_->setRotationH(startH_ + deltaH_ * t);
    target_->setRotationV(startV_ + deltaV_ * t);
}

FadeTo* FadeTo::create(double duration, float opacity) {
    // The 0 is replaced by the node's opacity at the start, as fixedStart is false.
    return autoreleased(new FadeTo(duration, 0, opacity, false));
}

void FadeTo::startWithTarget(Node* target) {
    if (!fixedStart_) from_ = target->opacity();
    IntervalAction::startWithTarget(target);
}

void FadeTo::update(double t) {
    target_->setOpacity(static_cast<float>(from_ + (to_ - from_) * t));
}

FadeIn* FadeIn::create(double duration) { return autoreleased(new FadeIn(duration, 0, 255, true)); }

FadeOut* FadeOut::create(double duration) {
    return autoreleased(new FadeOut(duration, 255, 0, true));
}

}  // namespace eng
