// Actions made of actions: a sequence runs its steps one after another, a repeat runs one action
// n times or forever. Each step starts (capturing its start state) when its turn comes, and the
// time left over at the end of one step or cycle goes to the next.
#pragma once

#include <initializer_list>
#include <vector>

#include "engine/scene/action.h"

namespace eng {

class Sequence : public IntervalAction {
  public:
    static Sequence* create(std::initializer_list<IntervalAction*> steps);
    void startWithTarget(Node* target) override;
    void step(double dt) override;
    bool isDone() const override { return index_ >= steps_.size(); }
    void update(double) override {}
    void stop() override;
    double secondsUntilChange() const override;
    double stillFromStart() const override;

  private:
    explicit Sequence(std::vector<RefPtr<IntervalAction>> steps, double duration)
        : IntervalAction(duration), steps_(std::move(steps)) {}
    // Starts step `index_` and feeds it `dt`; moves on while steps finish.
    void advance(double dt);
    // How long the steps from `from` on, each run afresh, change nothing after `already` still
    // seconds.
    double stillThrough(std::size_t from, double already) const;
    std::vector<RefPtr<IntervalAction>> steps_;
    std::size_t index_ = 0;
};

class Repeat : public IntervalAction {
  public:
    static Repeat* create(IntervalAction* action, int times);
    void startWithTarget(Node* target) override;
    void step(double dt) override;
    bool isDone() const override { return done_ >= times_; }
    void update(double) override {}
    void stop() override;
    double secondsUntilChange() const override;
    double stillFromStart() const override { return inner_->stillFromStart(); }
    int cyclesDone() const { return done_; }

  private:
    Repeat(IntervalAction* action, int times)
        : IntervalAction(action->duration() * times), inner_(action), times_(times) {}
    RefPtr<IntervalAction> inner_;
    int times_;
    int done_ = 0;
};

class RepeatForever : public Action {
  public:
    static RepeatForever* create(IntervalAction* action);
    void startWithTarget(Node* target) override;
    void step(double dt) override;
    bool isDone() const override { return false; }
    void stop() override { inner_->stop(); }
    double secondsUntilChange() const override;
    double stillFromStart() const override { return inner_->stillFromStart(); }

  private:
    explicit RepeatForever(IntervalAction* action) : inner_(action) {}
    RefPtr<IntervalAction> inner_;
};

}  // namespace eng
