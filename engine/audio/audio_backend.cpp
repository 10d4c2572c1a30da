/*
 * Two ways of pulling frames from the mixer: one counts them out of elapsed time, the other lets
 * SDL's callback ask for them. Both end in Mixer::mix, and pausing either one simply stops the
 * pulls.
 */
#include "engine/audio/audio_backend.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/mixer.h"

namespace eng {

namespace {
constexpr std::size_t kSilentChunkFrames = 1024;
}

void SilentBackend::advance(double seconds) {
    if (paused_ || !std::isfinite(seconds) || seconds <= 0) return;
    // Only whole frames can be mixed, so the fraction waits for the next call. With 1500.25 owed,
    // the loop mixes 1024 and then 476, and 0.25 stays.
    owedFrames_ += seconds * kOutputRate;
    double whole = std::floor(owedFrames_);
    owedFrames_ -= whole;
    auto remaining = static_cast<std::size_t>(whole);
    scratch_.resize(kSilentChunkFrames * kOutputChannels);
    while (remaining > 0) {
        std::size_t frames = std::min(remaining, kSilentChunkFrames);
        mixer_.mix(scratch_.data(), frames);
        remaining -= frames;
    }
}

std::unique_ptr<DeviceBackend> DeviceBackend::open(Mixer& mixer, std::string& problem) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        problem = SDL_GetError();
        return nullptr;
    }
    // Created only once the subsystem is up, since its destructor shuts the subsystem down.
    std::unique_ptr<DeviceBackend> backend(new DeviceBackend(mixer));
    SDL_AudioSpec wanted{};
    wanted.freq = kOutputRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = kOutputChannels;
    wanted.samples = 1024;
    wanted.callback = &DeviceBackend::fill;
    // The callback gets this raw pointer; it stays valid when the unique_ptr is moved.
    wanted.userdata = backend.get();
    SDL_AudioSpec obtained{};
    // No allowed changes: SDL converts to whatever the device really takes.
    backend->device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (backend->device_ == 0) {
        problem = SDL_GetError();
        return nullptr;  // the destructor releases the subsystem
    }
    // SDL opens devices paused, so no callback runs until this.
    SDL_PauseAudioDevice(backend->device_, 0);
    return backend;
}

DeviceBackend::~DeviceBackend() {
    // Closing waits for a running callback, so the mixer is never used after this returns.
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void DeviceBackend::setPaused(bool paused) { SDL_PauseAudioDevice(device_, paused ? 1 : 0); }

void DeviceBackend::fill(void* self, Uint8* stream, int bytes) {
    auto* backend = static_cast<DeviceBackend*>(self);
    // SDL counts bytes: 8192 bytes of stereo float are 1024 frames.
    auto frames = static_cast<std::size_t>(bytes) / (sizeof(float) * kOutputChannels);
    backend->mixer_.mix(reinterpret_cast<float*>(stream), frames);
}

}  // namespace eng
