// talvorinda: the book in a window. See window_player.h for the keys, README.md for the options.
#include <cstdio>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sstream>
#include <string>

#include "app/talvorinda.h"
#include "hosts/desktop/player/window_player.h"
#include "hosts/desktop/reading_flags.h"
#include "hosts/desktop/window_size.h"

namespace {

constexpr const char* kUsage =
    "usage: talvorinda [--size WxH] [--fullscreen] [--store FILE] [--assets DIR] [--events FILE]\n"
    "                  [--read-along] [--auto-turn SECONDS] [--frame-times FILE]\n"
    "  mouse or touch: touches; Left/Right: the arrows; Escape/Home: home; F11: full screen; F12: "
    "screenshot\n";

int fail(const std::string& message) {
    std::fprintf(stderr, "talvorinda: %s\n%s", message.c_str(), kUsage);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
#if defined(__GLIBC__)
    // glibc raises its mmap threshold after the first large free, so the pixels of pictures the
    // book lets go would stay in the heap; a fixed one gives them back at once, as a phone's
    // allocator does.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
    talvorinda::player::PlayerOptions options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--fullscreen") {
            options.fullscreen = true;
            continue;
        }
        if (arg == "--read-along") {
            talvorinda_set_read_along(1);
            continue;
        }
        if (arg != "--size" && arg != "--store" && arg != "--assets" && arg != "--events" &&
            arg != "--auto-turn" && arg != "--frame-times")
            return fail("unknown option '" + arg + "'");
        if (i + 1 >= argc) return fail(arg + " needs a value");
        std::string value = argv[++i];
        if (arg == "--size" && !talvorinda::parseWindowSize(value, options.width, options.height))
            return fail("--size takes WxH, each side from 1 to " +
                        std::to_string(talvorinda::kMaxWindowSide) + ", for example 1280x800");
        if (arg == "--store") options.storeFile = value;
        if (arg == "--assets") options.assets = value;
        if (arg == "--events") options.eventsFile = value;
        if (arg == "--frame-times") options.frameTimesFile = value;
        if (arg == "--auto-turn") {
            double seconds = 0;
            if (!talvorinda::parseAutoTurn(value, seconds)) return fail(talvorinda::kAutoTurnUsage);
            talvorinda_set_auto_turn(seconds);
        }
    }
    return talvorinda::player::WindowPlayer(options).run();
}
