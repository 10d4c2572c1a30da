// The timed actions of the vocabulary. Moves (move-by, move-to, jump-by) on one node add up: each
// frame each moves the node by its own change since its previous frame. Rotate-by sets the angle to
// start + delta × t. Fade-in runs 0 → 255 and fade-out 255 → 0 whatever the opacity was.
#pragma once

#include "engine/core/geometry.h"
#include "engine/scene/action.h"

namespace eng {

// Changes nothing for its duration: the wait of a sequence.
class DelayTime : public IntervalAction {
  public:
    static DelayTime* create(double duration);
    void update(double) override {}
    bool changesNothing() const override { return true; }

  private:
    using IntervalAction::IntervalAction;
};

class MoveBy : public IntervalAction {
  public:
    static MoveBy* create(double duration, Vec2 delta);
    void startWithTarget(Node* target) override;
    void update(double t) override;
    bool changesNothing() const override { return dx_ == 0 && dy_ == 0; }

  protected:
    MoveBy(double duration, double dx, double dy) : IntervalAction(duration), dx_(dx), dy_(dy) {}
    // Moves the target by `offset(t)` minus what it has moved so far.
    void moveTo(double offsetX, double offsetY);
    double dx_, dy_;

  private:
    double appliedX_ = 0, appliedY_ = 0;
};

// The offset to the target is taken when the action starts; then it moves like a move-by.
class MoveTo : public MoveBy {
  public:
    static MoveTo* create(double duration, Vec2 destination);
    void startWithTarget(Node* target) override;
    // The offset is known only once started.
    bool changesNothing() const override { return false; }

  private:
    MoveTo(double duration, Vec2 destination) : MoveBy(duration, 0, 0), destination_(destination) {}
    Vec2 destination_;
};

// n equal parabolic hops of height h while covering the offset linearly:
// lift(t) = h × 4 × f × (1 − f), f = frac(t × n).
class JumpBy : public MoveBy {
  public:
    static JumpBy* create(double duration, Vec2 delta, double height, int jumps);
    void update(double t) override;
    bool changesNothing() const override { return MoveBy::changesNothing() && height_ == 0; }

  private:
    JumpBy(double duration, Vec2 delta, double height, int jumps)
        : MoveBy(duration, delta.x, delta.y), height_(height), jumps_(jumps < 1 ? 1 : jumps) {}
    double height_;
    int jumps_;
};

class RotateBy : public IntervalAction {
  public:
    // Both axis angles change by `degrees`, each from its own start value.
    static RotateBy* create(double duration, double degrees);
    // Each axis by its own delta (a tilt is `create(d, angle, 0)`).
    static RotateBy* create(double duration, double degreesH, double degreesV);
    void startWithTarget(Node* target) override;
    void update(double t) override;
    bool changesNothing() const override { return deltaH_ == 0 && deltaV_ == 0; }

  private:
    RotateBy(double duration, double h, double v)
        : IntervalAction(duration), deltaH_(h), deltaV_(v) {}
    double deltaH_, deltaV_;
    double startH_ = 0, startV_ = 0;
};

class FadeTo : public IntervalAction {
  public:
    static FadeTo* create(double duration, float opacity);
    void startWithTarget(Node* target) override;
    void update(double t) override;

  protected:
    FadeTo(double duration, float from, float to, bool fixedStart)
        : IntervalAction(duration), from_(from), to_(to), fixedStart_(fixedStart) {}

  private:
    float from_, to_;
    bool fixedStart_;
};

class FadeIn : public FadeTo {
  public:
    static FadeIn* create(double duration);

  private:
    using FadeTo::FadeTo;
};

class FadeOut : public FadeTo {
  public:
    static FadeOut* create(double duration);

  private:
    using FadeTo::FadeTo;
};

}  // namespace eng
