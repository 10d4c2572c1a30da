#include "engine/audio/mp3_stream.h"

#include <mpg123.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace eng {

namespace {

// How far the decoder looks for the next frame past bytes that are not one: a damaged stretch of
// a few seconds of narration (the decoder's own default gives up after 1 KiB, stopping the sound
// there), yet a bound on what a file of noise costs the drawing thread.
constexpr long kResyncLimitBytes = 64 * 1024;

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
// when the file has none (the decoder's estimate from the file's size and its first frame is no
// length: a variable bit rate file that starts quietly has small first frames).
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
    mpg123_param(decoder, MPG123_RESYNC_LIMIT, kResyncLimitBytes, 0);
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

// Whether the bytes at `offset` of `file` begin an MPEG frame's header: what a file cut off inside
// a frame leaves after its last whole one (a tag at the end, ID3v1's "TAG" or APE's, does not).
bool frameHeaderAt(const std::string& file, long long offset) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return false;
    unsigned char sync[2] = {};
    std::size_t got = std::fseek(f, static_cast<long>(offset), SEEK_SET) == 0
                          ? std::fread(sync, 1, sizeof sync, f)
                          : 0;
    std::fclose(f);
    return got >= 1 && sync[0] == 0xff && (got == 1 || (sync[1] & 0xe0) == 0xe0);
}

}  // namespace

std::unique_ptr<Mp3Stream> Mp3Stream::open(const std::string& file, std::string& problem) {
    long rate = 0;
    int channels = 0;
    DecoderHandle decoder = openDecoder(file, rate, channels, problem);
    if (!decoder) return nullptr;
    std::unique_ptr<Mp3Stream> stream(new Mp3Stream(decoder.release(), file));
    stream->rate_ = static_cast<int>(rate);
    stream->channels_ = channels;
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

Mp3Stream::Mp3Stream(mpg123_handle_struct* decoder, std::string file)
    : decoder_(decoder), file_(std::move(file)) {}

Mp3Stream::~Mp3Stream() { DecoderCloser{}(decoder_); }

bool Mp3Stream::startDecoding(std::optional<long long> headerFrames, std::string& problem) {
    declaredFrames_ = headerFrames.value_or(-1);
    // A file whose header parses but holds no decodable frame is as good as no MP3 at all.
    while (pending_.empty() && !sourceDone_) decodeFrame();
    if (pending_.empty()) {
        problem = fault_.value_or("no audio frames");
        return false;
    }
    return true;
}

void Mp3Stream::take(const short* samples, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) pending_.push_back(samples[i] / 32768.0f);
}

void Mp3Stream::formatChanged() {
    long rate = 0;
    int channels = 0, encoding = 0;
    foreign_ = mpg123_getformat(decoder_, &rate, &channels, &encoding) != MPG123_OK ||
               rate != rate_ || channels != channels_;
}

void Mp3Stream::decodeFrame() {
    off_t number = 0;
    unsigned char* audio = nullptr;
    std::size_t bytes = 0;
    const int code = mpg123_decode_frame(decoder_, &number, &audio, &bytes);
    if (code == MPG123_NEW_FORMAT) {
        formatChanged();
    } else if (code == MPG123_OK) {
        // Where this frame lies in the file: a gap after the previous one was skipped over.
        mpg123_frameinfo info{};
        const long long at = mpg123_framepos(decoder_);
        const bool placed = mpg123_info(decoder_, &info) == MPG123_OK && at >= 0;
        if (placed) {
            if (frameEnd_ >= 0 && at > frameEnd_) skippedBytes_ += at - frameEnd_;
            frameEnd_ = at + info.framesize;
        }
        if (foreign_) {
            // Past damage the decoder may take bytes that only look like a header for a frame,
            // often of another format: noise, not the file's sound.
            if (placed) skippedBytes_ += info.framesize;
        } else {
            ++playedFrames_;
            take(reinterpret_cast<const short*>(audio), bytes / sizeof(short));
        }
    } else if (code == MPG123_DONE) {
        sourceDone_ = true;
        judgeEnding();
    } else {
        fault_ = "decoding failed: " + decoderError(decoder_, code);
        sourceDone_ = true;
    }
}

// At the end of the file: was it all there? The Info frame's count is exact; without one, only a
// file that ends inside a frame is known to be cut.
void Mp3Stream::judgeEnding() {
    const bool cutInsideFrame = frameEnd_ >= 0 && frameHeaderAt(file_, frameEnd_);
    const bool shortOfDeclared = declaredFrames_ > 0 && playedFrames_ < declaredFrames_;
    char reason[128];
    if (cutInsideFrame || (shortOfDeclared && skippedBytes_ == 0)) {
        if (declaredFrames_ > 0)
            std::snprintf(reason, sizeof reason, "truncated: played %lld of %lld frames",
                          playedFrames_, declaredFrames_);
        else
            std::snprintf(reason, sizeof reason,
                          "truncated: the file ends inside frame %lld, after %lld bytes",
                          playedFrames_ + 1, frameEnd_);
        fault_ = reason;
    } else if (skippedBytes_ > 0) {
        std::snprintf(reason, sizeof reason,
                      "damaged: skipped %lld bytes that are not the file's audio, played %lld "
                      "frames",
                      skippedBytes_, playedFrames_);
        fault_ = reason;
    }
}

std::size_t Mp3Stream::read(float* out, std::size_t frames) {
    const auto ch = static_cast<std::size_t>(channels_);
    std::size_t written = 0;
    while (written < frames) {
        if (pendingAt_ == pending_.size()) {
            pending_.clear();
            pendingAt_ = 0;
            if (sourceDone_) break;
            decodeFrame();
            continue;
        }
        const std::size_t n = std::min(frames - written, (pending_.size() - pendingAt_) / ch);
        std::copy_n(pending_.begin() + static_cast<std::ptrdiff_t>(pendingAt_), n * ch,
                    out + written * ch);
        pendingAt_ += n * ch;
        written += n;
    }
    if (written < frames) ended_ = true;
    return written;
}

}  // namespace eng
