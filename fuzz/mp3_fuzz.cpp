// The MP3 stream on any bytes: open, decode to the end, and the scanned duration.
#include <algorithm>
#include <vector>

#include "engine/audio/mp3_stream.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string file = fuzzing::writeInput("sound.mp3", data, size);
    std::string problem;
    if (auto stream = eng::Mp3Stream::open(file, problem)) {
        std::vector<float> out(static_cast<std::size_t>(stream->channels()) * 1024);
        // Whatever the file claims, its bytes bound what it decodes to; this bounds a runaway loop.
        for (int chunk = 0; !stream->ended(); ++chunk) {
            if (chunk > 1'000'000) fuzzing::fuzzFail("the stream never ends");
            std::fill(out.begin(), out.end(), 0.0f);
            stream->read(out.data(), 1024);
            for (float sample : out)
                if (!(sample >= -1.0f && sample <= 1.0f))
                    fuzzing::fuzzFail("a sample out of range");
        }
    } else if (problem.empty()) {
        fuzzing::fuzzFail("a refusal without a reason");
    }
    if (auto seconds = eng::Mp3Stream::scanDuration(file); seconds && !(*seconds > 0))
        fuzzing::fuzzFail("a duration that is not positive");
    return 0;
}
