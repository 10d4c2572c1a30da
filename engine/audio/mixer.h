// The sounds playing now: one music voice and any number of effect voices, summed into output
// frames. Two sides use it. The drawing thread starts and stops sounds and, each frame, decodes
// ahead into every voice's ring (`decodeAhead`); the side that pulls the output (`mix`: the host's
// audio thread, or the drawing thread itself on simulated time) only adds up what the rings hold,
// so it never waits for a decoder. Both hold the mixer's lock only briefly. Voices are destroyed,
// and faults reported, on the drawing thread only.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/audio/audio_engine.h"
#include "engine/audio/mp3_stream.h"
#include "engine/audio/pcm_ring.h"

namespace eng {

class Mixer {
  public:
    struct Fault {
        std::string path;
        std::string reason;
    };
    // How much is decoded ahead of what was pulled: enough to ride out a slow frame (a page build,
    // the first frame of a turn) without the host hearing a gap, short enough to stay small.
    static constexpr std::size_t kAheadFrames = kOutputRate / 2;

    Mixer();
    ~Mixer();

    // Drawing thread.
    void startMusic(const std::string& path, std::unique_ptr<Mp3Stream> stream);
    void stopMusic();
    void pauseMusic();
    void addEffect(const std::string& path, std::unique_ptr<Mp3Stream> stream);
    void stopEffects();
    // Tops up every voice's ring from its decoder and lets go of the voices that have ended.
    void decodeAhead();
    std::vector<Fault> takeFaults();

    MusicState musicState() const;
    double musicPosition() const;  // seconds pulled of the current music
    int effectsPlaying() const;

    // The pulling side: overwrites `frames` interleaved stereo frames of `out` with the mix,
    // clipped to [-1, 1]. Never decodes, never allocates.
    void mix(float* out, std::size_t frames);

  private:
    struct Voice {
        Voice(std::string path, std::unique_ptr<Mp3Stream> stream);
        std::string path;
        std::unique_ptr<Mp3Stream> stream;  // used by the drawing thread only
        PcmRing ring{kAheadFrames};
        std::atomic<bool> decoded{false};  // the decoder has given all it has
        bool ended = false;                // the ring ran dry after that (under the lock)
        bool reported = false;             // its fault, if any, was taken (drawing thread)
    };
    void decodeInto(Voice& voice);
    void noteFault(Voice& voice);

    mutable std::mutex mutex_;
    std::shared_ptr<Voice> music_;
    MusicState musicState_ = MusicState::Stopped;
    long long musicFrames_ = 0;
    std::vector<std::shared_ptr<Voice>> effects_;
    std::vector<Fault> faults_;   // drawing thread only
    std::vector<float> scratch_;  // drawing thread's decoding buffer
};

}  // namespace eng
