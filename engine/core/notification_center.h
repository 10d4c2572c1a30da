// Named notifications without payload, posted on the engine's thread ("event_come_to_foreground").
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace eng {

class NotificationCenter {
  public:
    using Observer = std::function<void()>;
    static NotificationCenter& instance();
    int observe(const std::string& name, Observer observer);
    void remove(int id);
    void post(const std::string& name);
    const std::vector<std::string>& posted() const { return posted_; }  // history, for tests

  private:
    struct Entry {
        int id;
        std::string name;
        Observer observer;
    };
    std::vector<Entry> observers_;
    std::vector<std::string> posted_;
    int nextId_ = 1;
};

}  // namespace eng
