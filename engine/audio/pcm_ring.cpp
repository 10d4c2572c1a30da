#include "engine/audio/pcm_ring.h"

#include <algorithm>

#include "engine/audio/mp3_stream.h"

namespace eng {

PcmRing::PcmRing(std::size_t capacityFrames)
    : capacity_(capacityFrames), samples_((capacityFrames + 1) * kOutputChannels, 0.0f) {}

std::size_t PcmRing::available() const {
    std::size_t r = readAt_.load(std::memory_order_relaxed),
                w = writeAt_.load(std::memory_order_acquire);
    return w >= r ? w - r : w + capacity_ + 1 - r;
}

std::size_t PcmRing::space() const {
    std::size_t r = readAt_.load(std::memory_order_acquire),
                w = writeAt_.load(std::memory_order_relaxed);
    std::size_t used = w >= r ? w - r : w + capacity_ + 1 - r;
    return capacity_ - used;
}

std::size_t PcmRing::write(const float* in, std::size_t frames) {
    frames = std::min(frames, space());
    std::size_t w = writeAt_.load(std::memory_order_relaxed);
    const std::size_t slots = capacity_ + 1;
    for (std::size_t i = 0; i < frames; ++i) {
        std::size_t at = (w + i) % slots * kOutputChannels;
        samples_[at] = in[i * kOutputChannels];
        samples_[at + 1] = in[i * kOutputChannels + 1];
    }
    writeAt_.store((w + frames) % slots, std::memory_order_release);
    return frames;
}

std::size_t PcmRing::mixInto(float* out, std::size_t frames) {
    frames = std::min(frames, available());
    std::size_t r = readAt_.load(std::memory_order_relaxed);
    const std::size_t slots = capacity_ + 1;
    for (std::size_t i = 0; i < frames; ++i) {
        std::size_t at = (r + i) % slots * kOutputChannels;
        out[i * kOutputChannels] += samples_[at];
        out[i * kOutputChannels + 1] += samples_[at + 1];
    }
    readAt_.store((r + frames) % slots, std::memory_order_release);
    return frames;
}

}  // namespace eng
