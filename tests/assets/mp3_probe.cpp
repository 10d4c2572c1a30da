// Decodes narration files with the engine's own MP3 code and prints their durations, so the asset
// test judges the files exactly as the book will play them.
//   mp3_probe ASSET_ROOT mfx/en/1.mp3 mfx/es/1.mp3 ...
// prints one line per path: "<path> <seconds>", or "<path> -" when it does not decode; the exit
// status is 1 when any path failed.
#include <cstdio>
#include <optional>
#include <string>

#include "engine/audio/audio_engine.h"
#include "engine/core/asset_path.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: mp3_probe ASSET_ROOT PATH...\n");
        return 2;
    }
    eng::setAssetRoot(argv[1]);
    int status = 0;
    for (int i = 2; i < argc; ++i) {
        std::optional<double> seconds = eng::AudioEngine::duration(argv[i]);
        if (seconds) {
            std::printf("%s %.4f\n", argv[i], *seconds);
        } else {
            std::printf("%s -\n", argv[i]);
            status = 1;
        }
    }
    return status;
}
