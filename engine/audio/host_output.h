// The pulling side of the mixer for a host's audio device: 16-bit interleaved stereo at whatever
// rate the device runs, which the mixer converts each sound to from its file's rate. Called on the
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
    Mixer& mixer_;
    std::vector<float> block_;  // mixed frames at the device's rate
};

}  // namespace eng
