// Writes the book's pictures and sound into an MP4 file: H.264 video in yuv420p (what every player
// and store accepts) and AAC sound, through FFmpeg's libraries. Pictures come as RGBA, top row
// first; sound as interleaved stereo 16-bit PCM at the writer's sample rate. The file is opened
// through FFmpeg's file protocol alone, so no name is ever taken for a URL or another protocol.
// Settings are fixed (encoder threads included) so that the same input gives the same bytes.
// It does not pace, scale or resample: the caller hands it frames of its size and sound at its
// rate.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace talvorinda::video {

struct Mp4Settings {
    int width = 1280;  // even: yuv420p halves both
    int height = 720;
    int fps = 30;
    int sampleRate = 44100;
};

class Mp4Writer {
  public:
    // Null with `error` set when the encoders refuse the settings or the file cannot be started.
    // `path` is a file the caller made (the writer replaces its content).
    static std::unique_ptr<Mp4Writer> open(const std::string& path, const Mp4Settings& settings,
                                           std::string& error);
    ~Mp4Writer();
    Mp4Writer(const Mp4Writer&) = delete;
    Mp4Writer& operator=(const Mp4Writer&) = delete;

    // One picture, shown for 1/fps s after the previous one.
    bool addPicture(const std::uint8_t* rgba, std::string& error);
    // `frames` stereo sample pairs, following the sound already added.
    bool addSound(const std::int16_t* stereo, int frames, std::string& error);
    // Flushes both encoders and writes the index; the file is complete once this returns true.
    bool finish(std::string& error);

    // The encoder chosen for the video (libx264 on Debian).
    const std::string& videoEncoder() const;

  private:
    struct State;
    explicit Mp4Writer(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace talvorinda::video
