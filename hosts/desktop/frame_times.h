// --frame-times FILE, for the window player and the runner: one line per drawn frame,
// "frame scene work_ms": the director's frame count, the running screen (the incoming one during a
// page turn), and the library's work for that frame (update, batching and GL up to glFinish) on a
// steady clock. The book's own clock is untouched; only the host measures.
#pragma once

#include <memory>
#include <string>

#include "hosts/desktop/output_file.h"

namespace talvorinda {

class FrameTimes {
  public:
    // Null, with `error` set, when the file cannot be written.
    static std::unique_ptr<FrameTimes> open(const std::string& file, std::string& error);

    // One talvorinda_frame(seconds), timed, with the current GL context finished; returns what it
    // returned. A line is written when the frame was drawn: always when `drawsEveryFrame`, else
    // when the library says the picture changed.
    int frame(double seconds, bool drawsEveryFrame);
    // False, with `error` naming the file, when any line could not be written.
    bool close(std::string& error) {
        if (out_.close(error)) return true;
        error = "frame times: " + error;
        return false;
    }

  private:
    OutputFile out_;
};

}  // namespace talvorinda
