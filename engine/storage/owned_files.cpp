#include "engine/storage/owned_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace eng {

int makeOwned(std::string& pattern, bool folder) {
    // Another process's tidying may remove it between its making and its locking: then it is made
    // again under a new name.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = pattern;
        int fd = -1;
        if (folder) {
            if (!::mkdtemp(name.data())) return -1;
            fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        } else {
            fd = ::mkostemp(name.data(), O_CLOEXEC);
        }
        if (fd < 0) return -1;
        // A file system without locks keeps it unguarded.
        struct stat info {};
        if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &info) != 0 || info.st_nlink > 0) {
            pattern = name;
            return fd;
        }
        ::close(fd);
    }
    errno = EAGAIN;
    return -1;
}

void removeAbandoned(const std::filesystem::path& folder,
                     const std::function<bool(std::string_view name)>& ofTheKind, bool folders) {
    DIR* listing = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!listing) return;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name(entry->d_name);
        if (name == "." || name == ".." || !ofTheKind(name)) continue;
        const std::filesystem::path path = folder / std::string(name);
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat opened {
        }, named{};
        // Removed while locked, so that a process that has just made it and waits for the lock
        // sees it gone; and only if the name is still that file.
        if (::fstat(fd, &opened) == 0 && opened.st_uid == ::geteuid() &&
            (S_ISREG(opened.st_mode) || (folders && S_ISDIR(opened.st_mode))) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.c_str(), &named) == 0 &&
            named.st_ino == opened.st_ino && named.st_dev == opened.st_dev) {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
        ::close(fd);
    }
    ::closedir(listing);
}

}  // namespace eng
