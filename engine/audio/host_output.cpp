#include "engine/audio/host_output.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/mixer.h"

namespace eng {

namespace {
constexpr std::size_t kBlockFrames = 512;

std::int16_t toPcm(float x) {
    return static_cast<std::int16_t>(std::lrint(std::clamp(x, -1.0f, 1.0f) * 32767.0f));
}
}  // namespace

HostOutput::HostOutput(Mixer& mixer)
    : mixer_(mixer), block_(kBlockFrames * kOutputChannels, 0.0f) {}

float HostOutput::sample(long frame, int channel) const {
    return frame < 0 ? previous_[channel]
                     : block_[static_cast<std::size_t>(frame) * kOutputChannels + channel];
}

void HostOutput::refill() {
    if (blockFrames_ > 0) {
        previous_[0] = block_[(blockFrames_ - 1) * kOutputChannels];
        previous_[1] = block_[(blockFrames_ - 1) * kOutputChannels + 1];
    }
    position_ -= static_cast<double>(blockFrames_);
    mixer_.mix(block_.data(), kBlockFrames);
    blockFrames_ = kBlockFrames;
}

void HostOutput::render(std::int16_t* out, std::size_t frames, int sampleRate, bool silent) {
    if (silent) {
        std::fill(out, out + frames * kOutputChannels, std::int16_t{0});
        return;
    }
    if (sampleRate != rate_) {
        // A new device rate starts clean: what was mixed for the old one is dropped.
        rate_ = sampleRate;
        blockFrames_ = 0;
        position_ = 0;
        previous_[0] = previous_[1] = 0;
    }
    if (sampleRate == kOutputRate) {
        // The mixer's own rate: sample for sample, nothing to interpolate.
        while (frames > 0) {
            std::size_t n = std::min(frames, kBlockFrames);
            mixer_.mix(block_.data(), n);
            for (std::size_t i = 0; i < n * kOutputChannels; ++i) out[i] = toPcm(block_[i]);
            out += n * kOutputChannels;
            frames -= n;
        }
        blockFrames_ = 0;
        return;
    }
    const double step = static_cast<double>(kOutputRate) / sampleRate;
    for (std::size_t k = 0; k < frames; ++k) {
        while (static_cast<long>(std::floor(position_)) + 1 >= static_cast<long>(blockFrames_))
            refill();
        long a = static_cast<long>(std::floor(position_));
        auto t = static_cast<float>(position_ - static_cast<double>(a));
        for (int c = 0; c < kOutputChannels; ++c)
            out[k * kOutputChannels + c] =
                toPcm(sample(a, c) + (sample(a + 1, c) - sample(a, c)) * t);
        position_ += step;
    }
}

}  // namespace eng
