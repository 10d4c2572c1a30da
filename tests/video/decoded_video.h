// An MP4 file decoded back with FFmpeg's libraries, as a player would: its streams, its length,
// every picture (as a hash, and as RGB for the frames asked for) and every sample.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

struct DecodedVideo {
    std::string error;  // empty when the file decoded
    std::string videoCodec, soundCodec, pixelFormat;
    int width = 0, height = 0;
    double fps = 0;
    double duration = 0;                     // the container's, seconds
    std::vector<std::uint64_t> frameHashes;  // every picture in display order
    std::vector<std::vector<std::uint8_t>>
        pictures;  // RGB24 of the frames asked for, in their order
    int sampleRate = 0, channels = 0;
    std::vector<float> samples;  // interleaved
};

DecodedVideo decodeVideo(const std::string& path, const std::set<int>& keepFrames = {});

// A sound file as FFmpeg decodes it (a narration), interleaved float samples; empty when it cannot.
struct DecodedSound {
    int sampleRate = 0, channels = 0;
    std::vector<float> samples;
    double seconds() const {
        return channels ? samples.size() / double(channels) / sampleRate : -1;
    }
};
DecodedSound decodeSound(const std::string& path);
