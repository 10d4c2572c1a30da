#include "hosts/desktop/video/mp4_writer.h"

#include <algorithm>
#include <filesystem>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace talvorinda::video {

namespace {

// A fixed thread count: x264's output depends on it, so "as many as there are cores" would make
// the file differ between machines. Four keep two cores busy without being slower on one.
constexpr int kVideoThreads = 4;
constexpr int kSoundBitRate = 160000;

std::string ffmpegError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

}  // namespace

struct Mp4Writer::State {
    Mp4Settings settings;
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* sound = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* soundStream = nullptr;
    SwsContext* toYuv = nullptr;
    SwrContext* toPlanar = nullptr;
    AVFrame* picture = nullptr;
    AVFrame* soundFrame = nullptr;
    AVPacket* packet = nullptr;
    std::int64_t pictures = 0;
    std::int64_t samples = 0;           // sent to the encoder, padding included
    std::int64_t soundEnd = 0;          // given by the caller
    std::vector<std::int16_t> pending;  // interleaved, less than one encoder frame
    std::string encoderName;
    bool headerWritten = false;

    ~State() {
        if (format && format->pb) avio_closep(&format->pb);
        avformat_free_context(format);
        avcodec_free_context(&video);
        avcodec_free_context(&sound);
        sws_freeContext(toYuv);
        swr_free(&toPlanar);
        av_frame_free(&picture);
        av_frame_free(&soundFrame);
        av_packet_free(&packet);
    }

    // Sends one frame (or, with null, the end) and writes every packet the encoder gives back.
    bool encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame, std::string& error) {
        int rc = avcodec_send_frame(codec, frame);
        if (rc < 0) {
            error = std::string("encoding failed: ") + ffmpegError(rc);
            return false;
        }
        while ((rc = avcodec_receive_packet(codec, packet)) >= 0) {
            // The last sound packet is padded to a whole encoder frame; its length says where the
            // sound really ends, so the file's sound ends with its pictures.
            if (codec == sound && packet->pts + packet->duration > soundEnd)
                packet->duration = std::max<std::int64_t>(0, soundEnd - packet->pts);
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            rc = av_interleaved_write_frame(format, packet);
            if (rc < 0) {
                error = std::string("writing the file failed: ") + ffmpegError(rc);
                return false;
            }
        }
        if (rc != AVERROR(EAGAIN) && rc != AVERROR_EOF) {
            error = std::string("encoding failed: ") + ffmpegError(rc);
            return false;
        }
        return true;
    }

    bool sendSound(const std::int16_t* interleaved, int frames, std::string& error) {
        int rc = av_frame_make_writable(soundFrame);
        if (rc < 0) {
            error = "no memory for sound: " + ffmpegError(rc);
            return false;
        }
        soundFrame->nb_samples = frames;
        const std::uint8_t* in[] = {reinterpret_cast<const std::uint8_t*>(interleaved)};
        rc = swr_convert(toPlanar, soundFrame->data, frames, in, frames);
        if (rc != frames) {
            error = "converting the sound failed";
            return false;
        }
        soundFrame->pts = samples;
        samples += frames;
        return encode(sound, soundStream, soundFrame, error);
    }
};

Mp4Writer::Mp4Writer(std::unique_ptr<State> state) : state_(std::move(state)) {}
Mp4Writer::~Mp4Writer() = default;

const std::string& Mp4Writer::videoEncoder() const { return state_->encoderName; }

std::unique_ptr<Mp4Writer> Mp4Writer::open(const std::string& path, const Mp4Settings& settings,
                                           std::string& error) {
    // FFmpeg's own chatter (encoder statistics) would bury the runner's lines; errors still show.
    av_log_set_level(AV_LOG_ERROR);
    auto s = std::make_unique<State>();
    s->settings = settings;
    if (settings.width <= 0 || settings.height <= 0 || settings.width % 2 || settings.height % 2) {
        error = "the video size must be even in both directions";
        return nullptr;
    }
    int rc = avformat_alloc_output_context2(&s->format, nullptr, "mp4", nullptr);
    if (rc < 0 || !s->format) {
        error = "no MP4 muxer in this FFmpeg";
        return nullptr;
    }
    // No encoder versions or dates in the file: the same book gives the same bytes.
    s->format->flags |= AVFMT_FLAG_BITEXACT;

    // Video: x264 when FFmpeg has it (Debian's does), otherwise whatever H.264 encoder it has.
    const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
    if (!h264) h264 = avcodec_find_encoder(AV_CODEC_ID_H264);
    if (!h264) {
        error = "this FFmpeg has no H.264 encoder";
        return nullptr;
    }
    s->encoderName = h264->name;
    s->video = avcodec_alloc_context3(h264);
    AVCodecContext* v = s->video;
    v->width = settings.width;
    v->height = settings.height;
    v->time_base = {1, settings.fps};
    v->framerate = {settings.fps, 1};
    v->pix_fmt = AV_PIX_FMT_YUV420P;
    v->gop_size = 2 * settings.fps;  // a key frame every 2 s, so players can seek
    v->thread_count = kVideoThreads;
    v->flags |= AV_CODEC_FLAG_BITEXACT;
    // swscale's default matrix is BT.601, limited range: say so, so players convert back the same
    // way.
    v->colorspace = AVCOL_SPC_SMPTE170M;
    v->color_primaries = AVCOL_PRI_SMPTE170M;
    v->color_trc = AVCOL_TRC_SMPTE170M;
    v->color_range = AVCOL_RANGE_MPEG;
    if (s->format->oformat->flags & AVFMT_GLOBALHEADER) v->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* videoOptions = nullptr;
    if (s->encoderName == "libx264") {
        // Flat cut-out pictures: the animation tuning keeps their edges; "fast" keeps recording
        // within a few times the video's length.
        av_dict_set(&videoOptions, "preset", "fast", 0);
        av_dict_set(&videoOptions, "tune", "animation", 0);
        av_dict_set(&videoOptions, "crf", "20", 0);
    }
    rc = avcodec_open2(v, h264, &videoOptions);
    av_dict_free(&videoOptions);
    if (rc < 0) {
        error = "the H.264 encoder refuses " + std::to_string(settings.width) + "x" +
                std::to_string(settings.height) + " at " + std::to_string(settings.fps) +
                " fps: " + ffmpegError(rc);
        return nullptr;
    }

    const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!aac) {
        error = "this FFmpeg has no AAC encoder";
        return nullptr;
    }
    s->sound = avcodec_alloc_context3(aac);
    AVCodecContext* a = s->sound;
    a->sample_fmt = AV_SAMPLE_FMT_FLTP;
    a->sample_rate = settings.sampleRate;
    av_channel_layout_default(&a->ch_layout, 2);
    a->bit_rate = kSoundBitRate;
    a->time_base = {1, settings.sampleRate};
    a->flags |= AV_CODEC_FLAG_BITEXACT;
    if (s->format->oformat->flags & AVFMT_GLOBALHEADER) a->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    rc = avcodec_open2(a, aac, nullptr);
    if (rc < 0) {
        error = "the AAC encoder refuses " + std::to_string(settings.sampleRate) +
                " Hz stereo: " + ffmpegError(rc);
        return nullptr;
    }

    s->videoStream = avformat_new_stream(s->format, nullptr);
    s->soundStream = avformat_new_stream(s->format, nullptr);
    if (!s->videoStream || !s->soundStream ||
        avcodec_parameters_from_context(s->videoStream->codecpar, v) < 0 ||
        avcodec_parameters_from_context(s->soundStream->codecpar, a) < 0) {
        error = "cannot make the file's streams";
        return nullptr;
    }
    s->videoStream->time_base = v->time_base;
    s->videoStream->avg_frame_rate = v->framerate;
    s->soundStream->time_base = a->time_base;

    s->toYuv = sws_getContext(v->width, v->height, AV_PIX_FMT_RGBA, v->width, v->height,
                              AV_PIX_FMT_YUV420P, SWS_BILINEAR | SWS_ACCURATE_RND | SWS_BITEXACT,
                              nullptr, nullptr, nullptr);
    AVChannelLayout stereo;
    av_channel_layout_default(&stereo, 2);
    rc = swr_alloc_set_opts2(&s->toPlanar, &stereo, AV_SAMPLE_FMT_FLTP, settings.sampleRate,
                             &stereo, AV_SAMPLE_FMT_S16, settings.sampleRate, 0, nullptr);
    if (!s->toYuv || rc < 0 || swr_init(s->toPlanar) < 0) {
        error = "cannot set up the picture or sound conversion";
        return nullptr;
    }
    s->picture = av_frame_alloc();
    s->soundFrame = av_frame_alloc();
    s->packet = av_packet_alloc();
    if (!s->picture || !s->soundFrame || !s->packet) {
        error = "no memory for the encoders";
        return nullptr;
    }
    s->picture->format = v->pix_fmt;
    s->picture->width = v->width;
    s->picture->height = v->height;
    s->soundFrame->format = a->sample_fmt;
    s->soundFrame->sample_rate = a->sample_rate;
    av_channel_layout_copy(&s->soundFrame->ch_layout, &a->ch_layout);
    s->soundFrame->nb_samples = a->frame_size;
    if (av_frame_get_buffer(s->picture, 0) < 0 || av_frame_get_buffer(s->soundFrame, 0) < 0) {
        error = "no memory for the encoders";
        return nullptr;
    }

    // The file protocol alone, also for the second pass that moves the index to the front.
    std::string url = "file:" + std::filesystem::absolute(path).string();
    AVDictionary* ioOptions = nullptr;
    av_dict_set(&ioOptions, "protocol_whitelist", "file", 0);
    s->format->protocol_whitelist = av_strdup("file");
    s->format->url = av_strdup(url.c_str());
    rc = avio_open2(&s->format->pb, url.c_str(), AVIO_FLAG_WRITE, nullptr, &ioOptions);
    av_dict_free(&ioOptions);
    if (rc < 0) {
        error = "cannot write '" + path + "': " + ffmpegError(rc);
        return nullptr;
    }
    // The index first, so a store or a browser can play the video while it loads.
    AVDictionary* muxOptions = nullptr;
    av_dict_set(&muxOptions, "movflags", "+faststart", 0);
    rc = avformat_write_header(s->format, &muxOptions);
    av_dict_free(&muxOptions);
    if (rc < 0) {
        error = "cannot start the MP4 file: " + ffmpegError(rc);
        return nullptr;
    }
    s->headerWritten = true;
    return std::unique_ptr<Mp4Writer>(new Mp4Writer(std::move(s)));
}

bool Mp4Writer::addPicture(const std::uint8_t* rgba, std::string& error) {
    State& s = *state_;
    int rc = av_frame_make_writable(s.picture);
    if (rc < 0) {
        error = "no memory for a picture: " + ffmpegError(rc);
        return false;
    }
    const std::uint8_t* planes[] = {rgba};
    const int strides[] = {s.settings.width * 4};
    sws_scale(s.toYuv, planes, strides, 0, s.settings.height, s.picture->data, s.picture->linesize);
    s.picture->pts = s.pictures++;
    return s.encode(s.video, s.videoStream, s.picture, error);
}

bool Mp4Writer::addSound(const std::int16_t* stereo, int frames, std::string& error) {
    State& s = *state_;
    if (frames <= 0) return true;
    s.soundEnd += frames;
    s.pending.insert(s.pending.end(), stereo, stereo + static_cast<std::size_t>(frames) * 2);
    const std::size_t block = static_cast<std::size_t>(s.sound->frame_size) * 2;
    std::size_t used = 0;
    while (s.pending.size() - used >= block) {
        if (!s.sendSound(s.pending.data() + used, s.sound->frame_size, error)) return false;
        used += block;
    }
    s.pending.erase(s.pending.begin(), s.pending.begin() + static_cast<std::ptrdiff_t>(used));
    return true;
}

bool Mp4Writer::finish(std::string& error) {
    State& s = *state_;
    if (!s.pending.empty()) {
        int frames = static_cast<int>(s.pending.size() / 2);
        // An encoder that takes only whole frames gets the last one padded with silence; the
        // file's sound still ends where the pictures end, as its length says.
        if (!(s.sound->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) &&
            !(s.sound->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME)) {
            s.pending.resize(static_cast<std::size_t>(s.sound->frame_size) * 2, 0);
            frames = s.sound->frame_size;
        }
        if (!s.sendSound(s.pending.data(), frames, error)) return false;
        s.pending.clear();
    }
    if (!s.encode(s.video, s.videoStream, nullptr, error) ||
        !s.encode(s.sound, s.soundStream, nullptr, error))
        return false;
    int rc = av_write_trailer(s.format);
    if (rc < 0) {
        error = "cannot finish the MP4 file: " + ffmpegError(rc);
        return false;
    }
    rc = avio_closep(&s.format->pb);
    if (rc < 0) {
        error = "cannot close the MP4 file: " + ffmpegError(rc);
        return false;
    }
    return true;
}

}  // namespace talvorinda::video
