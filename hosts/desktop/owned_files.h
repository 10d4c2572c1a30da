// Files and folders a run owns only while it lives: the video's hidden temporary beside its output,
// the private folder that holds a --pages or --video run's own store. Each is made under a name
// nobody can guess (mkstemp, mkdtemp) and held locked while its run lives; the kernel lets go of
// the lock when the run dies, however it dies. A run killed outright leaves them behind, so the
// next run of the kind removes those that no live run holds: never a live one, never a link, never
// another user's.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace talvorinda {

// A private folder under the temporary folder, removed with its contents when it goes.
class ScratchFolder {
  public:
    // Null, with `error` set, when none can be made. `kind` starts its name ("talvorinda-pages").
    static std::unique_ptr<ScratchFolder> make(const std::string& kind, std::string& error);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    ScratchFolder() = default;
    std::filesystem::path path_;
    int lock_ = -1;
};

}  // namespace talvorinda
