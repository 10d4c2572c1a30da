/*
 * Composite actions hand their time to the inner action whose turn it is and pass what it leaves
 * over to the next step or cycle within the same frame. An inner action is stopped when it
 * finishes, before the next one starts. For idle waits, they add up the still time ahead, looking
 * past the current wait into what follows it.
 */
#include "engine/scene/composite_actions.h"

namespace eng {

Sequence* Sequence::create(std::initializer_list<IntervalAction*> steps) {
    std::vector<RefPtr<IntervalAction>> kept;
    double duration = 0;
    for (IntervalAction* s : steps) {
        // Null steps are dropped, so the later code can use each step unchecked.
        if (!s) continue;
        kept.emplace_back(s);
        duration += s->duration();
    }
    auto* sequence = new Sequence(std::move(kept), duration);
    sequence->autorelease();
    return sequence;
}

void Sequence::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    elapsed_ = 0;
    index_ = 0;
    if (!steps_.empty()) steps_[0]->startWithTarget(target);
}

void Sequence::step(double dt) {
    // Progress through the steps rests on index_; elapsed_ serves remaining() and leftover() for
    // whoever runs this sequence.
    elapsed_ += dt;
    advance(dt);
}

void Sequence::advance(double dt) {
    while (index_ < steps_.size()) {
        IntervalAction* current = steps_[index_].get();
        current->step(dt);
        if (!current->isDone()) return;
        // With steps of 0.3 s and 0.5 s, a dt of 0.4 ends the first and feeds the remaining 0.1 to
        // the second in the same call.
        dt = current->leftover();
        current->stop();
        if (++index_ < steps_.size())
            steps_[index_]->startWithTarget(target_);
        else
            elapsed_ = duration() + dt;  // done; keep the leftover exact for a repeat around us
    }
}

void Sequence::stop() {
    // Steps before index_ were stopped as they finished, so at most the current one is left to
    // stop.
    if (index_ < steps_.size()) steps_[index_]->stop();
}

double Sequence::secondsUntilChange() const {
    if (index_ >= steps_.size()) return kNoChange;
    const double wait = steps_[index_]->secondsUntilChange();
    // kNoChange from a step covers only that step, so the search goes on from its end.
    if (wait != kNoChange) return wait;
    return stillThrough(index_ + 1, steps_[index_]->remaining());
}

double Sequence::stillFromStart() const { return stillThrough(0, 0); }

double Sequence::stillThrough(std::size_t from, double already) const {
    // With 2 s already still, a 1 s wait and then a step that changes at once, the result is 3; if
    // every step is a wait, it is kNoChange.
    for (std::size_t i = from; i < steps_.size(); ++i) {
        const double still = steps_[i]->stillFromStart();
        if (still != kNoChange) return already + still;
        already += steps_[i]->duration();
    }
    return kNoChange;
}

Repeat* Repeat::create(IntervalAction* action, int times) {
    // Counts below 1 become 1, so the action runs at least once.
    auto* repeat = new Repeat(action, times < 1 ? 1 : times);
    repeat->autorelease();
    return repeat;
}

void Repeat::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    elapsed_ = 0;
    done_ = 0;
    inner_->startWithTarget(target);
}

void Repeat::step(double dt) {
    elapsed_ += dt;
    while (done_ < times_) {
        inner_->step(dt);
        if (!inner_->isDone()) return;
        dt = inner_->leftover();
        inner_->stop();
        if (++done_ < times_)
            inner_->startWithTarget(target_);
        else
            elapsed_ = duration() + dt;
        // A cycle of no length would spin forever; take one per frame.
        if (inner_->duration() <= 0) return;
    }
}

void Repeat::stop() { inner_->stop(); }

namespace {
// A cycle that stays still to its end: how long until the next cycle changes something.
double untilNextCycleChanges(const IntervalAction& inner) {
    // An inner action still for its whole length stays so in every later cycle, hence no change at
    // all.
    const double still = inner.stillFromStart();
    return still == kNoChange ? kNoChange : inner.remaining() + still;
}
}  // namespace

double Repeat::secondsUntilChange() const {
    if (done_ >= times_) return kNoChange;
    const double wait = inner_->secondsUntilChange();
    // In the last cycle no further start follows, so kNoChange stands as it is.
    if (wait != kNoChange || done_ + 1 >= times_) return wait;
    return untilNextCycleChanges(*inner_);
}

double RepeatForever::secondsUntilChange() const {
    const double wait = inner_->secondsUntilChange();
    return wait != kNoChange ? wait : untilNextCycleChanges(*inner_);
}

RepeatForever* RepeatForever::create(IntervalAction* action) {
    auto* forever = new RepeatForever(action);
    forever->autorelease();
    return forever;
}

void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    inner_->startWithTarget(target);
}

void RepeatForever::step(double dt) {
    for (;;) {
        inner_->step(dt);
        if (!inner_->isDone()) return;
        dt = inner_->leftover();
        inner_->stop();
        inner_->startWithTarget(target_);
        // The new cycle has just been started; with no time left it waits for the next frame, and
        // a cycle of no length must leave here or the loop would not end.
        if (inner_->duration() <= 0 || dt <= 0) return;
    }
}

}  // namespace eng
