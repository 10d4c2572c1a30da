// The engine's sound: a music channel for one narration at a time and an effect channel for short
// sounds that may overlap, both playing MP3 assets by their book path ("mfx/en/1.mp3"). Every call
// is recorded in the event log; a missing or corrupt file is logged once and stays silent. Output
// goes nowhere until a host installs the device backend, so headless runs keep the same timing.
// While a screen is built unseen the channel calls do nothing.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace eng {

enum class MusicState { Stopped, Playing, Paused, Ended };

class AudioBackend;  // where decoded samples go: SDL2's audio device, or nowhere (silent)
class Mixer;
class Mp3Stream;

class AudioEngine {
public:
    static AudioEngine& instance();

    // Silent by default (headless runs, tests). The window player and Android host install the
    // device backend. Switching backends stops what plays.
    void useSilentOutput();
    bool useDeviceOutput();  // SDL2 audio device; false (and one log line) when none can be opened
    // Silent output and nothing played yet, as in a fresh process.
    void reset();

    // Music channel: one narration at a time. playMusic always starts the file from its beginning
    // (a new play, never a resume) and replaces whatever played. Played once, not looped.
    void playMusic(const std::string& assetPath);
    void pauseMusic();
    MusicState musicState() const;
    const std::string& musicFile() const;  // asset path of the current/last music, "" if none
    double musicPosition() const;          // seconds decoded/played of the current music

    // Effect channel: short sounds, several may overlap.
    void stopAllEffects();
    void playEffect(const std::string& assetPath);
    int effectsPlaying() const;

    // Host pause/resume of the output device (app in background); no event, not a channel call.
    void pauseOutput();
    void resumeOutput();

    // Advances the silent backend by dt seconds of decoding (the director calls this each frame
    // with its frame time; the device backend ignores it as SDL pulls samples itself).
    void update(double dt);

    // Duration of an MP3 asset in seconds (decoding or scanning the whole file), or nothing.
    static std::optional<double> duration(const std::string& assetPath);

private:
    AudioEngine();
    ~AudioEngine();
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    // Switches to `backend` after silencing both channels.
    void install(std::unique_ptr<AudioBackend> backend, bool device);
    // The stream for an asset, or nothing after logging and recording why it cannot play.
    std::unique_ptr<Mp3Stream> openAsset(const std::string& assetPath);
    void reportFaults();

    std::unique_ptr<Mixer> mixer_;
    std::unique_ptr<AudioBackend> backend_;
    bool deviceOutput_ = false;
    bool outputPaused_ = false;
    std::string musicFile_;
};

}  // namespace eng
