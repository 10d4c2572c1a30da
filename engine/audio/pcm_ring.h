// A fixed ring of decoded stereo frames between one writer (the drawing thread, which decodes) and
// one reader (whoever pulls the mix: the host's audio thread, or the drawing thread when nobody
// pulls). Neither side ever waits for the other; a reader that finds it empty gets fewer frames.
#pragma once

#include <atomic>
#include <cstddef>
#include <vector>

namespace eng {

class PcmRing {
  public:
    explicit PcmRing(std::size_t capacityFrames);

    std::size_t capacity() const { return capacity_; }
    // Frames that can be written now (writer side) / read now (reader side).
    std::size_t space() const;
    std::size_t available() const;

    // Writer: copies up to `frames` frames from `in`; returns how many fitted.
    std::size_t write(const float* in, std::size_t frames);
    // Reader: adds up to `frames` frames into `out`; returns how many it took.
    std::size_t mixInto(float* out, std::size_t frames);

  private:
    std::size_t capacity_;
    std::vector<float> samples_;           // capacity_ + 1 frames, so full and empty differ
    std::atomic<std::size_t> readAt_{0};   // frame index, written by the reader only
    std::atomic<std::size_t> writeAt_{0};  // frame index, written by the writer only
};

}  // namespace eng
