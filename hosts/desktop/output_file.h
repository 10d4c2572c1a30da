// A file the desktop hosts write: a picture, a dump, the captions, an event log, frame times. Every
// write is checked, and so are the flush and the close at the end, so a full disk or a failing
// device is a message, never a silent success. Writes after a failure are skipped; its first
// reason is kept for the message. Nothing at the path is ever removed, whatever it is.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace eng {
struct Image;
}

namespace talvorinda {

class OutputFile {
  public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates or truncates the file; false with `error` naming it.
    bool open(const std::string& path, std::string& error);
    bool isOpen() const { return file_ != nullptr; }
    std::FILE* stream() { return file_; }

    void write(std::string_view text);
    // For files read while they grow (an event log): what was written reaches the file now.
    void flush();
    // Flushes and closes; false with `error` naming the file and the first failure.
    bool close(std::string& error);

  private:
    void note();
    std::FILE* file_ = nullptr;
    std::string path_;
    int failure_ = 0;  // errno of the first failure
};

// The whole file in one go: open, write, close, each checked.
bool writeFile(const std::string& path, std::string_view text, std::string& error);
bool writePngFile(const std::string& path, const eng::Image& picture, std::string& error);

}  // namespace talvorinda
