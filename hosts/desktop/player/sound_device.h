// The window player's sound: an SDL2 audio device whose callback, on SDL's audio thread, pulls the
// library's mix through talvorinda_audio_render at the device's own rate. Pausing the device is
// the host's part of going to the background: the library then holds every sound where it was.
#pragma once

#include <memory>
#include <string>

namespace talvorinda::player {

class SoundDevice {
  public:
    // Nothing, and `problem` says why, when no device can be opened here.
    static std::unique_ptr<SoundDevice> open(std::string& problem);
    ~SoundDevice();
    SoundDevice(const SoundDevice&) = delete;
    SoundDevice& operator=(const SoundDevice&) = delete;

    void setPaused(bool paused);
    int rate() const { return rate_; }

  private:
    SoundDevice() = default;
    static void pull(void* self, unsigned char* stream, int bytes);

    unsigned device_ = 0;  // SDL_AudioDeviceID
    int rate_ = 0;
};

}  // namespace talvorinda::player
