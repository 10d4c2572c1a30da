// The sounds playing now: one music voice and any number of effect voices, summed into output
// frames. Two sides use it. The drawing thread starts and stops sounds and, each frame, decodes
// ahead into every voice's ring at the file's own rate (`decodeAhead`); the side that pulls the
// output (`mix`: the host's audio thread, or the drawing thread itself on simulated time) converts
// what the rings hold to the rate it pulls at, in one band-limited step per voice, and adds it up,
// so it never waits for a decoder. Each voice's converter is made with the voice and from then on
// used only by the puller, under the mixer's lock: a new pull rate is a new ratio, taken at once.
// Both sides hold the lock only briefly. Voices are destroyed, and faults reported, on the
// drawing thread only. The mixer opens no device.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/audio/audio_engine.h"
#include "engine/audio/mp3_stream.h"
#include "engine/audio/pcm_ring.h"
#include "engine/audio/resampler.h"

namespace eng {

inline constexpr int kOutputChannels = 2;  // the mix is stereo, whatever the files are

class Mixer {
  public:
    struct Fault {
        std::string path;
        std::string reason;
    };
    // How much is decoded ahead of what was pulled: enough to ride out a slow frame (a page build,
    // the first frame of a turn) without the host hearing a gap, short enough to stay small.
    static constexpr double kAheadSeconds = 0.5;
    // The screens one step away from a page are two pages with a narration each (and the title).
    static constexpr std::size_t kReadyMusic = 3;
    // The most a host takes in one pull, with a margin: the web's audio thread asks for up to
    // 0.3 s when its own buffer runs low; phones and desktops pull a few milliseconds at a time.
    static constexpr double kPulledAtOnceSeconds = 0.35;

    Mixer();
    ~Mixer();

    // Drawing thread.
    void startMusic(const std::string& path, std::unique_ptr<Mp3Stream> stream);
    // A narration made ready ahead of its play, decoded as far as a started one: the first play
    // of its path then takes it (`startReadyMusic`) instead of opening and decoding on the spot.
    // The kReadyMusic made ready last are kept.
    void readyMusic(const std::string& path, std::unique_ptr<Mp3Stream> stream);
    bool hasReadyMusic(const std::string& path) const;
    // Starts the music made ready for `path`, if there is one.
    bool startReadyMusic(const std::string& path);
    void dropReadyMusic() { ready_.clear(); }
    void stopMusic();
    void pauseMusic();
    void addEffect(const std::string& path, std::unique_ptr<Mp3Stream> stream);
    void stopEffects();
    // Tops up every voice's ring from its decoder and lets go of the voices that have ended.
    void decodeAhead();
    // The same, spread over the frames: a ring that holds more than a host pulls at once
    // (kPulledAtOnceSeconds) gets about two frame steps' worth (`step` seconds), so what a host
    // pulls in one go is decoded again over the next few frames, not all in the first of them.
    void decodeAheadSpread(double step);
    // Frames the last decodeAhead or decodeAheadSpread took from the decoders, over all voices.
    std::size_t lastDecodedFrames() const { return lastDecoded_; }
    std::vector<Fault> takeFaults();

    MusicState musicState() const;
    double musicPosition() const;  // seconds pulled of the current music
    int effectsPlaying() const;

    // The pulling side: overwrites `frames` interleaved stereo frames of `out` with the mix at
    // `rate` Hz, clipped to [-1, 1]. Never decodes, never allocates.
    void mix(float* out, std::size_t frames, int rate);

  private:
    static constexpr std::size_t kPullChunkFrames = 1024;
    struct Voice {
        Voice(std::string path, std::unique_ptr<Mp3Stream> stream);
        // The puller: adds up to `frames` frames at `pullRate` into `out` (stereo), converted
        // through `scratch` (kPullChunkFrames frames in the voice's channels); returns how many.
        std::size_t pull(float* out, std::size_t frames, int pullRate, float* scratch);
        std::string path;
        std::unique_ptr<Mp3Stream> stream;  // used by the drawing thread only
        const int rate;                     // the file's
        PcmRing ring;                       // at the file's rate, with its channels
        Resampler resampler;                // used by the puller only
        std::atomic<bool> decoded{false};   // the decoder has given all it has
        bool ended = false;                 // all of it was pulled (under the lock)
        bool reported = false;              // its fault, if any, was taken (drawing thread)
    };
    // Decodes into the voice's ring at most `most` frames (never more than its room); returns
    // how many it decoded.
    std::size_t decodeInto(Voice& voice, std::size_t most = SIZE_MAX);
    // Every voice's top-up, `most` telling how much each may take.
    template <typename Most>
    void decodeVoices(Most most);
    void noteFault(Voice& voice);
    void startVoice(std::shared_ptr<Voice> next);

    mutable std::mutex mutex_;
    std::shared_ptr<Voice> music_;
    MusicState musicState_ = MusicState::Stopped;
    long long musicFrames_ = 0;  // pulled at musicRate_
    int musicRate_ = 0;
    double musicSecondsBefore_ = 0;  // pulled at earlier rates
    std::vector<std::shared_ptr<Voice>> effects_;
    std::vector<std::shared_ptr<Voice>> ready_;  // drawing thread only, the latest last
    std::vector<Fault> faults_;                  // drawing thread only
    std::vector<float> scratch_;                 // drawing thread's decoding buffer
    std::size_t lastDecoded_ = 0;                // drawing thread only
    std::vector<float> pullScratch_;             // the puller's conversion buffer (under the lock)
};

}  // namespace eng
