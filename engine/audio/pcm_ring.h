// A fixed ring of decoded frames, at the file's rate and with its channels, between one writer (the
// drawing thread, which decodes) and one reader (whoever pulls the mix: the host's audio thread, or
// the drawing thread when nobody pulls). Neither side ever waits for the other; a reader that finds
// it empty gets fewer frames.
#pragma once

#include <atomic>
#include <cstddef>
#include <vector>

namespace eng {

class PcmRing {
  public:
    PcmRing(std::size_t capacityFrames, int channels);

    std::size_t capacity() const { return capacity_; }
    int channels() const { return channels_; }
    // Frames that can be written now (writer side) / read now (reader side).
    std::size_t space() const;
    std::size_t available() const;

    // Writer: copies up to `frames` frames from `in`; returns how many fitted.
    std::size_t write(const float* in, std::size_t frames);
    // Reader: the frames readable in one piece from the oldest on (`frames` of them; fewer than
    // `available` where the ring wraps), to be let go of with `consume` once used.
    const float* readable(std::size_t& frames) const;
    void consume(std::size_t frames);

  private:
    std::size_t capacity_;
    int channels_;
    std::vector<float> samples_;           // capacity_ + 1 frames, so full and empty differ
    std::atomic<std::size_t> readAt_{0};   // frame index, written by the reader only
    std::atomic<std::size_t> writeAt_{0};  // frame index, written by the writer only
};

}  // namespace eng
