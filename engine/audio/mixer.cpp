#include "engine/audio/mixer.h"

#include <algorithm>
#include <utility>

namespace eng {

namespace {
constexpr std::size_t kDecodeChunkFrames = 1024;
}

Mixer::Voice::Voice(std::string p, std::unique_ptr<Mp3Stream> s)
    : path(std::move(p)), stream(std::move(s)) {}

Mixer::Mixer() : scratch_(kDecodeChunkFrames * kOutputChannels) {}
Mixer::~Mixer() = default;

void Mixer::decodeInto(Voice& voice) {
    if (voice.decoded.load(std::memory_order_relaxed)) return;
    std::size_t room = voice.ring.space();
    while (room > 0) {
        std::size_t ask = std::min(room, kDecodeChunkFrames);
        std::fill(scratch_.begin(),
                  scratch_.begin() + static_cast<std::ptrdiff_t>(ask * kOutputChannels), 0.0f);
        std::size_t got = voice.stream->mixInto(scratch_.data(), ask);
        voice.ring.write(scratch_.data(), got);
        room -= got;
        if (got < ask) {
            voice.decoded.store(true, std::memory_order_release);
            return;
        }
    }
}

void Mixer::noteFault(Voice& voice) {
    if (voice.reported || !voice.stream->fault()) return;
    voice.reported = true;
    faults_.push_back({voice.path, *voice.stream->fault()});
}

void Mixer::startMusic(const std::string& path, std::unique_ptr<Mp3Stream> stream) {
    std::shared_ptr<Voice> next;
    if (stream) {
        next = std::make_shared<Voice>(path, std::move(stream));
        decodeInto(*next);  // ready before the first pull
    }
    std::shared_ptr<Voice> previous;
    {
        std::lock_guard lock(mutex_);
        previous = std::exchange(music_, next);
        musicState_ = next ? MusicState::Playing : MusicState::Stopped;
        musicFrames_ = 0;
    }
    // `previous` is destroyed here, outside the lock, on this thread.
}

void Mixer::stopMusic() { startMusic("", nullptr); }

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
    auto voice = std::make_shared<Voice>(path, std::move(stream));
    decodeInto(*voice);
    std::lock_guard lock(mutex_);
    effects_.push_back(std::move(voice));
}

void Mixer::stopEffects() {
    std::vector<std::shared_ptr<Voice>> stopped;
    {
        std::lock_guard lock(mutex_);
        stopped.swap(effects_);
    }
}

int Mixer::effectsPlaying() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(
        std::count_if(effects_.begin(), effects_.end(),
                      [](const std::shared_ptr<Voice>& v) { return !v->ended; }));
}

void Mixer::decodeAhead() {
    std::shared_ptr<Voice> music;
    std::vector<std::shared_ptr<Voice>> effects, finished;
    {
        std::lock_guard lock(mutex_);
        music = music_;
        if (music && music->ended) noteFault(*music);
        for (auto& effect : effects_) {
            if (effect->ended) {
                noteFault(*effect);
                finished.push_back(effect);
            }
        }
        std::erase_if(effects_, [](const std::shared_ptr<Voice>& v) { return v->ended; });
        effects = effects_;
    }
    // Decoding runs outside the lock: the puller only ever reads what is already in the rings.
    if (music) decodeInto(*music);
    for (auto& effect : effects) decodeInto(*effect);
}

void Mixer::mix(float* out, std::size_t frames) {
    std::fill(out, out + frames * kOutputChannels, 0.0f);
    auto drained = [](Voice& voice) {
        return voice.decoded.load(std::memory_order_acquire) && voice.ring.available() == 0;
    };
    std::lock_guard lock(mutex_);
    if (musicState_ == MusicState::Playing && music_) {
        musicFrames_ += static_cast<long long>(music_->ring.mixInto(out, frames));
        if (drained(*music_)) {
            music_->ended = true;
            musicState_ = MusicState::Ended;
        }
    }
    for (auto& effect : effects_) {
        if (effect->ended) continue;
        effect->ring.mixInto(out, frames);
        if (drained(*effect)) effect->ended = true;
    }
    for (std::size_t i = 0; i < frames * kOutputChannels; ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

std::vector<Mixer::Fault> Mixer::takeFaults() {
    {
        std::lock_guard lock(mutex_);
        if (music_ && music_->ended) noteFault(*music_);
        for (auto& effect : effects_)
            if (effect->ended) noteFault(*effect);
    }
    return std::exchange(faults_, {});
}

}  // namespace eng
