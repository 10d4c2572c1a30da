#include "engine/core/event_log.h"

#include <algorithm>

namespace eng {

EventLog& EventLog::instance() {
    // Never destroyed: nodes and textures may still be released while the process exits.
    static EventLog* log = new EventLog();
    return *log;
}

EventLog::ListenerId EventLog::subscribe(Listener listener) {
    listeners_.push_back({nextId_, std::move(listener)});
    return nextId_++;
}

void EventLog::unsubscribe(ListenerId id) {
    std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
}

void EventLog::publish(const nlohmann::json& event) {
    // A listener may unsubscribe while we publish; iterate over a copy.
    auto snapshot = listeners_;
    for (auto& entry : snapshot) entry.listener(event);
}

EventRecorder::EventRecorder()
    : id_(EventLog::instance().subscribe(
          [this](const nlohmann::json& e) { events_.push_back(e); })) {}

EventRecorder::~EventRecorder() { EventLog::instance().unsubscribe(id_); }

std::vector<nlohmann::json> EventRecorder::ofKind(const std::string& kind) const {
    std::vector<nlohmann::json> out;
    for (const auto& e : events_)
        if (e["kind"] == kind) out.push_back(e);
    return out;
}

}  // namespace eng
