// The video's file while it is being written: a temporary file beside the output path, renamed
// over it only once the file is complete. A failure, an exception or a SIGINT/SIGTERM/SIGHUP
// removes the temporary file, so nothing half-written ever sits at the output path (a SIGKILL
// cannot be caught: it leaves the hidden temporary file, still not the output, and the next
// recording into that folder removes it). One at a time. Only a new file or a regular one is
// replaced.
#pragma once

#include <string>

namespace talvorinda::video {

class PendingFile {
  public:
    // Checks the output path and makes the temporary file; false with a message when the path is a
    // folder or anything else that is not a regular file, or its folder is missing or not writable.
    bool start(const std::string& output, std::string& error);
    PendingFile() = default;
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    const std::string& temporaryPath() const { return temporary_; }
    // Renames the temporary file to the output path.
    bool commit(std::string& error);
    // Removes the temporary file (also done by the destructor when not committed).
    void discard();

  private:
    void release();
    std::string output_;
    std::string temporary_;
    int lock_ = -1;  // held while recording: another recording's tidying leaves the file alone
};

}  // namespace talvorinda::video
