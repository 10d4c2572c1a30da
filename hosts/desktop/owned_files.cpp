/*
 * Makes a locked scratch folder after sweeping out abandoned ones of the same kind. The lock
 * descriptor lives as long as the object and marks the folder as in use to other runs' sweeps.
 */
#include "hosts/desktop/owned_files.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "engine/storage/owned_files.h"

namespace talvorinda {

std::unique_ptr<ScratchFolder> ScratchFolder::make(const std::string& kind, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path temp = fs::temp_directory_path(ec);
    if (ec) {
        error = "no temporary folder: " + ec.message();
        return nullptr;
    }
    // mkdtemp's six letters and digits after the kind, or an earlier build's process id.
    const std::string prefix = kind + "-";
    eng::removeAbandoned(
        temp,
        [&](std::string_view name) {
            if (!name.starts_with(prefix)) return false;
            const std::string_view tail = name.substr(prefix.size());
            const auto all = [&](int (*test)(int)) {
                return std::all_of(tail.begin(), tail.end(), [&](char c) {
                    return test(static_cast<unsigned char>(c)) != 0;
                });
            };
            // With the prefix "talvorinda-pages-", the tails "aB3xY9" and "4127" match and "old"
            // does not. The empty check is needed because all_of is true of an empty range.
            return !tail.empty() && ((tail.size() == 6 && all(isalnum)) || all(isdigit));
        },
        true);
    std::string pattern = (temp / (prefix + "XXXXXX")).string();
    const int lock = eng::makeOwned(pattern, true);
    if (lock < 0) {
        error = "cannot make a folder in " + temp.string() + ": " + std::strerror(errno);
        return nullptr;
    }
    std::unique_ptr<ScratchFolder> scratch(new ScratchFolder());
    scratch->path_ = pattern;
    scratch->lock_ = lock;
    return scratch;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ec;
    // Removal comes before the lock is released, so another run cannot take the half-emptied
    // folder for an abandoned one. A failure lands in ec and is ignored.
    std::filesystem::remove_all(path_, ec);
    ::close(lock_);
}

}  // namespace talvorinda
