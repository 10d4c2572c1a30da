#include "engine/storage/key_value_store.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <pwd.h>
#include <unistd.h>
#include <vector>

#include "engine/core/event_log.h"
#include "engine/core/log.h"

namespace eng {

namespace {

bool isAbsolute(const char* path) { return path && path[0] == '/'; }

std::string homeDirectory() {
    const char* home = std::getenv("HOME");
    if (isAbsolute(home)) return home;
    if (const passwd* entry = getpwuid(getuid()); entry && isAbsolute(entry->pw_dir)) return entry->pw_dir;
    return {};
}

bool isInt32(const nlohmann::json& value) {
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<int>::max());
    if (value.is_number_integer()) {
        const auto v = value.get<std::int64_t>();
        return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
    }
    return false;
}

std::string lastError() { return std::strerror(errno); }

// Reads the whole file. Returns false with errno set when it cannot.
bool readFile(const std::string& path, std::string& text) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            const int saved = errno;
            ::close(fd);
            errno = saved;
            return false;
        }
    }
    ::close(fd);
    return true;
}

bool writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Makes a rename inside `dir` durable. Some file systems cannot sync a directory; that is no failure.
bool syncDirectory(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP;
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return ok;
}

}  // namespace

KeyValueStore& KeyValueStore::instance() {
    static KeyValueStore store;
    return store;
}

std::string KeyValueStore::defaultPath() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (isAbsolute(dataHome)) return std::string(dataHome) + "/talvorinda/store.json";
    // With no home at all, the working directory is the only place left.
    const std::string home = homeDirectory();
    return (home.empty() ? "" : home + "/") + ".local/share/talvorinda/store.json";
}

KeyValueStore::KeyValueStore(std::string file) : path_(std::move(file)) {}

void KeyValueStore::setPath(const std::string& file) {
    path_ = file;
    loaded_ = false;
    values_ = nlohmann::json::object();
}

void KeyValueStore::load() {
    loaded_ = true;
    values_ = nlohmann::json::object();
    std::string text;
    if (!readFile(path_, text)) {
        if (errno != ENOENT) logWarning("store file " + path_ + " is unreadable (" + lastError() + "); starting empty");
        return;
    }
    nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        logWarning("store file " + path_ + " is corrupt (" +
                   (parsed.is_discarded() ? "not valid JSON" : "not a JSON object") +
                   "); starting empty, it is replaced at the next flush");
        return;
    }
    for (const auto& [key, value] : parsed.items())
        if (!isInt32(value))
            logWarning("store file " + path_ + ": value of \"" + key + "\" is not a 32-bit integer; ignored");
    values_ = std::move(parsed);
}

int KeyValueStore::getInt(const std::string& key, int defaultValue) {
    if (!loaded_) load();
    const auto found = values_.find(key);
    if (found == values_.end() || !isInt32(*found)) return defaultValue;
    return found->get<int>();
}

void KeyValueStore::setInt(const std::string& key, int value) {
    if (!loaded_) load();
    values_[key] = value;
    EventLog::instance().record("store.set", [&] { return nlohmann::json{{"key", key}, {"value", value}}; });
}

bool KeyValueStore::flush() {
    // Without loading first, a flush before any read would drop every key already in the file.
    if (!loaded_) load();
    EventLog::instance().record("store.flush");

    const std::filesystem::path target(path_);
    const std::string dir = target.has_parent_path() ? target.parent_path().string() : std::string(".");
    const auto fail = [&](const std::string& step) {
        logError("store file " + path_ + " not written (" + step + ": " + lastError() + ")");
        return false;
    };

    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        errno = ec.value();
        return fail("creating " + dir);
    }
    // Keys of unknown origin may hold invalid UTF-8; replacing it beats throwing from a flush.
    const std::string text = values_.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";

    // A unique temporary next to the target: same file system, so the rename is atomic.
    std::string temp = dir + "/." + target.filename().string() + ".XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return fail("creating a temporary file in " + dir);
    temp = name.data();

    const auto discard = [&](const std::string& step) {
        const int saved = errno;
        ::unlink(temp.c_str());
        errno = saved;
        return fail(step);
    };
    if (!writeAll(fd, text) || ::fsync(fd) != 0) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return discard("writing " + temp);
    }
    if (::close(fd) != 0) return discard("writing " + temp);
    if (::rename(temp.c_str(), path_.c_str()) != 0) return discard("renaming " + temp);
    if (!syncDirectory(dir)) return fail("syncing " + dir);
    return true;
}

}  // namespace eng
