#include "engine/storage/key_value_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <set>
#include <string_view>

#include "engine/core/event_log.h"
#include "engine/core/log.h"
#include "engine/storage/owned_files.h"

namespace eng {

namespace {

bool isAbsolute(const char* path) { return path && path[0] == '/'; }

std::string homeDirectory() {
    const char* home = std::getenv("HOME");
    if (isAbsolute(home)) return home;
    if (const passwd* entry = getpwuid(getuid()); entry && isAbsolute(entry->pw_dir))
        return entry->pw_dir;
    return {};
}

bool isInt32(const nlohmann::json& value) {
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>() <=
               static_cast<std::uint64_t>(std::numeric_limits<int>::max());
    if (value.is_number_integer()) {
        const auto v = value.get<std::int64_t>();
        return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
    }
    return false;
}

std::string lastError() { return std::strerror(errno); }

// The store holds flat integers; anything nested deeper than this is no store we wrote, and
// writing it back would recurse once per level.
constexpr int kMaxDepth = 32;

// The store holds a few integers; a file far larger than any store is no store, and reading it
// whole would cost its size in memory and time.
constexpr off_t kMaxBytes = 1 << 20;

// An integer literal beyond 64 bits reaches the JSON value as a float and would be written back as
// one (1.8446744073709552e+19): the top-level keys holding such numbers, found by reading the
// numbers' own text.
class OversizedIntegers : public nlohmann::json_sax<nlohmann::json> {
  public:
    std::set<std::string> keys;

    bool number_float(number_float_t, const string_t& text) override {
        if (depth_ >= 1 && text.find_first_of(".eE") == std::string::npos) keys.insert(key_);
        return true;
    }
    bool key(string_t& name) override {
        if (depth_ == 1) {
            key_ = name;
            keys.erase(name);  // a repeated key: the parser keeps its last value
        }
        return true;
    }
    bool start_object(std::size_t) override { return ++depth_, true; }
    bool end_object() override { return --depth_, true; }
    bool start_array(std::size_t) override { return ++depth_, true; }
    bool end_array() override { return --depth_, true; }
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

  private:
    int depth_ = 0;
    std::string key_;
};

// mkostemp replaces these six characters; a flush names its temporary "." + file name + ".XXXXXX".
constexpr std::size_t kTempSuffix = 6;

bool isTempSuffix(std::string_view s) {
    if (s.size() != kTempSuffix) return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

// How deeply arrays and objects nest in `text`, counting only brackets outside strings. Exact for
// valid JSON, which is all that matters: invalid text fails to parse anyway.
int nestingDepth(const std::string& text) {
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

// Reads the whole file. Returns false with errno set when it cannot; a path that is not a regular
// file (a FIFO, a device, a folder) fails with EINVAL, since reading it could block for ever, and a
// file larger than kMaxBytes with EFBIG, unread.
bool readFile(const std::string& path, std::string& text) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    struct stat info {};
    const bool stated = ::fstat(fd, &info) == 0;
    if (!stated || !S_ISREG(info.st_mode) || info.st_size > kMaxBytes) {
        const int saved = !stated ? errno : !S_ISREG(info.st_mode) ? EINVAL : EFBIG;
        ::close(fd);
        errno = saved;
        return false;
    }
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

// Makes a rename inside `dir` durable. Some file systems cannot sync a directory; that is no
// failure.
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

namespace {
std::atomic<unsigned long long> filesWrittenCount{0};
}  // namespace

unsigned long long KeyValueStore::filesWritten() { return filesWrittenCount; }

KeyValueStore& KeyValueStore::instance() {
    static KeyValueStore store;
    return store;
}

namespace {
std::string& applicationFolder() {
    static std::string folder = "app";
    return folder;
}
}  // namespace

void KeyValueStore::setApplicationFolder(const std::string& folder) {
    applicationFolder() = folder;
}

std::string KeyValueStore::defaultPath() {
    const std::string tail = "/" + applicationFolder() + "/store.json";
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (isAbsolute(dataHome)) return std::string(dataHome) + tail;
    // With no home at all, the working directory is the only place left.
    const std::string home = homeDirectory();
    return (home.empty() ? "" : home + "/") + ".local/share" + tail;
}

KeyValueStore::KeyValueStore(std::string file) : path_(std::move(file)) {}

void KeyValueStore::setPath(const std::string& file) {
    path_ = file;
    loaded_ = false;
    unreadable_ = false;
    values_ = nlohmann::json::object();
}

void KeyValueStore::removeLeftoverTemporaries() const {
    const std::filesystem::path target(path_);
    const std::string prefix = "." + target.filename().string() + ".";
    // A flush holds its temporary locked until it has renamed it: one nobody holds is a dead
    // flush's.
    removeAbandoned(
        target.parent_path(),
        [&](std::string_view name) {
            return name.size() == prefix.size() + kTempSuffix && name.starts_with(prefix) &&
                   isTempSuffix(name.substr(prefix.size()));
        },
        false);
}

void KeyValueStore::load() {
    loaded_ = true;
    unreadable_ = false;
    values_ = nlohmann::json::object();
    // A flush killed between creating its temporary and renaming it leaves the temporary behind.
    removeLeftoverTemporaries();
    std::string text;
    if (!readFile(path_, text)) {
        if (errno == EINVAL) {
            logWarning("store file " + path_ + " is not a regular file; starting empty");
        } else if (errno == EFBIG) {
            logWarning("store file " + path_ + " is corrupt (larger than " +
                       std::to_string(kMaxBytes / 1024) +
                       " KiB, not read); starting empty, it is replaced at the next flush");
        } else if (errno != ENOENT && errno != ENOTDIR) {  // those mean there is no file
            // What it holds may be fine; only reading it failed. Writing over it would lose it.
            unreadable_ = true;
            logWarning("store file " + path_ + " is unreadable (" + lastError() +
                       "); starting with defaults, the file is left as it is");
        }
        return;
    }
    const bool tooDeep = nestingDepth(text) > kMaxDepth;
    nlohmann::json parsed =
        tooDeep ? nlohmann::json() : nlohmann::json::parse(text, nullptr, false);
    if (tooDeep || parsed.is_discarded() || !parsed.is_object()) {
        logWarning("store file " + path_ + " is corrupt (" +
                   (tooDeep ? "nested more than " + std::to_string(kMaxDepth) + " levels deep"
                    : parsed.is_discarded() ? std::string("not valid JSON")
                                            : std::string("not a JSON object")) +
                   "); starting empty, it is replaced at the next flush");
        return;
    }
    OversizedIntegers oversized;
    nlohmann::json::sax_parse(text, &oversized);
    for (const std::string& key : oversized.keys) {
        logWarning("store file " + path_ + ": value of \"" + key +
                   "\" holds a number beyond 64 bits; dropped");
        parsed.erase(key);
    }
    for (const auto& [key, value] : parsed.items())
        if (!isInt32(value))
            logWarning("store file " + path_ + ": value of \"" + key +
                       "\" is not a 32-bit integer; ignored");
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
    EventLog::instance().record("store.set", [&] {
        return nlohmann::json{{"key", key}, {"value", value}};
    });
}

bool KeyValueStore::flush() {
    // Without loading first, a flush before any read would drop every key already in the file.
    if (!loaded_) load();
    EventLog::instance().record("store.flush");
    if (unreadable_) return false;  // load said so, once

    const std::filesystem::path target(path_);
    const std::string dir =
        target.has_parent_path() ? target.parent_path().string() : std::string(".");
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
    // Compact: indenting nested values would grow with the square of their depth.
    const std::string text =
        values_.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";

    // A unique temporary next to the target: same file system, so the rename is atomic.
    std::string temp = dir + "/." + target.filename().string() + ".XXXXXX";
    const int fd = makeOwned(temp, false);  // locked: another process's start leaves it alone
    if (fd < 0) return fail("creating a temporary file in " + dir);

    const auto discard = [&](const std::string& step) {
        const int saved = errno;
        ::unlink(temp.c_str());
        errno = saved;
        return fail(step);
    };
    // Renamed before it is closed: closing lets go of the lock that keeps other starts off it.
    const auto release = [&] {
        const int saved = errno;
        ::close(fd);
        errno = saved;
    };
    if (!writeAll(fd, text) || ::fsync(fd) != 0) {
        release();
        return discard("writing " + temp);
    }
    if (::rename(temp.c_str(), path_.c_str()) != 0) {
        release();
        return discard("renaming " + temp);
    }
    ++filesWrittenCount;
    release();
    if (!syncDirectory(dir)) return fail("syncing " + dir);
    return true;
}

}  // namespace eng
