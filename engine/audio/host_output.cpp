/*
 * Passes the mixer's float output through one fixed block and writes it out as 16-bit samples,
 * however many frames are asked for.
 */
#include "engine/audio/host_output.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/mixer.h"

namespace eng {

namespace {
constexpr std::size_t kBlockFrames = 512;

// Clamped first, so the cast cannot overflow: 1.0 gives 32767 and -1.5 gives -32767.
std::int16_t toPcm(float x) {
    return static_cast<std::int16_t>(std::lrint(std::clamp(x, -1.0f, 1.0f) * 32767.0f));
}
}  // namespace

HostOutput::HostOutput(Mixer& mixer)
    : mixer_(mixer), block_(kBlockFrames * kOutputChannels, 0.0f) {}

void HostOutput::render(std::int16_t* out, std::size_t frames, int sampleRate, bool silent) {
    // Returns before touching the mixer, so no sound moves on.
    if (silent) {
        std::fill(out, out + frames * kOutputChannels, std::int16_t{0});
        return;
    }
    while (frames > 0) {
        const std::size_t n = std::min(frames, kBlockFrames);
        mixer_.mix(block_.data(), n, sampleRate);
        for (std::size_t i = 0; i < n * kOutputChannels; ++i) out[i] = toPcm(block_[i]);
        out += n * kOutputChannels;
        frames -= n;
    }
}

}  // namespace eng
