#include "hosts/desktop/player/sound_device.h"

#include <SDL.h>
#include <alsa/asoundlib.h>

#include <cstdint>

#include "app/talvorinda.h"

namespace talvorinda::player {

namespace {

// ALSA prints each step of a failed device search to standard error (eight lines on a machine
// without a sound card); SDL's error, in our one line, already says what went wrong.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

std::unique_ptr<SoundDevice> SoundDevice::open(std::string& problem) {
    // SDL loads the same libasound, so the handler is the one its ALSA backend reports through.
    snd_lib_error_set_handler(&quietAlsa);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        problem = SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<SoundDevice> sound(new SoundDevice());
    SDL_AudioSpec wanted{};
    wanted.freq = 44100;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = 1024;
    wanted.callback = &SoundDevice::pull;
    wanted.userdata = sound.get();
    SDL_AudioSpec obtained{};
    // The rate may change to the device's own (the library converts); the format may not.
    sound->device_ =
        SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (sound->device_ == 0) {
        problem = SDL_GetError();
        return nullptr;  // the destructor releases the subsystem
    }
    sound->rate_ = obtained.freq;
    SDL_PauseAudioDevice(sound->device_, 0);
    return sound;
}

SoundDevice::~SoundDevice() {
    // Closing waits for a running callback, so the library is never pulled after this returns.
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SoundDevice::setPaused(bool paused) { SDL_PauseAudioDevice(device_, paused ? 1 : 0); }

void SoundDevice::pull(void* self, unsigned char* stream, int bytes) {
    auto* sound = static_cast<SoundDevice*>(self);
    int frames = bytes / static_cast<int>(2 * sizeof(std::int16_t));
    talvorinda_audio_render(reinterpret_cast<std::int16_t*>(stream), frames, sound->rate_);
}

}  // namespace talvorinda::player
