#include "engine/audio/mp3_stream.h"

#include <mpg123.h>

#include <cmath>
#include <cstdio>
#include <mutex>

namespace eng {

namespace {

// A stream that stops this far short of its declared length was cut off, not just imprecisely
// labelled (lengths estimated from a header are off by a few frames at most).
constexpr double kTruncatedBelow = 0.9;
constexpr std::size_t kChunkSamples = 4608;  // four MPEG-1 layer III frames of stereo

std::string decoderError(mpg123_handle* decoder, int code) {
    return code == MPG123_ERR ? mpg123_strerror(decoder) : mpg123_plain_strerror(code);
}

// A decoder that writes 16-bit samples at whatever rate and channel count the file has, quietly:
// we report problems ourselves, once, naming the file.
mpg123_handle* newDecoder() {
    static std::once_flag initialised;
    std::call_once(initialised, [] { mpg123_init(); });
    int error = MPG123_OK;
    mpg123_handle* decoder = mpg123_new(nullptr, &error);
    if (!decoder) return nullptr;
    mpg123_param(decoder, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    mpg123_format_none(decoder);
    const long* rates = nullptr;
    std::size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (std::size_t i = 0; i < rateCount; ++i)
        mpg123_format(decoder, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    return decoder;
}

struct DecoderCloser {
    void operator()(mpg123_handle* decoder) const {
        mpg123_close(decoder);
        mpg123_delete(decoder);
    }
};
using DecoderHandle = std::unique_ptr<mpg123_handle, DecoderCloser>;

// Opens `file` and reads its first header; on failure says why in `problem`.
DecoderHandle openDecoder(const std::string& file, long& rate, int& channels, std::string& problem) {
    DecoderHandle decoder(newDecoder());
    if (!decoder) {
        problem = "no decoder available";
        return nullptr;
    }
    int code = mpg123_open(decoder.get(), file.c_str());
    if (code != MPG123_OK) {
        problem = "cannot open: " + decoderError(decoder.get(), code);
        return nullptr;
    }
    int encoding = 0;
    code = mpg123_getformat(decoder.get(), &rate, &channels, &encoding);
    if (code != MPG123_OK || rate <= 0 || channels < 1 || channels > 2) {
        problem = "no MPEG audio found (" + decoderError(decoder.get(), code) + ")";
        return nullptr;
    }
    return decoder;
}

}  // namespace

std::unique_ptr<Mp3Stream> Mp3Stream::open(const std::string& file, std::string& problem) {
    long rate = 0;
    int channels = 0;
    DecoderHandle decoder = openDecoder(file, rate, channels, problem);
    if (!decoder) return nullptr;
    std::unique_ptr<Mp3Stream> stream(new Mp3Stream(decoder.release()));
    stream->setSourceFormat(rate, channels);
    if (!stream->startDecoding(problem)) return nullptr;
    return stream;
}

std::optional<double> Mp3Stream::scanDuration(const std::string& file) {
    long rate = 0;
    int channels = 0;
    std::string problem;
    DecoderHandle decoder = openDecoder(file, rate, channels, problem);
    if (!decoder || mpg123_scan(decoder.get()) != MPG123_OK) return std::nullopt;
    off_t frames = mpg123_length(decoder.get());
    if (frames <= 0) return std::nullopt;
    return static_cast<double>(frames) / static_cast<double>(rate);
}

Mp3Stream::Mp3Stream(mpg123_handle_struct* decoder) : decoder_(decoder) {}

Mp3Stream::~Mp3Stream() { DecoderCloser{}(decoder_); }

void Mp3Stream::setSourceFormat(long rate, int channels) {
    sourceRate_ = rate;
    sourceChannels_ = channels;
    step_ = static_cast<double>(rate) / kOutputRate;
}

bool Mp3Stream::startDecoding(std::string& problem) {
    // Before any decoding, the length comes from the header (an info frame or the file size).
    off_t declared = mpg123_length(decoder_);
    declaredFrames_ = declared > 0 ? static_cast<long long>(declared) : -1;
    // A file whose header parses but holds no decodable frame is as good as no MP3 at all.
    decodeChunk();
    if (source_.empty()) {
        problem = fault_.value_or("no audio frames");
        return false;
    }
    return true;
}

void Mp3Stream::decodeChunk() {
    short samples[kChunkSamples];
    while (!sourceDone_) {
        std::size_t bytes = 0;
        int code = mpg123_read(decoder_, samples, sizeof samples, &bytes);
        std::size_t frames = bytes / sizeof(short) / static_cast<std::size_t>(sourceChannels_);
        for (std::size_t i = 0; i < frames; ++i) {
            float left = samples[i * sourceChannels_] / 32768.0f;
            float right = sourceChannels_ == 2 ? samples[i * 2 + 1] / 32768.0f : left;
            source_.push_back(left);
            source_.push_back(right);
        }
        decodedFrames_ += static_cast<long long>(frames);
        if (code == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0, encoding = 0;
            if (mpg123_getformat(decoder_, &rate, &channels, &encoding) == MPG123_OK && rate > 0 &&
                (channels == 1 || channels == 2)) {
                setSourceFormat(rate, channels);
            } else {
                fault_ = "unusable format change";
                sourceDone_ = true;
            }
        } else if (code == MPG123_DONE) {
            sourceDone_ = true;
            if (declaredFrames_ > 0 && decodedFrames_ < declaredFrames_ * kTruncatedBelow) {
                char reason[96];
                std::snprintf(reason, sizeof reason, "truncated: %.2f s of %.2f s decoded",
                              static_cast<double>(decodedFrames_) / sourceRate_,
                              static_cast<double>(declaredFrames_) / sourceRate_);
                fault_ = reason;
            }
        } else if (code != MPG123_OK) {
            fault_ = "decoding failed: " + decoderError(decoder_, code);
            sourceDone_ = true;
        }
        if (frames > 0) return;
    }
}

std::size_t Mp3Stream::mixInto(float* out, std::size_t frames) {
    std::size_t produced = 0;
    while (produced < frames) {
        auto index = static_cast<std::size_t>(position_);
        std::size_t available = source_.size() / 2;
        // Interpolating needs the frame after `index` too, unless the source is finished.
        if (index + 1 >= available && !sourceDone_) {
            std::size_t consumed = index < available ? index : available;
            source_.erase(source_.begin(), source_.begin() + static_cast<std::ptrdiff_t>(consumed * 2));
            position_ -= static_cast<double>(consumed);
            decodeChunk();
            continue;
        }
        if (index >= available) break;
        std::size_t next = index + 1 < available ? index + 1 : index;
        auto weight = static_cast<float>(position_ - static_cast<double>(index));
        for (int c = 0; c < 2; ++c) {
            float a = source_[index * 2 + c];
            float b = source_[next * 2 + c];
            out[produced * 2 + c] += a + (b - a) * weight;
        }
        ++produced;
        position_ += step_;
    }
    if (produced < frames) ended_ = true;
    return produced;
}

}  // namespace eng
