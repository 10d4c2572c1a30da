// Where the mixer's frames go. The silent backend pulls them itself as simulated time passes and
// throws them away, so headless runs and tests hear nothing yet see sounds start and end on time.
// The device backend opens an SDL audio device whose callback pulls them on SDL's thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <SDL_audio.h>

namespace eng {

class Mixer;

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    // Simulated time has moved on by `seconds`; only a backend that drives itself from it acts.
    virtual void advance(double seconds) = 0;
    // While paused no frames are pulled, so every sound holds its place.
    virtual void setPaused(bool paused) = 0;
};

class SilentBackend : public AudioBackend {
public:
    explicit SilentBackend(Mixer& mixer) : mixer_(mixer) {}
    void advance(double seconds) override;
    void setPaused(bool paused) override { paused_ = paused; }

private:
    Mixer& mixer_;
    bool paused_ = false;
    double owedFrames_ = 0;  // the fraction of a frame carried between calls
    std::vector<float> scratch_;
};

class DeviceBackend : public AudioBackend {
public:
    // Nothing when no device can be opened; `problem` then says why.
    static std::unique_ptr<DeviceBackend> open(Mixer& mixer, std::string& problem);
    ~DeviceBackend() override;
    DeviceBackend(const DeviceBackend&) = delete;
    DeviceBackend& operator=(const DeviceBackend&) = delete;

    void advance(double) override {}
    void setPaused(bool paused) override;

private:
    DeviceBackend(Mixer& mixer) : mixer_(mixer) {}
    static void fill(void* self, Uint8* stream, int bytes);

    Mixer& mixer_;
    SDL_AudioDeviceID device_ = 0;
};

}  // namespace eng
