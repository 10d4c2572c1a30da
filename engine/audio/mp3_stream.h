// One MP3 file being decoded on demand into the engine's output format (44100 Hz, stereo, float).
// `open` checks that the file really holds MPEG audio; `mixInto` then decodes chunk by chunk as
// frames are asked for, converting channels and resampling linearly, so nothing is decoded before
// it is needed. A stream that ends short of the frame count its Info frame declares reports a
// fault, "truncated: played N of M frames" (without an Info frame, only when far short of the
// length estimated from the file's size).
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct mpg123_handle_struct;

namespace eng {

inline constexpr int kOutputRate = 44100;
inline constexpr int kOutputChannels = 2;

class Mp3Stream {
  public:
    // Nothing when the file is not decodable MP3; `problem` then says why.
    static std::unique_ptr<Mp3Stream> open(const std::string& file, std::string& problem);
    // Length in seconds after scanning every frame, or nothing for a file that is not MP3.
    static std::optional<double> scanDuration(const std::string& file);

    ~Mp3Stream();
    Mp3Stream(const Mp3Stream&) = delete;
    Mp3Stream& operator=(const Mp3Stream&) = delete;

    // Adds up to `frames` output frames into `out` (interleaved stereo) and returns how many it
    // added; fewer than asked means the stream has ended.
    std::size_t mixInto(float* out, std::size_t frames);
    bool ended() const { return ended_; }
    // Once ended: why the audio stopped early (a decoding error, a truncated file), if it did.
    const std::optional<std::string>& fault() const { return fault_; }

  private:
    explicit Mp3Stream(mpg123_handle_struct* decoder);
    bool startDecoding(std::optional<long long> headerFrames, std::string& problem);
    void decodeChunk();
    void setSourceFormat(long rate, int channels);

    mpg123_handle_struct* decoder_;
    long sourceRate_ = kOutputRate;
    int sourceChannels_ = 1;
    double step_ = 1.0;              // source frames per output frame
    std::vector<float> source_;      // decoded, already stereo, not yet consumed
    double position_ = 0;            // read position in source_, in frames
    long long declaredFrames_ = -1;  // MPEG frames: the Info frame's count, else an estimate
    bool exactLength_ = false;       // declaredFrames_ came from an Info frame
    long long decodedFrames_ = 0;
    bool sourceDone_ = false;
    bool ended_ = false;
    std::optional<std::string> fault_;
};

}  // namespace eng
