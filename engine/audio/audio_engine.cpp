#include "engine/audio/audio_engine.h"

#include <filesystem>

#include "engine/audio/audio_backend.h"
#include "engine/audio/mixer.h"
#include "engine/audio/mp3_stream.h"
#include "engine/core/asset_path.h"
#include "engine/core/event_log.h"
#include "engine/core/log.h"
#include "engine/core/unseen_build.h"

namespace eng {

namespace {

void reportMissing(const std::string& assetPath, const std::string& reason) {
    logWarning("audio: missing sound \"" + assetPath + "\" (" + reason + ")");
    EventLog::instance().record("asset.missing", [&] {
        return nlohmann::json{{"path", assetPath}, {"reason", reason}};
    });
}

void reportCorrupt(const std::string& assetPath, const std::string& reason) {
    logWarning("audio: corrupt sound \"" + assetPath + "\" (" + reason + ")");
    EventLog::instance().record("asset.corrupt", [&] {
        return nlohmann::json{{"path", assetPath}, {"reason", reason}};
    });
}

// The file behind an asset path, or nothing (with why) when there is no readable file there.
std::optional<std::string> existingAsset(const std::string& assetPath, std::string& reason) {
    std::optional<std::string> file = resolveAsset(assetPath);
    if (!file) {
        reason = "not a path inside the asset folder";
        return std::nullopt;
    }
    std::error_code error;
    if (!std::filesystem::is_regular_file(*file, error)) {
        reason = "no such file";
        return std::nullopt;
    }
    return file;
}

}  // namespace

AudioEngine& AudioEngine::instance() {
    // Never destroyed: nodes and textures may still be released while the process exits.
    static AudioEngine* engine = new AudioEngine();
    return *engine;
}

AudioEngine::AudioEngine()
    : mixer_(std::make_unique<Mixer>()), backend_(std::make_unique<SilentBackend>(*mixer_)) {}

// The backend goes first: a device callback may still be pulling from the mixer.
AudioEngine::~AudioEngine() { backend_.reset(); }

void AudioEngine::install(std::unique_ptr<AudioBackend> backend, bool device) {
    backend_.reset();
    mixer_->stopMusic();
    mixer_->stopEffects();
    backend_ = std::move(backend);
    deviceOutput_ = device;
    if (outputPaused_) backend_->setPaused(true);
}

void AudioEngine::reset() {
    outputPaused_ = false;
    install(std::make_unique<SilentBackend>(*mixer_), false);
    musicFile_.clear();
}

void AudioEngine::useSilentOutput() {
    if (!deviceOutput_) return;
    install(std::make_unique<SilentBackend>(*mixer_), false);
}

bool AudioEngine::useDeviceOutput() {
    if (deviceOutput_) return true;
    std::string problem;
    std::unique_ptr<DeviceBackend> device = DeviceBackend::open(*mixer_, problem);
    if (!device) {
        logWarning("audio: no output device (" + problem + "), staying silent");
        return false;
    }
    install(std::move(device), true);
    return true;
}

std::unique_ptr<Mp3Stream> AudioEngine::openAsset(const std::string& assetPath) {
    std::string problem;
    std::optional<std::string> file = existingAsset(assetPath, problem);
    if (!file) {
        reportMissing(assetPath, problem);
        return nullptr;
    }
    std::unique_ptr<Mp3Stream> stream = Mp3Stream::open(*file, problem);
    if (!stream) reportCorrupt(assetPath, problem);
    return stream;
}

void AudioEngine::playMusic(const std::string& assetPath) {
    if (UnseenBuild::active()) return;
    reportFaults();
    EventLog::instance().record("music.play", [&] { return nlohmann::json{{"file", assetPath}}; });
    musicFile_ = assetPath;
    // Silence the old narration first, so a file that fails to open never leaves it playing.
    mixer_->stopMusic();
    if (std::unique_ptr<Mp3Stream> stream = openAsset(assetPath))
        mixer_->startMusic(assetPath, std::move(stream));
}

void AudioEngine::pauseMusic() {
    if (UnseenBuild::active()) return;
    reportFaults();
    EventLog::instance().record("music.pause");
    mixer_->pauseMusic();
}

MusicState AudioEngine::musicState() const { return mixer_->musicState(); }
const std::string& AudioEngine::musicFile() const { return musicFile_; }
double AudioEngine::musicPosition() const { return mixer_->musicPosition(); }

void AudioEngine::stopAllEffects() {
    if (UnseenBuild::active()) return;
    reportFaults();
    EventLog::instance().record("effects.stopAll");
    mixer_->stopEffects();
}

void AudioEngine::playEffect(const std::string& assetPath) {
    if (UnseenBuild::active()) return;
    reportFaults();
    EventLog::instance().record("effect.play", [&] { return nlohmann::json{{"file", assetPath}}; });
    if (std::unique_ptr<Mp3Stream> stream = openAsset(assetPath))
        mixer_->addEffect(assetPath, std::move(stream));
}

int AudioEngine::effectsPlaying() const { return mixer_->effectsPlaying(); }

void AudioEngine::pauseOutput() {
    outputPaused_ = true;
    backend_->setPaused(true);
}

void AudioEngine::resumeOutput() {
    outputPaused_ = false;
    backend_->setPaused(false);
}

void AudioEngine::update(double dt) {
    backend_->advance(dt);
    reportFaults();
}

void AudioEngine::reportFaults() {
    for (const Mixer::Fault& fault : mixer_->takeFaults()) reportCorrupt(fault.path, fault.reason);
}

std::optional<double> AudioEngine::duration(const std::string& assetPath) {
    std::string problem;
    std::optional<std::string> file = existingAsset(assetPath, problem);
    if (!file) return std::nullopt;
    return Mp3Stream::scanDuration(*file);
}

}  // namespace eng
