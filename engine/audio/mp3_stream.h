// One MP3 file being decoded on demand, as float frames at the file's own sample rate and with its
// own channels (one or two): converting to the rate a host hears is the mixer's one step. `open`
// checks that the file really holds MPEG audio; `read` then decodes frame by frame as frames are
// asked for, so nothing is decoded before it is needed. A damaged stretch is skipped: the decoder
// looks further for the next frame, and the stream plays on; frames in another format than the
// first (what the decoder makes of damage that looks like a header) are skipped too. When it ends,
// `fault` says what was wrong: "truncated: ..." when the file ends inside a frame or short of the
// frame count its Info frame declares, "damaged: ..." when it skipped bytes on the way.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct mpg123_handle_struct;

namespace eng {

class Mp3Stream {
  public:
    // Nothing when the file is not decodable MP3; `problem` then says why.
    static std::unique_ptr<Mp3Stream> open(const std::string& file, std::string& problem);
    // Length in seconds after scanning every frame, or nothing for a file that is not MP3.
    static std::optional<double> scanDuration(const std::string& file);

    ~Mp3Stream();
    Mp3Stream(const Mp3Stream&) = delete;
    Mp3Stream& operator=(const Mp3Stream&) = delete;

    // The format of every frame `read` gives: that of the file's first audio frame.
    int rate() const { return rate_; }
    int channels() const { return channels_; }
    // Writes up to `frames` frames into `out` (interleaved, `channels()` samples a frame) and
    // returns how many it wrote; fewer than asked means the stream has ended.
    std::size_t read(float* out, std::size_t frames);
    bool ended() const { return ended_; }
    // Once ended: why the audio stopped early or lost some of itself, if it did.
    const std::optional<std::string>& fault() const { return fault_; }

  private:
    Mp3Stream(mpg123_handle_struct* decoder, std::string file);
    bool startDecoding(std::optional<long long> headerFrames, std::string& problem);
    void decodeFrame();
    void take(const short* samples, std::size_t count);
    void formatChanged();
    void judgeEnding();

    mpg123_handle_struct* decoder_;
    std::string file_;
    int rate_ = 0;
    int channels_ = 1;
    bool foreign_ = false;           // the decoder gives another format than the first now
    std::vector<float> pending_;     // decoded, not yet read
    std::size_t pendingAt_ = 0;      // samples of pending_ already read
    long long declaredFrames_ = -1;  // MPEG frames the Info frame declares, if it does
    long long playedFrames_ = 0;     // MPEG frames decoded
    long long frameEnd_ = -1;        // byte offset just after the last frame decoded
    long long skippedBytes_ = 0;     // bytes between frames that were not audio
    bool sourceDone_ = false;
    bool ended_ = false;
    std::optional<std::string> fault_;
};

}  // namespace eng
