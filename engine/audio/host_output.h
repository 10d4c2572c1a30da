// The pulling side of the mixer for a host's audio device: 16-bit interleaved stereo at whatever
// rate the device runs, converted from the mixer's 44100 Hz by linear interpolation. Called on the
// host's audio thread; it never decodes and never allocates after construction.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace eng {

class Mixer;

class HostOutput {
  public:
    explicit HostOutput(Mixer& mixer);
    // Fills `frames` frames of `out` with the mix (or with silence when `silent`).
    void render(std::int16_t* out, std::size_t frames, int sampleRate, bool silent);

  private:
    void refill();
    float sample(long frame, int channel) const;

    Mixer& mixer_;
    std::vector<float> block_;  // mixed frames at the mixer's rate
    std::size_t blockFrames_ = 0;
    double position_ = 0;         // where the next output frame falls in block_, in frames
    float previous_[2] = {0, 0};  // the frame before block_[0]
    int rate_ = 0;
};

}  // namespace eng
