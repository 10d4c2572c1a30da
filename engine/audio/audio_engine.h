// The engine's sound: a music channel for one narration at a time and an effect channel for short
// sounds that may overlap, both playing MP3 assets by their asset path ("mfx/en/1.mp3"). Every call
// is recorded in the event log; a missing or corrupt file is logged once and stays silent.
// It opens no device: the host pulls the mix (`render`) on its own audio thread. Until a host
// pulls, sound plays on simulated time, so headless runs and tests see sounds start and end on
// time and hear nothing. Decoding always happens on the drawing thread (`update`), ahead of need.
// While a screen is built unseen the channel calls play nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace eng {

enum class MusicState { Stopped, Playing, Paused, Ended };

class HostOutput;
class Mixer;
class Mp3Stream;

class AudioEngine {
  public:
    static AudioEngine& instance();

    // Simulated time and nothing played yet, as in a fresh process.
    void reset();

    // The host's audio thread: `frames` frames of interleaved stereo 16-bit PCM at `sampleRate`
    // (8000 to 192000 Hz). The first call hands the output to the host: from then on sound moves
    // only as the host pulls, so a host that stops pulling (in the background) holds every sound
    // where it was. Returns the frames written, 0 (and one log line) for bad arguments.
    int render(std::int16_t* out, int frames, int sampleRate);
    bool hostPulls() const { return hostPulls_.load(); }

    // Music channel: one narration at a time. playMusic always starts the file from its beginning
    // (a new play, never a resume) and replaces whatever played. Played once, not looped. Asked
    // while a screen is built unseen, it makes the narration ready for a play to come.
    void playMusic(const std::string& assetPath);
    void pauseMusic();
    MusicState musicState() const;
    const std::string& musicFile() const;  // asset path of the current/last music, "" if none
    double musicPosition() const;          // seconds decoded/played of the current music

    // Effect channel: short sounds, several may overlap.
    void stopAllEffects();
    void playEffect(const std::string& assetPath);
    int effectsPlaying() const;

    // Host pause/resume of the output (app in background); no event, not a channel call. While
    // paused, simulated time consumes nothing and `render` gives silence.
    void pauseOutput();
    void resumeOutput();

    // Each frame on the drawing thread: decodes ahead, and on simulated time plays dt seconds.
    void update(double dt);

    // Duration of an MP3 asset in seconds (decoding or scanning the whole file), or nothing.
    static std::optional<double> duration(const std::string& assetPath);

  private:
    AudioEngine();
    ~AudioEngine();
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    // The stream for an asset, or nothing after logging and recording why it cannot play.
    std::unique_ptr<Mp3Stream> openAsset(const std::string& assetPath);
    void readyMusic(const std::string& assetPath);
    void reportFaults();

    void simulate(double seconds);

    std::unique_ptr<Mixer> mixer_;
    std::unique_ptr<HostOutput> hostOutput_;
    std::atomic<bool> hostPulls_{false};
    std::atomic<bool> outputPaused_{false};
    std::mutex renderMutex_;  // one puller at a time
    double owedFrames_ = 0;   // simulated time: the fraction of a frame carried between calls
    std::vector<float> scratch_;
    std::string musicFile_;
};

}  // namespace eng
