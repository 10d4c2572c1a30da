// Files and folders a process owns only while it lives: a store flush's temporary, a video's
// hidden temporary, a run's private folder. Each is made under a name nobody can guess (mkstemp,
// mkdtemp) and held locked while it is in use; the kernel lets go of the lock when the process
// dies, however it dies. A process killed outright leaves them behind, so the next one of the kind
// removes those nobody holds: never a live one, never a link, never another user's.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace eng {

// Makes a unique file (or folder) from `pattern`, which ends in XXXXXX, and locks it; returns the
// descriptor that holds the lock (keep it open while the file is in use; a file's is open for
// writing), or -1 with errno set. `pattern` becomes the name made.
int makeOwned(std::string& pattern, bool folder);

// Removes the entries of `folder` whose names are of the kind and that nobody holds: files, and
// folders with what they hold when `folders`.
void removeAbandoned(const std::filesystem::path& folder,
                     const std::function<bool(std::string_view name)>& ofTheKind, bool folders);

}  // namespace eng
