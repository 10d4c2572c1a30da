// What a reader would hear or a host would see, as a stream of events: audio calls, host calls,
// store writes, scene changes, missing or corrupt assets. Tests and the headless runner subscribe;
// with nobody listening, `record` returns before building anything.
//
// Each event is one JSON object: {"frame": N, "time": S, "kind": K, ...fields}. Kinds and fields:
//   music.play {file}  music.pause  effects.stopAll  effect.play {file}
//   host.call {method, args: [..], found}  store.set {key, value}  store.flush
//   scene.run {to}  scene.replace {to, transition: "pageTurn"|"crossFade"|null, duration,
//   backwards} asset.missing {path, reason}  asset.corrupt {path, reason}
//   caption.lit {first, last} (the book's read-along; null, null when no word is lit)
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace eng {

class EventLog {
  public:
    using Listener = std::function<void(const nlohmann::json&)>;
    using ListenerId = int;

    static EventLog& instance();

    ListenerId subscribe(Listener listener);
    void unsubscribe(ListenerId id);
    bool listening() const { return !listeners_.empty(); }

    // `fields` is called only when somebody listens, so callers pay nothing otherwise.
    template <class MakeFields>
    void record(const char* kind, MakeFields&& fields) {
        if (!listening()) return;
        nlohmann::json event = {{"frame", frame_}, {"time", time_}, {"kind", kind}};
        nlohmann::json extra = fields();
        for (auto& [key, value] : extra.items()) event[key] = value;
        publish(event);
    }
    void record(const char* kind) {
        record(kind, [] { return nlohmann::json::object(); });
    }

    // The director stamps events with its frame count and simulated time.
    void setClock(long long frame, double time) {
        frame_ = frame;
        time_ = time;
    }

  private:
    void publish(const nlohmann::json& event);

    struct Entry {
        ListenerId id;
        Listener listener;
    };
    std::vector<Entry> listeners_;
    ListenerId nextId_ = 1;
    long long frame_ = 0;
    double time_ = 0;
};

// Collects events in memory while it lives: the tests' view of the event log.
class EventRecorder {
  public:
    EventRecorder();
    ~EventRecorder();
    EventRecorder(const EventRecorder&) = delete;
    EventRecorder& operator=(const EventRecorder&) = delete;

    const std::vector<nlohmann::json>& events() const { return events_; }
    std::vector<nlohmann::json> ofKind(const std::string& kind) const;
    void clear() { events_.clear(); }

  private:
    std::vector<nlohmann::json> events_;
    EventLog::ListenerId id_;
};

}  // namespace eng
