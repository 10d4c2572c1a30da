// The engine's persistent store: integers under string keys, kept in one small JSON file
// ({"_IDIOMA": 1}). Values are read lazily on first access, changed in memory by setInt, and
// written only by an explicit flush, which replaces the file atomically so that a crash leaves
// either the old or the new content. A missing or corrupt file reads as empty (a file over 1 MiB
// is corrupt, unread), and so does anything at the path that is not a regular file (read without
// blocking). A file that cannot be read (permissions, an I/O error) reads as empty too, but no
// flush replaces it. Loading removes the temporaries of flushes that were killed before their
// rename, never one that a live process is writing.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace eng {

class KeyValueStore {
  public:
    // The application's store. Tests and tools may open their own on any file.
    static KeyValueStore& instance();

    // $XDG_DATA_HOME/<folder>/store.json, or ~/.local/share/<folder>/store.json when
    // XDG_DATA_HOME is unset or not absolute; the application names the folder at start.
    static std::string defaultPath();
    static void setApplicationFolder(const std::string& folder);

    explicit KeyValueStore(std::string file = defaultPath());
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    // Forgets loaded and unflushed values; the next access reads this file.
    void setPath(const std::string& file);
    const std::string& path() const { return path_; }

    int getInt(const std::string& key, int defaultValue);
    // In memory only, until flush. Records the event store.set {key, value}.
    void setInt(const std::string& key, int value);
    // Writes every value to the file, keeping keys this process never touched. Records the event
    // store.flush on every call; returns false, with one log line, when the file cannot be written,
    // and without writing, when it could not be read (load's line said so).
    bool flush();
    // How many flushes have replaced a store's file in this process, every store counted: a host
    // that mirrors the file elsewhere looks at it again only when this moved.
    static unsigned long long filesWritten();

  private:
    void load();
    void removeLeftoverTemporaries() const;

    std::string path_;
    bool loaded_ = false;
    bool unreadable_ = false;
    // The file's whole object, entries that are not integers included, so that a flush keeps
    // whatever it does not understand.
    nlohmann::json values_ = nlohmann::json::object();
};

}  // namespace eng
