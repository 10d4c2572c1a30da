#include "engine/audio/resampler.h"

#include <samplerate.h>

namespace eng {

namespace {
// The fastest of the sinc converters: its images of a tone in a 22,050 Hz file lie far more than
// 60 dB below the tone at every host rate, at a small part of the cost of the better ones, which
// matters on a budget tablet and in a browser.
constexpr int kQuality = SRC_SINC_FASTEST;
}  // namespace

Resampler::Resampler(int channels) : channels_(channels) {
    int error = 0;
    state_ = src_new(kQuality, channels, &error);
    finished_ = state_ == nullptr;  // out of memory: a sound that ends at once
}

Resampler::~Resampler() {
    if (state_) src_delete(state_);
}

void Resampler::setRates(int from, int to) {
    if (from == from_ && to == to_) return;
    from_ = from;
    to_ = to;
    ratio_ = static_cast<double>(to) / from;
    if (state_) src_set_ratio(state_, ratio_);  // a step, not a glide from the old ratio
}

Resampler::Step Resampler::process(const float* in, std::size_t inFrames, bool last, float* out,
                                   std::size_t outFrames) {
    if (finished_ || outFrames == 0) return {};
    SRC_DATA data{};
    data.data_in = in;
    data.input_frames = static_cast<long>(inFrames);
    data.data_out = out;
    data.output_frames = static_cast<long>(outFrames);
    data.end_of_input = last ? 1 : 0;
    data.src_ratio = ratio_;
    if (src_process(state_, &data) != 0) {
        // Only a bad ratio or buffer fails, which `setRates` and the callers rule out; ending the
        // sound is the safe answer should it happen all the same.
        finished_ = true;
        return {};
    }
    const Step step{static_cast<std::size_t>(data.input_frames_used),
                    static_cast<std::size_t>(data.output_frames_gen)};
    if (last && step.produced == 0 && step.used == inFrames) finished_ = true;
    return step;
}

void Resampler::reset() {
    if (!state_) return;
    src_reset(state_);
    finished_ = false;
}

}  // namespace eng
