// The runner's video options and their checks: --video FILE, --fps 30|60, --lang en|es, --from N,
// --to M. The window size (--size) and the reading options (--read-along, --auto-turn) stay the
// runner's own; an odd size is rounded up to even here, since yuv420p halves both directions.
#pragma once

#include <optional>
#include <string>

namespace talvorinda::video {

struct VideoOptions {
    std::string output;  // empty: no video asked for
    int fps = 30;
    int language = 0;  // 0 English, 1 Spanish
    bool readAlong = false;
    // Seconds after a narration ends. The reading turns after 1.5 s unless told otherwise; a
    // script's pages turn by themselves only when asked.
    std::optional<double> autoTurn;
    double readingTurn() const { return autoTurn.value_or(1.5); }
    int from = 1;
    int to = 28;
};

bool takesVideoValue(const std::string& option);
// Sets one option; false with a message naming the option and the values it takes.
bool setVideoOption(VideoOptions& options, const std::string& option, const std::string& value,
                    std::string& error);
// The checks that need every option (--from after --to; for the reading, that pages turn); false
// with a message.
bool checkVideoOptions(const VideoOptions& options, bool scripted, std::string& error);
// Rounds an odd size up to even; returns the note to print, or "" when the size was even.
std::string evenSize(int& width, int& height);

}  // namespace talvorinda::video
