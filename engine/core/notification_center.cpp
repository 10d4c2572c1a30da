#include "engine/core/notification_center.h"

#include <algorithm>

namespace eng {

NotificationCenter& NotificationCenter::instance() {
    // Never destroyed: nodes and textures may still be released while the process exits.
    static NotificationCenter* center = new NotificationCenter();
    return *center;
}

int NotificationCenter::observe(const std::string& name, Observer observer) {
    observers_.push_back({nextId_, name, std::move(observer)});
    return nextId_++;
}

void NotificationCenter::remove(int id) {
    std::erase_if(observers_, [id](const Entry& e) { return e.id == id; });
}

void NotificationCenter::post(const std::string& name) {
    posted_.push_back(name);
    auto snapshot = observers_;
    for (auto& e : snapshot)
        if (e.name == name) e.observer();
}

}  // namespace eng
