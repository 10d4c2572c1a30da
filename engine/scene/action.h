// Actions change a node over time. An action captures its start state when it starts (inside a
// sequence: when its turn comes) and applies its state for t = 0 at once. Interval actions are
// driven by the fraction t of their duration, clamped to [0, 1]; t = 1 is always delivered at the
// end, and time left over after the end is handed on (sequences, repeats), so cycles never drift.
//
// Actions are created autoreleased (`MoveBy::create(...)`) and run with `node->runAction(a)`.
#pragma once

#include "engine/core/next_change.h"
#include "engine/core/ref.h"

namespace eng {

class Node;

class Action : public Ref {
  public:
    virtual void startWithTarget(Node* target) { target_ = target; }
    // Advances by dt seconds.
    virtual void step(double dt) = 0;
    virtual bool isDone() const = 0;
    virtual void stop() {}
    Node* target() const { return target_; }
    // Seconds from now during which this running action changes nothing (0: it changes every
    // frame; kNoChange: nothing more before it ends). Lets an idle page sleep through waits.
    virtual double secondsUntilChange() const { return 0; }
    // The same for a run started afresh; 0 unless that is known whatever the target's state.
    virtual double stillFromStart() const { return 0; }

  protected:
    Node* target_ = nullptr;
};

// An action with a known duration, driven by `update(t)`.
class IntervalAction : public Action {
  public:
    double duration() const { return duration_; }
    void startWithTarget(Node* target) override;
    void step(double dt) override;
    bool isDone() const override;
    // Time past the end, for whoever runs the next action or cycle.
    double leftover() const;
    double remaining() const;
    virtual void update(double t) = 0;
    // True for a step that changes nothing over its whole run (a wait).
    virtual bool changesNothing() const { return false; }
    double secondsUntilChange() const override { return changesNothing() ? kNoChange : 0; }
    double stillFromStart() const override { return changesNothing() ? kNoChange : 0; }

  protected:
    explicit IntervalAction(double duration) : duration_(duration < 0 ? 0 : duration) {}
    double elapsed_ = 0;

  private:
    double duration_;
};

}  // namespace eng
