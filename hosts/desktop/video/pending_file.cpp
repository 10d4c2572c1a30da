#include "hosts/desktop/video/pending_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "engine/storage/owned_files.h"

namespace talvorinda::video {

namespace {

// The handler may only call async-signal-safe functions, so the name waits in a plain buffer.
char gRemoveOnSignal[4096];
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void removeAndDie(int signal) {
    if (gRemoveOnSignal[0]) ::unlink(gRemoveOnSignal);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void guard(const std::string& path) {
    if (path.size() >= sizeof gRemoveOnSignal) return;  // cannot happen: start refuses such names
    std::memcpy(gRemoveOnSignal, path.c_str(), path.size() + 1);
    for (int s : kSignals) std::signal(s, removeAndDie);
}

void unguard() {
    for (int s : kSignals) std::signal(s, SIG_DFL);
    gRemoveOnSignal[0] = 0;
}

// "." + a video's name + "." + six characters: a temporary of this output, or of any MP4.
bool isVideoTemporary(std::string_view entry, const std::string& output) {
    constexpr std::size_t kSuffix = 7;  // ".XXXXXX"
    if (entry.size() <= kSuffix + 1 || entry.front() != '.' || entry[entry.size() - kSuffix] != '.')
        return false;
    for (char c : entry.substr(entry.size() - kSuffix + 1))
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    const std::string_view video = entry.substr(1, entry.size() - kSuffix - 1);
    return video == output || video.ends_with(".mp4");
}

// The finished video is renamed over the path: never over a device, a FIFO or a socket (nor a link
// to one), which would replace it.
bool replaceable(const std::filesystem::path& target, std::string& error) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(target, ec);
    if (!std::filesystem::exists(status) || std::filesystem::is_regular_file(status)) return true;
    error = "'" + target.string() +
            "' is not a regular file; the video is written to a new file or over a regular one "
            "only";
    return false;
}

}  // namespace

bool PendingFile::start(const std::string& output, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path target = fs::absolute(output, ec);
    if (ec || output.empty()) {
        error = "cannot use '" + output + "' as the video's file";
        return false;
    }
    if (fs::is_directory(target, ec)) {
        error = "'" + output + "' is a folder, not a file to write the video to";
        return false;
    }
    if (!replaceable(target, error)) return false;
    fs::path folder = target.parent_path();
    if (!fs::is_directory(folder, ec)) {
        error =
            "cannot write '" + output + "': the folder '" + folder.string() + "' does not exist";
        return false;
    }
    // Hidden, in the same folder so that the rename is atomic and never crosses file systems.
    std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    if (pattern.size() + 1 >= sizeof gRemoveOnSignal) {
        error = "the path '" + output + "' is too long";
        return false;
    }
    // What killed recordings into this folder left behind.
    const std::string name = target.filename().string();
    eng::removeAbandoned(
        folder, [&](std::string_view entry) { return isVideoTemporary(entry, name); }, false);
    int fd = eng::makeOwned(pattern, false);
    if (fd < 0) {
        error = "cannot write in '" + folder.string() + "': " + std::strerror(errno);
        return false;
    }
    // mkstemp makes the file private; a finished video gets the usual permissions.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    lock_ = fd;
    output_ = target.string();
    temporary_ = pattern;
    guard(temporary_);
    return true;
}

PendingFile::~PendingFile() { discard(); }

bool PendingFile::commit(std::string& error) {
    if (temporary_.empty()) {
        error = "no file to commit";
        return false;
    }
    // Once more: the path may have changed while the video was recorded.
    if (!replaceable(output_, error)) {
        discard();
        return false;
    }
    if (std::rename(temporary_.c_str(), output_.c_str()) != 0) {
        error = "cannot rename the finished video to '" + output_ + "': " + std::strerror(errno);
        discard();
        return false;
    }
    temporary_.clear();
    unguard();
    release();
    return true;
}

void PendingFile::release() {
    if (lock_ >= 0) ::close(lock_);
    lock_ = -1;
}

void PendingFile::discard() {
    if (temporary_.empty()) return;
    ::unlink(temporary_.c_str());
    temporary_.clear();
    unguard();
    release();
}

}  // namespace talvorinda::video
