// The runner's video options and their checks: --video FILE, --fps 30|60, --lang en|es,
// --read-along, --auto-turn SECONDS, --from N, --to M. The window size stays the runner's --size;
// an odd size is rounded up to even here, since yuv420p halves both directions.
#pragma once

#include <string>

namespace talvorinda::video {

struct VideoOptions {
    std::string output;  // empty: no video asked for
    int fps = 30;
    int language = 0;  // 0 English, 1 Spanish
    bool readAlong = false;
    double autoTurn = 1.5;  // seconds after a narration ends
    int from = 1;
    int to = 28;
};

// Options that take a value, and the one flag.
bool takesVideoValue(const std::string& option);
bool isVideoFlag(const std::string& option);
// Sets one option; false with a message naming the option and the values it takes.
bool setVideoOption(VideoOptions& options, const std::string& option, const std::string& value, std::string& error);
// The checks that need every option (--from after --to); false with a message.
bool checkVideoOptions(const VideoOptions& options, std::string& error);
// Rounds an odd size up to even; returns the note to print, or "" when the size was even.
std::string evenSize(int& width, int& height);

}  // namespace talvorinda::video
