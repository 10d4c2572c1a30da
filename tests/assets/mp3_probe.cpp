// Decodes narration files with the engine's own MP3 code, so the asset test judges the files
// exactly as the book will play them.
//   mp3_probe ASSET_ROOT mfx/en/1.mp3 mfx/es/1.mp3 ...
// prints one line per path: "<path> <seconds>", or "<path> -" when it does not decode; the exit
// status is 1 when any path failed.
//   mp3_probe --levels ASSET_ROOT mfx/en/1.mp3 ...
// prints, per path, "<path>" and the loudness of each 5 ms of the sound as the book hears it
// (mean square of the mono mix, in dB of full scale), for the test's speech-onset detector.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/audio_engine.h"
#include "engine/audio/mp3_stream.h"
#include "engine/core/asset_path.h"

namespace {

// The levels of one file, or nothing when it does not decode.
std::optional<std::vector<double>> levels(const std::string& assetPath) {
    std::optional<std::string> file = eng::resolveAsset(assetPath);
    std::string problem;
    std::unique_ptr<eng::Mp3Stream> stream = file ? eng::Mp3Stream::open(*file, problem) : nullptr;
    if (!stream) return std::nullopt;
    const auto levelFrames = static_cast<std::size_t>(stream->rate() / 200);  // 5 ms
    const auto ch = static_cast<std::size_t>(stream->channels());
    std::vector<float> decoded(levelFrames * ch);
    std::vector<double> out;
    for (;;) {
        std::size_t got = stream->read(decoded.data(), levelFrames);
        if (got < levelFrames) break;  // a last partial frame says little
        double sum = 0;
        for (std::size_t i = 0; i < got; ++i) {
            double v = (decoded[i * ch] + decoded[i * ch + ch - 1]) / 2.0;
            sum += v * v;
        }
        out.push_back(10 * std::log10(sum / static_cast<double>(got) + 1e-12));
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--levels") == 0) {
        eng::setAssetRoot(argv[2]);
        int status = 0;
        for (int i = 3; i < argc; ++i) {
            std::optional<std::vector<double>> dB = levels(argv[i]);
            std::printf("%s", argv[i]);
            if (!dB) {
                std::printf(" -");
                status = 1;
            }
            for (double v : dB.value_or(std::vector<double>{})) std::printf(" %.1f", v);
            std::printf("\n");
        }
        return status;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: mp3_probe [--levels] ASSET_ROOT PATH...\n");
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
