// The sounds playing now: one music stream and any number of effects, summed into output frames.
// The calling thread starts and stops sounds while a backend pulls frames, possibly on the audio
// device's own thread, so every access takes the mixer's lock. Faults found while mixing wait in
// the mixer until the calling thread collects them, so logging and events stay on that thread.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/audio/audio_engine.h"
#include "engine/audio/mp3_stream.h"

namespace eng {

class Mixer {
public:
    struct Fault {
        std::string path;
        std::string reason;
    };

    // Both return what they replaced, so the caller destroys it outside the lock.
    std::unique_ptr<Mp3Stream> startMusic(const std::string& path, std::unique_ptr<Mp3Stream> stream);
    std::unique_ptr<Mp3Stream> stopMusic();
    void pauseMusic();
    MusicState musicState() const;
    double musicPosition() const;

    void addEffect(const std::string& path, std::unique_ptr<Mp3Stream> stream);
    void stopEffects();
    int effectsPlaying() const;

    // Overwrites `frames` interleaved stereo frames of `out` with the mix, clipped to [-1, 1].
    void mix(float* out, std::size_t frames);
    std::vector<Fault> takeFaults();

private:
    struct Voice {
        std::string path;
        std::unique_ptr<Mp3Stream> stream;
    };
    void noteEnd(const Voice& voice);

    mutable std::mutex mutex_;
    Voice music_;
    MusicState musicState_ = MusicState::Stopped;
    long long musicFrames_ = 0;
    std::vector<Voice> effects_;
    std::vector<Fault> faults_;
};

}  // namespace eng
