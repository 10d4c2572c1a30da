#include "engine/audio/audio_engine.h"

#include <cmath>
#include <filesystem>

#include "engine/audio/host_output.h"
#include "engine/audio/mixer.h"
#include "engine/audio/mp3_stream.h"
#include "engine/core/asset_arrivals.h"
#include "engine/core/asset_path.h"
#include "engine/core/event_log.h"
#include "engine/core/log.h"
#include "engine/core/unseen_build.h"

namespace eng {

namespace {

constexpr std::size_t kSimulatedChunkFrames = 1024;
constexpr int kSimulatedRate = 44100;  // what simulated time mixes at, as a device would
constexpr int kLowestHostRate = 8000;
constexpr int kHighestHostRate = 192000;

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
    : mixer_(std::make_unique<Mixer>()),
      hostOutput_(std::make_unique<HostOutput>(*mixer_)),
      scratch_(kSimulatedChunkFrames * kOutputChannels) {}

AudioEngine::~AudioEngine() = default;

void AudioEngine::reset() {
    mixer_->stopMusic();
    mixer_->dropReadyMusic();
    mixer_->stopEffects();
    mixer_->takeFaults();
    hostPulls_ = false;
    outputPaused_ = false;
    owedFrames_ = 0;
    musicFile_.clear();
}

int AudioEngine::render(std::int16_t* out, int frames, int sampleRate) {
    if (!out || frames <= 0 || sampleRate < kLowestHostRate || sampleRate > kHighestHostRate) {
        // Once per kind of mistake: a host that keeps calling wrongly would flood the log.
        static std::atomic<bool> saidBuffer{false}, saidRate{false};
        if ((!out || frames <= 0) && !saidBuffer.exchange(true))
            logWarning("audio: the host asked for " + std::to_string(frames) + " frames into " +
                       (out ? "a buffer" : "no buffer") + "; nothing written");
        else if (out && frames > 0 && !saidRate.exchange(true))
            logWarning("audio: the host asked for " + std::to_string(sampleRate) +
                       " Hz; rates from " + std::to_string(kLowestHostRate) + " to " +
                       std::to_string(kHighestHostRate) + " Hz play, nothing written");
        return 0;
    }
    std::lock_guard lock(renderMutex_);
    hostPulls_ = true;
    hostOutput_->render(out, static_cast<std::size_t>(frames), sampleRate, outputPaused_.load());
    return frames;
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
    // Asked for even unseen: a screen built only to learn its files learns its sounds too.
    assetOnItsWay(assetPath);
    if (UnseenBuild::active()) {
        readyMusic(assetPath);
        return;
    }
    reportFaults();
    EventLog::instance().record("music.play", [&] { return nlohmann::json{{"file", assetPath}}; });
    musicFile_ = assetPath;
    if (mixer_->startReadyMusic(assetPath)) return;
    // Silence the old narration first, so a file that fails to open never leaves it playing.
    mixer_->stopMusic();
    if (std::unique_ptr<Mp3Stream> stream = openAsset(assetPath))
        mixer_->startMusic(assetPath, std::move(stream));
}

void AudioEngine::readyMusic(const std::string& assetPath) {
    // A screen built unseen is one the reader may open next: opening its narration and decoding
    // its start then costs that screen's look ahead, not the touch that opens it. A file that
    // is not there (yet) or will not play is left to the play itself to report.
    if (mixer_->hasReadyMusic(assetPath)) return;
    std::string problem;
    if (std::optional<std::string> file = existingAsset(assetPath, problem))
        mixer_->readyMusic(assetPath, Mp3Stream::open(*file, problem));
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
    // Asked for even unseen: a screen built only to learn its files learns its sounds too.
    assetOnItsWay(assetPath);
    if (UnseenBuild::active()) return;
    reportFaults();
    EventLog::instance().record("effect.play", [&] { return nlohmann::json{{"file", assetPath}}; });
    if (std::unique_ptr<Mp3Stream> stream = openAsset(assetPath))
        mixer_->addEffect(assetPath, std::move(stream));
}

int AudioEngine::effectsPlaying() const { return mixer_->effectsPlaying(); }

void AudioEngine::pauseOutput() { outputPaused_ = true; }
void AudioEngine::resumeOutput() { outputPaused_ = false; }

void AudioEngine::simulate(double seconds) {
    if (outputPaused_ || !std::isfinite(seconds) || seconds <= 0) return;
    owedFrames_ += seconds * kSimulatedRate;
    double whole = std::floor(owedFrames_);
    owedFrames_ -= whole;
    auto remaining = static_cast<std::size_t>(whole);
    while (remaining > 0) {
        std::size_t frames = std::min(remaining, kSimulatedChunkFrames);
        mixer_->decodeAhead();
        mixer_->mix(scratch_.data(), frames, kSimulatedRate);
        remaining -= frames;
    }
}

void AudioEngine::update(double dt) {
    if (!hostPulls_) simulate(dt);
    mixer_->decodeAheadSpread(dt);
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
