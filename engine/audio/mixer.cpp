/*
 * Plays one music voice and overlapping effects, with the work split between a decoding thread and
 * a pulling thread. The decoding side fills each voice's ring from its stream; mix drains the
 * rings, converts the rates and adds the voices together. mutex_ guards which voices are playing
 * and the music's state, and is not held while decoding, so a pull does not wait for a decoder. A
 * voice that mix marks as ended is later checked for a fault on the decoding side, which also
 * removes ended effects.
 */
#include "engine/audio/mixer.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace eng {

namespace {
// scratch_ is sized by this, so no single read may ask for more.
constexpr std::size_t kDecodeChunkFrames = 1024;
// Input offered to the converter beyond what a chunk's output needs at the current ratio.
constexpr std::size_t kPullSlackFrames = 64;
}  // namespace

// The stream must not be null. Rate and channels are read from the member because `s` has already
// been moved from, which also requires `stream` to be declared before the members that use it.
Mixer::Voice::Voice(std::string p, std::unique_ptr<Mp3Stream> s)
    : path(std::move(p)),
      stream(std::move(s)),
      rate(stream->rate()),
      ring(static_cast<std::size_t>(rate * kAheadSeconds), stream->channels()),
      resampler(stream->channels()) {}

// Adds up to `frames` stereo frames to `out` and returns how many it produced. A short count means
// the voice has finished or its ring has run dry.
std::size_t Mixer::Voice::pull(float* out, std::size_t frames, int pullRate, float* scratch) {
    resampler.setRates(rate, pullRate);
    const auto ch = static_cast<std::size_t>(ring.channels());
    std::size_t produced = 0;
    while (produced < frames && !resampler.finished()) {
        // `decoded` first: once it is seen, the ring holds all there will be.
        const bool allDecoded = decoded.load(std::memory_order_acquire);
        std::size_t in = 0;
        const float* from = ring.readable(in);
        const std::size_t ask = std::min(frames - produced, kPullChunkFrames);
        // The converter takes all it is offered into its own buffer; offered only what this
        // chunk needs, it drains the ring as evenly as it is pulled.
        const auto needs =
            static_cast<std::size_t>(std::ceil(static_cast<double>(ask) * rate / pullRate)) +
            kPullSlackFrames;
        // The end of input is signalled only when decoding is done and the ring is empty;
        // signalled earlier, it would cut off frames still waiting.
        const Resampler::Step step =
            resampler.process(from, std::min(in, needs), allDecoded && in == 0, scratch, ask);
        ring.consume(step.used);
        for (std::size_t i = 0; i < step.produced; ++i) {
            // With one channel both indexes name the same sample, so mono goes to both sides.
            const float left = scratch[i * ch], right = scratch[i * ch + ch - 1];
            out[(produced + i) * 2] += left;
            out[(produced + i) * 2 + 1] += right;
        }
        produced += step.produced;
        if (step.produced == 0 && step.used == 0) break;  // the decoder is behind
    }
    return produced;
}

Mixer::Mixer()
    : scratch_(kDecodeChunkFrames * kOutputChannels),
      pullScratch_(kPullChunkFrames * kOutputChannels) {}
Mixer::~Mixer() = default;

// Decodes at most `most` frames, and no more than the ring has room for. Runs on the decoding side
// only, since scratch_ is shared by all voices.
std::size_t Mixer::decodeInto(Voice& voice, std::size_t most) {
    if (voice.decoded.load(std::memory_order_relaxed)) return 0;
    std::size_t decoded = 0;
    std::size_t room = std::min(voice.ring.space(), most);
    while (room > 0) {
        std::size_t ask = std::min(room, kDecodeChunkFrames);
        std::size_t got = voice.stream->read(scratch_.data(), ask);
        voice.ring.write(scratch_.data(), got);
        decoded += got;
        room -= got;
        // A short read is taken as the end of the stream. The release store pairs with the acquire
        // load in pull, so a puller that sees the flag also sees the frames written before it.
        if (got < ask) {
            voice.decoded.store(true, std::memory_order_release);
            break;
        }
    }
    return decoded;
}

// Called with mutex_ held and only for ended voices, so a fault surfaces after the sound decoded
// before it has played. `reported` keeps it to one entry per voice.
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
    startVoice(std::move(next));
}

// Fills the voice's ring now, so a later startReadyMusic has only to swap it in. When the list is
// full the oldest entry makes way.
void Mixer::readyMusic(const std::string& path, std::unique_ptr<Mp3Stream> stream) {
    if (!stream || hasReadyMusic(path)) return;
    auto voice = std::make_shared<Voice>(path, std::move(stream));
    decodeInto(*voice);
    if (ready_.size() == kReadyMusic) ready_.erase(ready_.begin());
    ready_.push_back(std::move(voice));
}

bool Mixer::hasReadyMusic(const std::string& path) const {
    return std::any_of(ready_.begin(), ready_.end(),
                       [&](const std::shared_ptr<Voice>& v) { return v->path == path; });
}

bool Mixer::startReadyMusic(const std::string& path) {
    auto it = std::find_if(ready_.begin(), ready_.end(),
                           [&](const std::shared_ptr<Voice>& v) { return v->path == path; });
    if (it == ready_.end()) return false;
    // Taken out before the erase, which destroys the list's own pointer.
    std::shared_ptr<Voice> voice = std::move(*it);
    ready_.erase(it);
    startVoice(std::move(voice));
    return true;
}

void Mixer::startVoice(std::shared_ptr<Voice> next) {
    std::shared_ptr<Voice> previous;
    {
        std::lock_guard lock(mutex_);
        // `next` is copied, not moved, because the following line still tests it.
        previous = std::exchange(music_, next);
        musicState_ = next ? MusicState::Playing : MusicState::Stopped;
        musicFrames_ = 0;
        musicSecondsBefore_ = 0;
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

// Adds the seconds played at earlier output rates to those at the current one: 22050 frames at
// 44100 Hz and then 24000 at 48000 Hz give 1.0.
double Mixer::musicPosition() const {
    std::lock_guard lock(mutex_);
    return musicSecondsBefore_ +
           (musicRate_ > 0 ? static_cast<double>(musicFrames_) / musicRate_ : 0.0);
}

void Mixer::addEffect(const std::string& path, std::unique_ptr<Mp3Stream> stream) {
    auto voice = std::make_shared<Voice>(path, std::move(stream));
    // Decoded before the voice is listed, so its first pull finds data and the lock is held only
    // for the push.
    decodeInto(*voice);
    std::lock_guard lock(mutex_);
    effects_.push_back(std::move(voice));
}

void Mixer::stopEffects() {
    // Swapped out under the lock and destroyed after it is released, so freeing the voices does
    // not hold up a pull.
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
    // No limit of its own: each ring is filled to its free space.
    decodeVoices([](const Voice&) { return SIZE_MAX; });
}

// Shares the decoding out over frames instead of filling the rings at once. Twice the step's worth
// is allowed, so the rings gain on a puller running at normal speed.
void Mixer::decodeAheadSpread(double step) {
    // A bad or empty step still decodes a 60 Hz frame's share.
    const double share = 2 * (std::isfinite(step) && step > 0 ? step : 1.0 / 60);
    decodeVoices([share](const Voice& voice) {
        const auto held = voice.ring.available();
        const auto least = static_cast<std::size_t>(voice.rate * kPulledAtOnceSeconds);
        const auto spread = static_cast<std::size_t>(std::ceil(voice.rate * share));
        // Any shortfall below the least amount is made up at once, on top of the share. At 44100
        // Hz and a 60 Hz step the share is about 1470 frames.
        return (held < least ? least - held : 0) + spread;
    });
}

template <typename Most>
void Mixer::decodeVoices(Most most) {
    std::shared_ptr<Voice> music;
    std::vector<std::shared_ptr<Voice>> effects, finished;
    {
        std::lock_guard lock(mutex_);
        music = music_;
        if (music && music->ended) noteFault(*music);
        for (auto& effect : effects_) {
            if (effect->ended) {
                noteFault(*effect);
                // Holds a reference past the erase below, so the voice is destroyed after the lock
                // is released.
                finished.push_back(effect);
            }
        }
        std::erase_if(effects_, [](const std::shared_ptr<Voice>& v) { return v->ended; });
        // Copied pointers keep these voices alive while they are decoded without the lock.
        effects = effects_;
    }
    // Decoding runs outside the lock: the puller only ever reads what is already in the rings.
    lastDecoded_ = music ? decodeInto(*music, most(*music)) : 0;
    for (auto& effect : effects) lastDecoded_ += decodeInto(*effect, most(*effect));
}

void Mixer::mix(float* out, std::size_t frames, int rate) {
    // Voices add to the buffer, so it must start at zero; it also leaves silence when nothing
    // plays.
    std::fill(out, out + frames * kOutputChannels, 0.0f);
    std::lock_guard lock(mutex_);
    if (musicState_ == MusicState::Playing && music_) {
        if (rate != musicRate_) {
            // Frames counted at the old rate are turned into seconds before the count restarts,
            // which keeps musicPosition continuous.
            if (musicRate_ > 0)
                musicSecondsBefore_ += static_cast<double>(musicFrames_) / musicRate_;
            musicFrames_ = 0;
            musicRate_ = rate;
        }
        musicFrames_ +=
            static_cast<long long>(music_->pull(out, frames, rate, pullScratch_.data()));
        // Asks the converter, not the ring: a ring that is empty because decoding is behind must
        // not end the music.
        if (music_->resampler.finished()) {
            music_->ended = true;
            musicState_ = MusicState::Ended;
        }
    }
    for (auto& effect : effects_) {
        if (effect->ended) continue;
        effect->pull(out, frames, rate, pullScratch_.data());
        if (effect->resampler.finished()) effect->ended = true;
    }
    // Voices can sum past full scale: 0.8 and 0.7 give 1.5, held to 1.0.
    for (std::size_t i = 0; i < frames * kOutputChannels; ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

std::vector<Mixer::Fault> Mixer::takeFaults() {
    {
        std::lock_guard lock(mutex_);
        // Ended voices are checked here too, so a fault need not wait for the next decoding pass.
        if (music_ && music_->ended) noteFault(*music_);
        for (auto& effect : effects_)
            if (effect->ended) noteFault(*effect);
    }
    return std::exchange(faults_, {});
}

}  // namespace eng
