// The one conversion of a sound from its file's sample rate to the rate it is heard at,
// band-limited (libsamplerate's sinc converter), so nothing above the file's own band is added to
// what the host plays. It converts interleaved float frames as they come, keeping its filter's
// history between calls; `process` neither allocates nor blocks, so the host's audio thread may
// call it.
#pragma once

#include <cstddef>

struct SRC_STATE_tag;

namespace eng {

class Resampler {
  public:
    // Allocates the converter's state: make it where allocating is allowed.
    explicit Resampler(int channels);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    int channels() const { return channels_; }
    // A change of either rate applies from the next frame on, keeping the filter's history.
    void setRates(int from, int to);

    struct Step {
        std::size_t used = 0;      // input frames taken
        std::size_t produced = 0;  // output frames written
    };
    // Converts from `in` into `out`; `last` says no input follows `in`, so the filter's tail is
    // written out too. Once that tail is out (`finished`), nothing more is produced.
    Step process(const float* in, std::size_t inFrames, bool last, float* out,
                 std::size_t outFrames);
    bool finished() const { return finished_; }
    // Forgets the history and the end, for a new sound.
    void reset();

  private:
    SRC_STATE_tag* state_;
    int channels_;
    int from_ = 0, to_ = 0;
    double ratio_ = 1;
    bool finished_ = false;
};

}  // namespace eng
