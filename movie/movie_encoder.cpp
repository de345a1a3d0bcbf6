// The movie writer (movie/movie_encoder.h) over libavformat's MP4 muxer, libavcodec's
// libx264 and AAC encoders, libswscale for the pictures and libswresample for the
// sound. Every packet goes through av_interleaved_write_frame, so the muxer orders
// sound and pictures itself; "+faststart" moves the index to the front at the trailer.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "movie/movie_encoder.h"

namespace {

constexpr const char* kVideoEncoder = "libx264";
constexpr const char* kSoundEncoder = "aac";
constexpr int64_t kSoundBitRate = 128000;

std::string av_reason(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

}  // namespace

struct MovieWriter {
    std::string path;                  // the target
    std::string temp;                  // what is written until finish_movie
    MovieSettings settings;
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* sound = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* soundStream = nullptr;
    SwsContext* scaler = nullptr;
    SwrContext* resampler = nullptr;
    AVFrame* picture = nullptr;
    AVFrame* soundFrame = nullptr;
    AVPacket* packet = nullptr;
    int64_t picturesSent = 0;
    int64_t soundSent = 0;             // sample frames handed to the sound encoder
    std::vector<float> pending;        // interleaved samples at the encoder's rate, not yet encoded
    std::vector<float> converted;      // swresample's output of one call
    int64_t soundTaken = 0;            // sample frames given to write_movie_sound
    bool headerWritten = false;
};

namespace {

bool fail(MovieWriter* m, std::string* problem, const std::string& what, int code) {
    *problem = "cannot write " + m->path + ": " + what + (code < 0 ? " (" + av_reason(code) + ")" : "");
    return false;
}

void free_writer(MovieWriter* m) {
    if (m->format && m->format->pb) avio_closep(&m->format->pb);
    avformat_free_context(m->format);
    avcodec_free_context(&m->video);
    avcodec_free_context(&m->sound);
    sws_freeContext(m->scaler);
    swr_free(&m->resampler);
    av_frame_free(&m->picture);
    av_frame_free(&m->soundFrame);
    av_packet_free(&m->packet);
    delete m;
}

// Sends one frame (null: the end) and writes every packet the encoder has ready.
bool drain(MovieWriter* m, AVCodecContext* codec, AVStream* stream, const AVFrame* frame, std::string* problem) {
    int rc = avcodec_send_frame(codec, frame);
    if (rc < 0) return fail(m, problem, "the encoder refused a frame", rc);
    for (;;) {
        rc = avcodec_receive_packet(codec, m->packet);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
        if (rc < 0) return fail(m, problem, "the encoder failed", rc);
        av_packet_rescale_ts(m->packet, codec->time_base, stream->time_base);
        m->packet->stream_index = stream->index;
        rc = av_interleaved_write_frame(m->format, m->packet);
        if (rc < 0) return fail(m, problem, "the file cannot be written", rc);
    }
}

bool open_video(MovieWriter* m, std::string* problem) {
    const AVCodec* codec = avcodec_find_encoder_by_name(kVideoEncoder);
    if (!codec) return fail(m, problem, std::string("FFmpeg has no ") + kVideoEncoder + " encoder", 0);
    m->videoStream = avformat_new_stream(m->format, nullptr);
    m->video = avcodec_alloc_context3(codec);
    if (!m->videoStream || !m->video) return fail(m, problem, "out of memory", AVERROR(ENOMEM));
    AVCodecContext* c = m->video;
    c->width = m->settings.width;
    c->height = m->settings.height;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->time_base = AVRational{1, m->settings.fps};
    c->framerate = AVRational{m->settings.fps, 1};
    c->gop_size = m->settings.fps * 2;
    // The pictures are converted with swscale's BT.601 matrix in the limited range.
    c->colorspace = AVCOL_SPC_SMPTE170M;
    c->color_range = AVCOL_RANGE_MPEG;
    if (m->format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    // A face on a still background: fast settings lose little, and a take of a few
    // hundred frames encodes in a few seconds on one core.
    av_dict_set(&options, "preset", "veryfast", 0);
    av_dict_set(&options, "crf", "20", 0);
    int rc = avcodec_open2(c, codec, &options);
    av_dict_free(&options);
    if (rc < 0) return fail(m, problem, "the H.264 encoder cannot be opened", rc);
    rc = avcodec_parameters_from_context(m->videoStream->codecpar, c);
    if (rc < 0) return fail(m, problem, "the video stream cannot be described", rc);
    m->videoStream->time_base = c->time_base;
    m->videoStream->avg_frame_rate = c->framerate;
    m->picture = av_frame_alloc();
    if (!m->picture) return fail(m, problem, "out of memory", AVERROR(ENOMEM));
    m->picture->format = c->pix_fmt;
    m->picture->width = c->width;
    m->picture->height = c->height;
    rc = av_frame_get_buffer(m->picture, 0);
    if (rc < 0) return fail(m, problem, "out of memory", rc);
    m->scaler = sws_getContext(c->width, c->height, AV_PIX_FMT_RGBA, c->width, c->height, AV_PIX_FMT_YUV420P,
                               SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!m->scaler) return fail(m, problem, "the picture converter cannot be made", 0);
    return true;
}

// AAC's sampling rates; a sound at another rate is resampled to 48 kHz.
int encoder_rate(int rate) {
    for (int r : {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000})
        if (r == rate) return rate;
    return 48000;
}

bool open_sound(MovieWriter* m, std::string* problem) {
    const AVCodec* codec = avcodec_find_encoder_by_name(kSoundEncoder);
    if (!codec) return fail(m, problem, "FFmpeg has no AAC encoder", 0);
    m->soundStream = avformat_new_stream(m->format, nullptr);
    m->sound = avcodec_alloc_context3(codec);
    if (!m->soundStream || !m->sound) return fail(m, problem, "out of memory", AVERROR(ENOMEM));
    AVCodecContext* c = m->sound;
    const int channels = m->settings.soundChannels == 2 ? 2 : 1;
    av_channel_layout_default(&c->ch_layout, channels);
    c->sample_rate = encoder_rate(m->settings.soundRate);
    c->sample_fmt = AV_SAMPLE_FMT_FLTP;
    c->bit_rate = kSoundBitRate;
    c->time_base = AVRational{1, c->sample_rate};
    if (m->format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int rc = avcodec_open2(c, codec, nullptr);
    if (rc < 0) return fail(m, problem, "the AAC encoder cannot be opened at " + std::to_string(c->sample_rate) + " Hz", rc);
    rc = avcodec_parameters_from_context(m->soundStream->codecpar, c);
    if (rc < 0) return fail(m, problem, "the sound stream cannot be described", rc);
    m->soundStream->time_base = c->time_base;
    // Interleaved floats in and out; only the rate may change.
    rc = swr_alloc_set_opts2(&m->resampler, &c->ch_layout, AV_SAMPLE_FMT_FLT, c->sample_rate, &c->ch_layout,
                             AV_SAMPLE_FMT_FLT, m->settings.soundRate, 0, nullptr);
    if (rc < 0 || (rc = swr_init(m->resampler)) < 0) return fail(m, problem, "the sound converter cannot be made", rc);
    m->soundFrame = av_frame_alloc();
    if (!m->soundFrame) return fail(m, problem, "out of memory", AVERROR(ENOMEM));
    m->soundFrame->format = AV_SAMPLE_FMT_FLTP;
    m->soundFrame->sample_rate = c->sample_rate;
    m->soundFrame->nb_samples = c->frame_size;
    rc = av_channel_layout_copy(&m->soundFrame->ch_layout, &c->ch_layout);
    if (rc >= 0) rc = av_frame_get_buffer(m->soundFrame, 0);
    if (rc < 0) return fail(m, problem, "out of memory", rc);
    return true;
}

// Encodes `frames` interleaved sample frames from `samples` as one encoder frame.
bool encode_sound_block(MovieWriter* m, const float* samples, int frames, std::string* problem) {
    int rc = av_frame_make_writable(m->soundFrame);
    if (rc < 0) return fail(m, problem, "out of memory", rc);
    const int channels = m->sound->ch_layout.nb_channels;
    for (int ch = 0; ch < channels; ++ch) {
        auto* plane = reinterpret_cast<float*>(m->soundFrame->data[ch]);
        for (int i = 0; i < frames; ++i) plane[i] = samples[i * channels + ch];
    }
    m->soundFrame->nb_samples = frames;
    m->soundFrame->pts = m->soundSent;
    m->soundSent += frames;
    return drain(m, m->sound, m->soundStream, m->soundFrame, problem);
}

// Passes `frames` input sample frames (null: the converter's tail) through swresample
// onto the pending samples.
bool convert_sound(MovieWriter* m, const float* samples, int64_t frames, std::string* problem) {
    const int channels = m->sound->ch_layout.nb_channels;
    constexpr int64_t kChunk = 1 << 15;
    int64_t done = 0;
    do {
        const int n = static_cast<int>(std::min(frames - done, kChunk));
        const int room = swr_get_out_samples(m->resampler, n);
        if (room < 0) return fail(m, problem, "the sound cannot be converted", room);
        m->converted.resize(static_cast<size_t>(room + 1) * static_cast<size_t>(channels));
        uint8_t* out[1] = {reinterpret_cast<uint8_t*>(m->converted.data())};
        const uint8_t* in[1] = {samples ? reinterpret_cast<const uint8_t*>(samples + done * channels) : nullptr};
        const int got = swr_convert(m->resampler, out, room + 1, samples ? in : nullptr, samples ? n : 0);
        if (got < 0) return fail(m, problem, "the sound cannot be converted", got);
        m->pending.insert(m->pending.end(), m->converted.begin(), m->converted.begin() + got * channels);
        done += n;
    } while (done < frames);
    return true;
}

// Encodes every whole encoder frame of the pending samples.
bool encode_pending(MovieWriter* m, std::string* problem) {
    const size_t channels = static_cast<size_t>(m->sound->ch_layout.nb_channels);
    const size_t block = static_cast<size_t>(m->sound->frame_size) * channels;
    size_t used = 0;
    while (m->pending.size() - used >= block) {
        if (!encode_sound_block(m, m->pending.data() + used, m->sound->frame_size, problem)) return false;
        used += block;
    }
    m->pending.erase(m->pending.begin(), m->pending.begin() + static_cast<std::ptrdiff_t>(used));
    return true;
}

}  // namespace

MovieWriter* open_movie(const std::string& path, const MovieSettings& settings, std::string* problem) {
    // The encoders' statistics and notes are not the user's business; errors come back
    // as the problem of the call that met them.
    av_log_set_level(AV_LOG_ERROR);
    auto* m = new MovieWriter;
    m->path = path;
    m->settings = settings;
    if (settings.width < 16 || settings.height < 16 || settings.width % 2 || settings.height % 2) {
        fail(m, problem, "a movie needs an even size of at least 16 x 16 pixels", 0);
        free_writer(m);
        return nullptr;
    }
    // The temporary file is made here, with the permissions a new file gets, so that no
    // two writers share a name; the muxer then writes it by name, which "+faststart"
    // needs to read the file back.
    m->temp = path + ".partial-XXXXXX";
    const int fd = mkstemp(m->temp.data());
    if (fd < 0) {
        fail(m, problem, std::strerror(errno), 0);
        free_writer(m);
        return nullptr;
    }
    const mode_t mask = umask(022);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    close(fd);
    int rc = avformat_alloc_output_context2(&m->format, nullptr, "mp4", m->temp.c_str());
    bool ok = rc >= 0 && m->format;
    if (!ok) fail(m, problem, "the MP4 muxer cannot be made", rc);
    ok = ok && open_video(m, problem) && (!settings.sound || open_sound(m, problem));
    m->packet = ok ? av_packet_alloc() : nullptr;
    if (ok && !m->packet) ok = fail(m, problem, "out of memory", AVERROR(ENOMEM));
    if (ok && (rc = avio_open(&m->format->pb, m->temp.c_str(), AVIO_FLAG_WRITE)) < 0)
        ok = fail(m, problem, "the file cannot be opened", rc);
    if (ok) {
        AVDictionary* options = nullptr;
        av_dict_set(&options, "movflags", "+faststart", 0);
        rc = avformat_write_header(m->format, &options);
        av_dict_free(&options);
        if (rc < 0) ok = fail(m, problem, "the file's header cannot be written", rc);
        m->headerWritten = ok;
    }
    if (!ok) {
        abandon_movie(m);
        return nullptr;
    }
    return m;
}

bool write_movie_picture(MovieWriter* m, const uint8_t* rgba, std::string* problem) {
    int rc = av_frame_make_writable(m->picture);
    if (rc < 0) return fail(m, problem, "out of memory", rc);
    // GL's rows run bottom to top: start at the last row and step backwards.
    const int stride = m->settings.width * 4;
    const uint8_t* top[1] = {rgba + static_cast<size_t>(stride) * static_cast<size_t>(m->settings.height - 1)};
    const int strides[1] = {-stride};
    sws_scale(m->scaler, top, strides, 0, m->settings.height, m->picture->data, m->picture->linesize);
    m->picture->pts = m->picturesSent++;
    return drain(m, m->video, m->videoStream, m->picture, problem);
}

bool write_movie_sound(MovieWriter* m, const float* samples, int64_t frames, std::string* problem) {
    if (!m->sound || frames <= 0) return true;
    m->soundTaken += frames;
    return convert_sound(m, samples, frames, problem) && encode_pending(m, problem);
}

bool finish_movie(MovieWriter* m, std::string* problem) {
    bool ok = drain(m, m->video, m->videoStream, nullptr, problem);
    if (ok && m->sound) {
        const int channels = m->sound->ch_layout.nb_channels;
        ok = convert_sound(m, nullptr, 0, problem);
        // Exactly the length of the sound given, at the encoder's rate: the converter's
        // tail may differ from it by a sample or two.
        const int64_t want = av_rescale(m->soundTaken, m->sound->sample_rate, m->settings.soundRate);
        const int64_t have = m->soundSent + static_cast<int64_t>(m->pending.size()) / channels;
        if (have != want) m->pending.resize(static_cast<size_t>(std::max<int64_t>(want - m->soundSent, 0) * channels), 0.0f);
        ok = ok && encode_pending(m, problem);
        int rest = static_cast<int>(m->pending.size()) / channels;
        // The last block may be short when the encoder takes one; else it is padded with
        // silence past the sound's end.
        if (rest > 0 && !(m->sound->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME)) {
            m->pending.resize(static_cast<size_t>(m->sound->frame_size * channels), 0.0f);
            rest = m->sound->frame_size;
        }
        if (ok && rest > 0) ok = encode_sound_block(m, m->pending.data(), rest, problem);
        ok = ok && drain(m, m->sound, m->soundStream, nullptr, problem);
    }
    if (ok) {
        const int rc = av_write_trailer(m->format);
        if (rc < 0) ok = fail(m, problem, "the index cannot be written", rc);
        m->headerWritten = false;
    }
    if (ok && m->format->pb->error < 0) ok = fail(m, problem, "the file cannot be written", m->format->pb->error);
    if (ok) {
        const int rc = avio_closep(&m->format->pb);
        if (rc < 0) ok = fail(m, problem, "the file cannot be written", rc);
    }
    if (ok && std::rename(m->temp.c_str(), m->path.c_str()) != 0) {
        *problem = "cannot write " + m->path + ": " + std::strerror(errno);
        ok = false;
    }
    if (!ok) {
        abandon_movie(m);
        return false;
    }
    free_writer(m);
    return true;
}

void abandon_movie(MovieWriter* m) {
    if (!m) return;
    const std::string temp = m->temp;
    free_writer(m);
    if (!temp.empty() && temp.find("XXXXXX") == std::string::npos) unlink(temp.c_str());
}
