/*
 * Each side reads its own index relaxed and the other's with acquire, pairing with the release
 * store that ends `write` and `consume`, so samples are in place before they are announced and
 * slots are done with before they are reused.
 */
#include "engine/audio/pcm_ring.h"

#include <algorithm>
#include <cstring>

namespace eng {

PcmRing::PcmRing(std::size_t capacityFrames, int channels)
    : capacity_(capacityFrames),
      channels_(channels),
      samples_((capacityFrames + 1) * static_cast<std::size_t>(channels), 0.0f) {}

std::size_t PcmRing::available() const {
    std::size_t r = readAt_.load(std::memory_order_relaxed),
                w = writeAt_.load(std::memory_order_acquire);
    return w >= r ? w - r : w + capacity_ + 1 - r;
}

std::size_t PcmRing::space() const {
    std::size_t r = readAt_.load(std::memory_order_acquire),
                w = writeAt_.load(std::memory_order_relaxed);
    // Wrapped case: with capacity 4 (5 slots), r = 3 and w = 1 give 1 + 5 - 3 = 3 used.
    std::size_t used = w >= r ? w - r : w + capacity_ + 1 - r;
    return capacity_ - used;
}

std::size_t PcmRing::write(const float* in, std::size_t frames) {
    // A concurrent `consume` can only add room, so this count stays safe to fill.
    frames = std::min(frames, space());
    const std::size_t w = writeAt_.load(std::memory_order_relaxed);
    const std::size_t slots = capacity_ + 1;
    const auto ch = static_cast<std::size_t>(channels_);
    const std::size_t first = std::min(frames, slots - w);  // up to the end, then from the start
    std::memcpy(samples_.data() + w * ch, in, first * ch * sizeof(float));
    std::memcpy(samples_.data(), in + first * ch, (frames - first) * ch * sizeof(float));
    writeAt_.store((w + frames) % slots, std::memory_order_release);
    return frames;
}

const float* PcmRing::readable(std::size_t& frames) const {
    const std::size_t r = readAt_.load(std::memory_order_relaxed),
                      w = writeAt_.load(std::memory_order_acquire);
    // When wrapped, this stops at the end of the storage; consuming that piece brings the index to
    // 0, and the next call gives the rest.
    frames = w >= r ? w - r : capacity_ + 1 - r;
    return samples_.data() + r * static_cast<std::size_t>(channels_);
}

void PcmRing::consume(std::size_t frames) {
    const std::size_t r = readAt_.load(std::memory_order_relaxed);
    // Clamped, since an index past the writer's would make an empty ring look full.
    readAt_.store((r + std::min(frames, available())) % (capacity_ + 1), std::memory_order_release);
}

}  // namespace eng
