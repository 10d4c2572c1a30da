/*
 * Keeps one list of running actions for all nodes and steps it once per update. An action starts
 * as soon as it is added, sits out updates while its entry is paused, and leaves once it is done
 * or its node's actions are removed. Removal during an update only marks entries; they are erased
 * after the loop, so its indices stay good.
 */
#include "engine/scene/action_manager.h"

#include <algorithm>

#include "engine/scene/node.h"

namespace eng {

ActionManager& ActionManager::instance() {
    // Never destroyed: nodes and textures may still be released while the process exits.
    static ActionManager* manager = new ActionManager();
    return *manager;
}

void ActionManager::add(Action* action, Node* target) {
    if (!action || !target) return;
    // A target that is not running gets a paused entry: the action still starts at once, but is
    // not stepped until resumeTarget.
    entries_.push_back({target, RefPtr<Action>(action), !target->isRunning(), false});
    action->startWithTarget(target);
}

void ActionManager::removeAllActionsFrom(const Node* target) {
    for (Entry& e : entries_)
        if (e.target == target && !e.removed) {
            e.removed = true;
            e.action->stop();
        }
    if (!updating_) std::erase_if(entries_, [](const Entry& e) { return e.removed; });
}

void ActionManager::pauseTarget(const Node* target) {
    for (Entry& e : entries_)
        if (e.target == target) e.paused = true;
}

void ActionManager::resumeTarget(const Node* target) {
    for (Entry& e : entries_)
        if (e.target == target) e.paused = false;
}

int ActionManager::countFor(const Node* target) const {
    return static_cast<int>(
        std::count_if(entries_.begin(), entries_.end(),
                      [target](const Entry& e) { return e.target == target && !e.removed; }));
}

std::size_t ActionManager::size() const { return entries_.size(); }

double ActionManager::secondsUntilChange() const {
    double due = kNoChange;
    // Paused and removed entries do not count; with no others the answer is kNoChange.
    for (const Entry& e : entries_)
        if (!e.removed && !e.paused) due = soonest(due, e.action->secondsUntilChange());
    return due;
}

void ActionManager::update(double dt) {
    updating_ = true;
    // Actions added while updating wait for the next frame: index over the current count only.
    const std::size_t count = entries_.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (entries_[i].removed || entries_[i].paused) continue;
        // A step may add actions and so move the entries in memory; the pointer to the action
        // outlives that, a reference to the entry would not.
        Action* action = entries_[i].action.get();
        action->step(dt);
        // The step may have removed its own entry, and then stop() has already been called.
        if (action->isDone() && !entries_[i].removed) {
            entries_[i].removed = true;
            action->stop();
        }
    }
    updating_ = false;
    std::erase_if(entries_, [](const Entry& e) { return e.removed; });
}

}  // namespace eng
