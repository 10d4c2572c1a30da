#include "engine/audio/mp3_stream.h"

#include <mpg123.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace eng {

namespace {

// A stream that stops this far short of its declared length was cut off, not just imprecisely
// labelled (lengths estimated from a header are off by a few frames at most).
constexpr double kTruncatedBelow = 0.9;
constexpr std::size_t kChunkSamples = 4608;  // four MPEG-1 layer III frames of stereo

// What went wrong, in words for a person reading the log: the decoder's own texts for the common
// cases ("I am done with this track.", "Read Error") do not say what is wrong with the file.
std::string decoderError(mpg123_handle* decoder, int code) {
    if (code == MPG123_ERR) code = mpg123_errcode(decoder);
    switch (code) {
        case MPG123_DONE:
        case MPG123_NEED_MORE:
            return "the file ends before any audio frame";
        case MPG123_ERR_READER:
        case MPG123_BAD_FILE:
            return "the file could not be read";
        case MPG123_OUT_OF_MEM:
            return "out of memory";
        case MPG123_BAD_RATE:
            return "unsupported sample rate";
        default:
            return std::string("undecodable data (") + mpg123_plain_strerror(code) + ")";
    }
}

// The frame count of the file's Info (or Xing) frame, the length an encoder declares, or nothing
// when the file has none: then only the decoder's estimate from the file size is there.
std::optional<long long> declaredFrameCount(const std::string& file) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return std::nullopt;
    unsigned char head[10 + 4 + 2 + 32 + 12] = {};
    std::size_t got = std::fread(head, 1, 10, f);
    long start = 0;
    if (got == 10 &&
        std::memcmp(head, "ID3", 3) == 0) {  // skip an ID3v2 tag (sizes are 7 bits a byte)
        start = 10 + ((head[6] & 0x7f) << 21 | (head[7] & 0x7f) << 14 | (head[8] & 0x7f) << 7 |
                      (head[9] & 0x7f));
        if (head[5] & 0x10) start += 10;
    }
    got = std::fseek(f, start, SEEK_SET) == 0 ? std::fread(head, 1, sizeof head, f) : 0;
    std::fclose(f);
    if (got < 4 || head[0] != 0xff || (head[1] & 0xe0) != 0xe0) return std::nullopt;
    const bool mpeg1 = ((head[1] >> 3) & 3) == 3;
    const bool mono = (head[3] >> 6) == 3;
    std::size_t at = 4 + ((head[1] & 1) ? 0 : 2) + (mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17));
    if (got < at + 12 ||
        (std::memcmp(head + at, "Info", 4) != 0 && std::memcmp(head + at, "Xing", 4) != 0))
        return std::nullopt;
    const auto word = [&](std::size_t i) {
        return static_cast<long long>(head[i]) << 24 | head[i + 1] << 16 | head[i + 2] << 8 |
               head[i + 3];
    };
    if (!(word(at + 4) & 1)) return std::nullopt;  // no frame count in this one
    const long long frames = word(at + 8);
    return frames > 0 ? std::optional<long long>(frames) : std::nullopt;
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
DecoderHandle openDecoder(const std::string& file, long& rate, int& channels,
                          std::string& problem) {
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
    if (!stream->startDecoding(declaredFrameCount(file), problem)) return nullptr;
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

bool Mp3Stream::startDecoding(std::optional<long long> headerFrames, std::string& problem) {
    // Before any decoding, the length comes from the Info frame, or else from the file's size.
    exactLength_ = headerFrames.has_value();
    const off_t estimated = mpg123_framelength(decoder_);
    declaredFrames_ = headerFrames.value_or(estimated > 0 ? static_cast<long long>(estimated) : -1);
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
            // The count of MPEG frames the decoder went through; the Info frame is not one of them.
            const off_t played = mpg123_tellframe(decoder_);
            const bool shortOf = exactLength_ ? played < declaredFrames_
                                              : played < declaredFrames_ * kTruncatedBelow;
            if (declaredFrames_ > 0 && played >= 0 && shortOf) {
                char reason[96];
                std::snprintf(reason, sizeof reason, "truncated: played %lld of %lld frames",
                              static_cast<long long>(played), declaredFrames_);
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
            source_.erase(source_.begin(),
                          source_.begin() + static_cast<std::ptrdiff_t>(consumed * 2));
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
