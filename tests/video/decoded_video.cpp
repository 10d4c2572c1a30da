/*
 * Decodes a media file with the FFmpeg libraries into plain values a test can compare: stream
 * properties, a hash of each picture, chosen pictures as RGB and the sound as interleaved floats.
 * Both entry points run the same routine, with pictures or without. It opens the file and its
 * decoders, feeds packets one by one, collects the frames after each, then flushes what the
 * decoders still hold. Failures come back as text in the result's error field.
 */
#include "decoded_video.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace {

// Owns its codec context. One that was never opened keeps a null context, which the destructor
// accepts and the final flush uses to skip it.
struct Decoder {
    AVCodecContext* codec = nullptr;
    int stream = -1;
    ~Decoder() { avcodec_free_context(&codec); }
    bool open(AVFormatContext* format, AVMediaType type) {
        stream = av_find_best_stream(format, type, -1, -1, nullptr, 0);
        if (stream < 0) return false;
        const AVCodec* c = avcodec_find_decoder(format->streams[stream]->codecpar->codec_id);
        codec = avcodec_alloc_context3(c);
        // Has to be set before avcodec_open2, which fixes the threading for the life of the
        // context.
        codec->thread_count = 1;
        return avcodec_parameters_to_context(codec, format->streams[stream]->codecpar) >= 0 &&
               avcodec_open2(codec, c, nullptr) >= 0;
    }
};

// FNV-1a, with the running hash passed in so that calls chain: hashing two rows in turn equals
// hashing their bytes joined. The multiplication wraps modulo 2^64.
std::uint64_t fnv(const std::uint8_t* data, std::size_t size, std::uint64_t h) {
    for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 1099511628211ull;
    return h;
}

// Both streams of a video, or the sound alone of a sound file.
DecodedVideo decode(const std::string& path, bool withPictures, const std::set<int>& keepFrames) {
    av_log_set_level(AV_LOG_ERROR);  // not the demuxer's notes on MP3 lengths
    DecodedVideo out;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(format, nullptr) < 0) {
        out.error = "cannot open " + path;
        // The pointer is null if opening itself failed, which this call accepts.
        avformat_close_input(&format);
        return out;
    }
    // FFmpeg counts the duration in microseconds, so 2,500,000 becomes 2.5 s.
    out.duration = format->duration / static_cast<double>(AV_TIME_BASE);
    Decoder video, sound;
    if ((withPictures && !video.open(format, AVMEDIA_TYPE_VIDEO)) ||
        !sound.open(format, AVMEDIA_TYPE_AUDIO)) {
        out.error = "the file lacks a video or a sound stream";
        avformat_close_input(&format);
        return out;
    }
    out.soundCodec = sound.codec->codec->name;
    if (withPictures) {
        out.videoCodec = video.codec->codec->name;
        const char* pixels = av_get_pix_fmt_name(video.codec->pix_fmt);
        out.pixelFormat = pixels ? pixels : "?";
        out.width = video.codec->width;
        out.height = video.codec->height;
        out.fps = av_q2d(format->streams[video.stream]->avg_frame_rate);
    }
    out.sampleRate = sound.codec->sample_rate;
    out.channels = sound.codec->ch_layout.nb_channels;

    SwsContext* toRgb = nullptr;
    SwrContext* toFloat = nullptr;
    AVChannelLayout layout;
    av_channel_layout_copy(&layout, &sound.codec->ch_layout);
    // Layout and rate are the same on both sides, so only the sample format changes and each frame
    // yields as many samples as went in.
    swr_alloc_set_opts2(&toFloat, &layout, AV_SAMPLE_FMT_FLT, out.sampleRate, &layout,
                        sound.codec->sample_fmt, out.sampleRate, 0, nullptr);
    swr_init(toFloat);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int pictureIndex = 0;
    // Takes every frame the decoder has ready; a negative result means it wants more input or has
    // ended.
    auto drain = [&](Decoder& d) {
        while (avcodec_receive_frame(d.codec, frame) >= 0) {
            if (&d == &video) {
                // Built from the first picture and reused, so all pictures must share its size and
                // format.
                if (!toRgb)
                    toRgb = sws_getContext(
                        frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                        frame->width, frame->height, AV_PIX_FMT_RGB24,
                        SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
                std::uint64_t h = 14695981039346656037ull;
                // Planes 1 and 2 are read at half size, rounded up (101 pixels give 51 bytes),
                // which fits 8-bit 4:2:0 pictures. Going row by row leaves the padding in linesize
                // out of the hash.
                for (int plane = 0; plane < 3; ++plane) {
                    const int rows = plane == 0 ? frame->height : (frame->height + 1) / 2;
                    const int bytes = plane == 0 ? frame->width : (frame->width + 1) / 2;
                    for (int y = 0; y < rows; ++y)
                        h = fnv(frame->data[plane] + y * frame->linesize[plane], bytes, h);
                }
                out.frameHashes.push_back(h);
                // Indices count decoded pictures from 0, so kept pictures are stored in ascending
                // order, and an index past the end adds none.
                if (keepFrames.count(pictureIndex)) {
                    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(frame->width) *
                                                  frame->height * 3);
                    std::uint8_t* planes[] = {rgb.data()};
                    int strides[] = {frame->width * 3};
                    sws_scale(toRgb, frame->data, frame->linesize, 0, frame->height, planes,
                              strides);
                    out.pictures.push_back(std::move(rgb));
                }
                ++pictureIndex;
            } else {
                std::vector<float> chunk(static_cast<std::size_t>(frame->nb_samples) *
                                         out.channels);
                std::uint8_t* planes[] = {reinterpret_cast<std::uint8_t*>(chunk.data())};
                int got = swr_convert(toFloat, planes, frame->nb_samples,
                                      const_cast<const std::uint8_t**>(frame->extended_data),
                                      frame->nb_samples);
                // The count is per channel: 1024 stereo samples are 2048 floats.
                if (got > 0)
                    out.samples.insert(out.samples.end(), chunk.begin(),
                                       chunk.begin() + got * out.channels);
            }
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        // Packets of other streams get no decoder and are only released.
        Decoder* d = withPictures && packet->stream_index == video.stream ? &video
                     : packet->stream_index == sound.stream               ? &sound
                                                                          : nullptr;
        if (d && avcodec_send_packet(d->codec, packet) >= 0) drain(*d);
        av_packet_unref(packet);
    }
    for (Decoder* d : {&video, &sound}) {
        if (!d->codec) continue;
        // A null packet starts the flush; without it, pictures held back for reordering would be
        // missing from the end.
        avcodec_send_packet(d->codec, nullptr);
        drain(*d);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    sws_freeContext(toRgb);
    swr_free(&toFloat);
    av_channel_layout_uninit(&layout);
    avformat_close_input(&format);
    return out;
}

}  // namespace

DecodedVideo decodeVideo(const std::string& path, const std::set<int>& keepFrames) {
    return decode(path, true, keepFrames);
}

// On failure the result is a default DecodedSound, without the error text.
DecodedSound decodeSound(const std::string& path) {
    DecodedVideo decoded = decode(path, false, {});
    DecodedSound sound;
    if (!decoded.error.empty()) return sound;
    sound.sampleRate = decoded.sampleRate;
    sound.channels = decoded.channels;
    sound.samples = std::move(decoded.samples);
    return sound;
}
