// Runs every action of every node, once a frame. Actions of nodes outside the running scene wait
// (paused) until their node enters; a node's actions end when it leaves for good or is destroyed.
#pragma once

#include <vector>

#include "engine/scene/action.h"

namespace eng {

class ActionManager {
  public:
    static ActionManager& instance();

    void add(Action* action, Node* target);
    void removeAllActionsFrom(const Node* target);
    void pauseTarget(const Node* target);
    void resumeTarget(const Node* target);
    int countFor(const Node* target) const;
    std::size_t size() const;
    void update(double dt);
    // The soonest change any running action will make (see Action::secondsUntilChange).
    double secondsUntilChange() const;

  private:
    struct Entry {
        Node* target;
        RefPtr<Action> action;
        bool paused;
        bool removed;
    };
    std::vector<Entry> entries_;
    bool updating_ = false;
};

}  // namespace eng
