#include "engine/audio/mixer.h"

#include <algorithm>
#include <utility>

namespace eng {

std::unique_ptr<Mp3Stream> Mixer::startMusic(const std::string& path, std::unique_ptr<Mp3Stream> stream) {
    std::lock_guard lock(mutex_);
    auto previous = std::move(music_.stream);
    music_ = {path, std::move(stream)};
    musicState_ = music_.stream ? MusicState::Playing : MusicState::Stopped;
    musicFrames_ = 0;
    return previous;
}

std::unique_ptr<Mp3Stream> Mixer::stopMusic() { return startMusic("", nullptr); }

void Mixer::pauseMusic() {
    std::lock_guard lock(mutex_);
    if (musicState_ == MusicState::Playing) musicState_ = MusicState::Paused;
}

MusicState Mixer::musicState() const {
    std::lock_guard lock(mutex_);
    return musicState_;
}

double Mixer::musicPosition() const {
    std::lock_guard lock(mutex_);
    return static_cast<double>(musicFrames_) / kOutputRate;
}

void Mixer::addEffect(const std::string& path, std::unique_ptr<Mp3Stream> stream) {
    std::lock_guard lock(mutex_);
    effects_.push_back({path, std::move(stream)});
}

void Mixer::stopEffects() {
    std::vector<Voice> stopped;
    {
        std::lock_guard lock(mutex_);
        stopped.swap(effects_);
    }
}

int Mixer::effectsPlaying() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(effects_.size());
}

void Mixer::noteEnd(const Voice& voice) {
    if (voice.stream->fault()) faults_.push_back({voice.path, *voice.stream->fault()});
}

void Mixer::mix(float* out, std::size_t frames) {
    std::fill(out, out + frames * kOutputChannels, 0.0f);
    std::lock_guard lock(mutex_);
    if (musicState_ == MusicState::Playing) {
        musicFrames_ += static_cast<long long>(music_.stream->mixInto(out, frames));
        if (music_.stream->ended()) {
            musicState_ = MusicState::Ended;
            noteEnd(music_);
        }
    }
    for (auto& effect : effects_) {
        effect.stream->mixInto(out, frames);
        if (effect.stream->ended()) noteEnd(effect);
    }
    std::erase_if(effects_, [](const Voice& effect) { return effect.stream->ended(); });
    for (std::size_t i = 0; i < frames * kOutputChannels; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

std::vector<Mixer::Fault> Mixer::takeFaults() {
    std::lock_guard lock(mutex_);
    return std::exchange(faults_, {});
}

}  // namespace eng
