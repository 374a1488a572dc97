#include "engine/audio_transcode.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
}

namespace {

// Encoders with a variable frame size still get frames of one size.
constexpr int DEFAULT_FRAME_SIZE = 1024;
constexpr int AAC_MIN_BIT_RATE = 128000;
// A hole in the source's sound longer than this is filled with silence so that what
// follows stays with its pictures; shorter jitter is taken as continuous sound.
constexpr double MAX_AUDIO_JITTER_S = 0.1;

AVSampleFormat described_format(AVCodecID id) {
    switch (id) {
        case AV_CODEC_ID_AAC:
            return AV_SAMPLE_FMT_S16;
        case AV_CODEC_ID_MP3:
            return AV_SAMPLE_FMT_S32P;
        default:
            return AV_SAMPLE_FMT_FLTP;
    }
}

const AVCodec* audio_encoder_for(AVCodecID id) {
    switch (id) {
        case AV_CODEC_ID_AAC:
        case AV_CODEC_ID_MP3:
        case AV_CODEC_ID_VORBIS:
        case AV_CODEC_ID_WMAV2:
            return avcodec_find_encoder(id);
        default:
            return nullptr;
    }
}

// Flash Video can only tell these sample rates in its headers (MP3 in FLV).
constexpr int FLV_SAMPLE_RATES[] = {11025, 22050, 44100};

// A rate the container can hold: the chosen one, or else the nearest the container
// takes, the next higher one first, so a choice it cannot store still gives a file.
int sample_rate_for_container(const AVOutputFormat* format, int rate) {
    if (std::strcmp(format->name, "flv") != 0) return rate;
    for (int r : FLV_SAMPLE_RATES)
        if (r >= rate) return r;
    return FLV_SAMPLE_RATES[std::size(FLV_SAMPLE_RATES) - 1];
}

}  // namespace

AVSampleFormat audio_sample_format_for(const AVCodec* encoder) {
    const AVSampleFormat wanted = described_format(encoder->id);
    const AVSampleFormat* formats = encoder->sample_fmts;
    if (!formats) return wanted;
    for (const AVSampleFormat* f = formats; *f != AV_SAMPLE_FMT_NONE; ++f)
        if (*f == wanted) return wanted;
    // Same kind of sample, other layout (planar instead of packed or the reverse).
    for (const AVSampleFormat* f = formats; *f != AV_SAMPLE_FMT_NONE; ++f)
        if (av_get_packed_sample_fmt(*f) == av_get_packed_sample_fmt(wanted)) return *f;
    return formats[0];
}

CAudioTranscoder::~CAudioTranscoder() {
    clear_job_pointers();
    if (converted_) av_freep(&converted_[0]);
    av_freep(&converted_);
    av_channel_layout_uninit(&in_layout_);
}

void CAudioTranscoder::clear_job_pointers() {
    if (!job_) return;
    if (job_->audio_enc_ctx == encoder_.get()) job_->audio_enc_ctx = nullptr;
    if (job_->resampler == resampler_.get()) job_->resampler = nullptr;
    if (job_->audio_fifo[0] == fifo_.get()) job_->audio_fifo[0] = nullptr;
    job_->audio_encoder = nullptr;
}

// Bit rates to fall back on, the ones the settings dialogs offer (bit/s).
constexpr int64_t FALLBACK_BIT_RATES[] = {32000,  64000,  96000,  128000,
                                          160000, 192000, 256000, 320000};

int CAudioTranscoder::open(MediaJob& job, const AVFormatContext* out_ctx, AVStream* out_stream) {
    clear_job_pointers();
    job_ = &job;
    out_stream_ = out_stream;
    const auto codec_id = static_cast<AVCodecID>(job.audio_codec_id);
    const AVCodec* codec = audio_encoder_for(codec_id);
    job.audio_encoder = codec;
    if (!codec) return AVERROR_ENCODER_NOT_FOUND;
    if (job.audio_sample_rate <= 0 || job.audio_channels <= 0) return AVERROR(EINVAL);

    // An encoder that refuses the bit rate asked for (Vorbis takes no 32 kbps at 44.1 kHz,
    // nor 256 kbps at 22.05 kHz) gets the nearest rate it takes.
    int64_t asked = job.audio_bit_rate;
    if (codec_id == AV_CODEC_ID_AAC && asked < AAC_MIN_BIT_RATE) asked = AAC_MIN_BIT_RATE;
    std::vector<int64_t> rates(std::begin(FALLBACK_BIT_RATES), std::end(FALLBACK_BIT_RATES));
    std::stable_sort(rates.begin(), rates.end(), [asked](int64_t a, int64_t b) {
        return std::llabs(a - asked) < std::llabs(b - asked);
    });
    rates.insert(rates.begin(), asked);
    int ret = AVERROR(EINVAL);
    AVCodecContext* enc = nullptr;
    for (const int64_t rate : rates) {
        encoder_.reset(avcodec_alloc_context3(codec));
        enc = encoder_.get();
        if (!enc) return AVERROR(ENOMEM);
        enc->codec_type = AVMEDIA_TYPE_AUDIO;
        enc->sample_fmt = audio_sample_format_for(codec);
        enc->bit_rate = rate;
        enc->sample_rate = sample_rate_for_container(out_ctx->oformat, job.audio_sample_rate);
        av_channel_layout_default(&enc->ch_layout, job.audio_channels);
        // Time stamps count samples.
        enc->time_base = AVRational{1, enc->sample_rate};
        if (out_ctx->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        ret = avcodec_open2(enc, codec, nullptr);
        if (ret >= 0) break;
    }
    if (ret < 0) return ret;
    // What the encoder took is what the job writes, and what it reports.
    job.audio_bit_rate = static_cast<int32_t>(enc->bit_rate);
    job.audio_sample_rate = enc->sample_rate;

    ret = avcodec_parameters_from_context(out_stream->codecpar, enc);
    if (ret < 0) return ret;
    out_stream->time_base = enc->time_base;

    frame_size_ = enc->frame_size > 0 ? enc->frame_size : DEFAULT_FRAME_SIZE;
    fifo_.reset(av_audio_fifo_alloc(enc->sample_fmt, enc->ch_layout.nb_channels, frame_size_ * 4));
    frame_.reset(av_frame_alloc());
    decoded_.reset(av_frame_alloc());
    packet_.reset(av_packet_alloc());
    if (!fifo_ || !frame_ || !decoded_ || !packet_) return AVERROR(ENOMEM);
    frame_->format = enc->sample_fmt;
    frame_->sample_rate = enc->sample_rate;
    frame_->nb_samples = frame_size_;
    ret = av_channel_layout_copy(&frame_->ch_layout, &enc->ch_layout);
    if (ret < 0) return ret;
    ret = av_frame_get_buffer(frame_.get(), 0);
    if (ret < 0) return ret;

    job.audio_enc_ctx = enc;
    job.audio_fifo[0] = fifo_.get();
    job.audio_fifo[1] = nullptr;
    samples_queued_ = 0;
    samples_encoded_ = 0;
    finished_ = false;
    return 0;
}

int CAudioTranscoder::begin_file(const AVStream* in_stream, AVCodecContext* decoder,
                                 const TranscodeWindow& window) {
    decoder_ = decoder;
    in_time_base_ = in_stream->time_base;
    origin_s_ = static_cast<double>(window.origin_us) / AV_TIME_BASE;
    length_s_ = window.length_us >= 0 ? static_cast<double>(window.length_us) / AV_TIME_BASE : -1.0;
    in_next_ = 0;
    first_of_file_ = true;
    done_ = window.length_us == 0;
    resampler_.reset();
    if (job_) job_->resampler = nullptr;
    convert_ = false;
    in_rate_ = 0;
    in_format_ = -1;
    av_channel_layout_uninit(&in_layout_);
    const int64_t target = av_rescale_rnd(std::max<int64_t>(window.timeline_offset_us, 0),
                                          encoder_->sample_rate, AV_TIME_BASE, AV_ROUND_NEAR_INF);
    return target > samples_queued_ ? push_silence(target - samples_queued_) : 0;
}

int64_t CAudioTranscoder::end_us() const {
    return encoder_ ? av_rescale(samples_queued_, AV_TIME_BASE, encoder_->sample_rate) : 0;
}

int CAudioTranscoder::push_silence(int64_t samples) {
    const AVCodecContext* enc = encoder_.get();
    uint8_t* planes[AV_NUM_DATA_POINTERS] = {};
    const int chunk = static_cast<int>(std::min<int64_t>(samples, 8192));
    if (chunk <= 0) return 0;
    int ret =
        av_samples_alloc(planes, nullptr, enc->ch_layout.nb_channels, chunk, enc->sample_fmt, 0);
    if (ret < 0) return ret;
    av_samples_set_silence(planes, 0, chunk, enc->ch_layout.nb_channels, enc->sample_fmt);
    for (int64_t left = samples; left > 0 && ret >= 0;) {
        const int n = static_cast<int>(std::min<int64_t>(left, chunk));
        ret = av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(planes), n);
        if (ret >= 0) {
            samples_queued_ += n;
            left -= n;
        }
    }
    av_freep(&planes[0]);
    return ret < 0 ? ret : 0;
}

int CAudioTranscoder::prepare_resampler(const AVFrame* frame) {
    if (frame->ch_layout.nb_channels < 1 || frame->ch_layout.nb_channels > MAX_SOURCE_CHANNELS)
        return AVERROR(ENOTSUP);
    AVChannelLayout layout{};
    int ret = frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC
                  ? (av_channel_layout_default(&layout, frame->ch_layout.nb_channels), 0)
                  : av_channel_layout_copy(&layout, &frame->ch_layout);
    if (ret < 0) return ret;
    const bool same_input = in_rate_ == frame->sample_rate && in_format_ == frame->format &&
                            av_channel_layout_compare(&in_layout_, &layout) == 0;
    if (same_input) {
        av_channel_layout_uninit(&layout);
        return 0;
    }
    // The sound changed its form mid-file: what the old resampler holds goes first.
    if (convert_) {
        ret = convert_into_fifo(nullptr, 0);
        if (ret < 0) {
            av_channel_layout_uninit(&layout);
            return ret;
        }
    }
    av_channel_layout_uninit(&in_layout_);
    in_layout_ = layout;
    in_rate_ = frame->sample_rate;
    in_format_ = frame->format;

    const AVCodecContext* enc = encoder_.get();
    // Channel layouts alone are not compared: same count, same samples.
    convert_ = in_rate_ != enc->sample_rate || in_format_ != enc->sample_fmt ||
               in_layout_.nb_channels != enc->ch_layout.nb_channels;
    resampler_.reset();
    if (job_) job_->resampler = nullptr;
    if (!convert_) return 0;
    SwrContext* swr = nullptr;
    // This FFmpeg's signature takes the layouts without const; it does not change them.
    ret = swr_alloc_set_opts2(&swr, const_cast<AVChannelLayout*>(&enc->ch_layout), enc->sample_fmt,
                              enc->sample_rate, &in_layout_,
                              static_cast<AVSampleFormat>(in_format_), in_rate_, 0, nullptr);
    resampler_.reset(swr);
    if (ret < 0) return ret;
    // Channels without names (no layout the source declares or FFmpeg knows for their
    // count) have no rule of their own for a downmix: every output channel gets the mean
    // of them all, so nothing of the sound is lost.
    if (in_layout_.order == AV_CHANNEL_ORDER_UNSPEC &&
        in_layout_.nb_channels != enc->ch_layout.nb_channels) {
        const int ins = in_layout_.nb_channels, outs = enc->ch_layout.nb_channels;
        std::vector<double> matrix(static_cast<size_t>(ins) * outs, 1.0 / ins);
        ret = swr_set_matrix(swr, matrix.data(), ins);
        if (ret < 0) return ret;
    }
    ret = swr_init(swr);
    if (ret < 0) return ret;
    if (job_) job_->resampler = swr;
    return 0;
}

int CAudioTranscoder::convert_into_fifo(const uint8_t* const* planes, int samples) {
    if (!convert_) {
        if (samples <= 0) return 0;
        const int ret = av_audio_fifo_write(
            fifo_.get(), const_cast<void**>(reinterpret_cast<const void* const*>(planes)), samples);
        if (ret < 0) return ret;
        samples_queued_ += samples;
        return 0;
    }
    const AVCodecContext* enc = encoder_.get();
    const int needed = swr_get_out_samples(resampler_.get(), samples);
    if (needed < 0) return needed;
    if (needed == 0) return 0;
    if (needed > converted_capacity_) {
        if (converted_) av_freep(&converted_[0]);
        av_freep(&converted_);
        converted_capacity_ = 0;
        const int ret = av_samples_alloc_array_and_samples(
            &converted_, nullptr, enc->ch_layout.nb_channels, needed, enc->sample_fmt, 0);
        if (ret < 0) return ret;
        converted_capacity_ = needed;
    }
    const int got = swr_convert(resampler_.get(), converted_, needed,
                                const_cast<const uint8_t**>(planes), samples);
    if (got <= 0) return got;
    const int ret = av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(converted_), got);
    if (ret < 0) return ret;
    samples_queued_ += got;
    return 0;
}

int CAudioTranscoder::take_frame(AVFrame* frame, const PacketSink& sink) {
    if (done_ || frame->nb_samples <= 0 || frame->sample_rate <= 0) return 0;
    const int rate = frame->sample_rate;
    const int n = frame->nb_samples;
    int64_t at = in_next_;
    if (frame->best_effort_timestamp != AV_NOPTS_VALUE) {
        const double t =
            static_cast<double>(frame->best_effort_timestamp) * av_q2d(in_time_base_) - origin_s_;
        const int64_t stamped = std::llround(t * rate);
        // The first frame tells where the file's sound begins; later ones only count
        // when they leave a real hole.
        if (first_of_file_ || stamped - in_next_ > std::llround(MAX_AUDIO_JITTER_S * rate))
            at = stamped;
    }
    first_of_file_ = false;
    int64_t end = INT64_MAX;
    if (length_s_ >= 0) end = std::llround(length_s_ * rate);

    int ret = 0;
    const int64_t gap = std::min(at, end) - std::max<int64_t>(in_next_, 0);
    if (at > in_next_ && gap > 0) {
        ret = push_silence(av_rescale_rnd(gap, encoder_->sample_rate, rate, AV_ROUND_NEAR_INF));
        if (ret < 0) return ret;
    }
    const int skip = static_cast<int>(std::clamp<int64_t>(-at, 0, n));
    const int keep = static_cast<int>(std::clamp<int64_t>(end - (at + skip), 0, n - skip));
    in_next_ = at + n;
    if (at + n >= end) done_ = true;
    if (keep <= 0) return 0;

    ret = prepare_resampler(frame);
    if (ret < 0) return ret;
    const auto format = static_cast<AVSampleFormat>(frame->format);
    const int channels = frame->ch_layout.nb_channels;
    const bool planar = av_sample_fmt_is_planar(format);
    const int step = av_get_bytes_per_sample(format) * (planar ? 1 : channels);
    // The resampler reads one plane a channel of planar sound, however many channels
    // there are (a frame keeps those beyond the first eight in extended_data only).
    std::vector<const uint8_t*> planes(
        static_cast<size_t>(std::max(planar ? channels : 1, AV_NUM_DATA_POINTERS)), nullptr);
    for (int c = 0; c < (planar ? channels : 1); ++c)
        planes[c] = frame->extended_data[c] + static_cast<ptrdiff_t>(skip) * step;
    ret = convert_into_fifo(planes.data(), keep);
    if (ret < 0) return ret;
    return encode_fifo(false, sink);
}

int CAudioTranscoder::push_packet(const AVPacket* packet, const PacketSink& sink) {
    if (done_ || !decoder_ || finished_) return 0;
    // A packet the decoder refuses is skipped; the file goes on.
    if (avcodec_send_packet(decoder_, packet) < 0) return 0;
    for (;;) {
        if (avcodec_receive_frame(decoder_, decoded_.get()) < 0) break;
        const int ret = take_frame(decoded_.get(), sink);
        av_frame_unref(decoded_.get());
        if (ret < 0) return ret;
    }
    return 0;
}

int CAudioTranscoder::end_file(const PacketSink& sink) {
    int ret = 0;
    if (decoder_ && !done_ && !finished_ && avcodec_send_packet(decoder_, nullptr) >= 0) {
        while (ret >= 0 && avcodec_receive_frame(decoder_, decoded_.get()) >= 0) {
            ret = take_frame(decoded_.get(), sink);
            av_frame_unref(decoded_.get());
        }
    }
    // The resampler keeps a few samples back for its filter: they belong to this file.
    if (ret >= 0 && convert_ && resampler_) ret = convert_into_fifo(nullptr, 0);
    if (ret >= 0 && !finished_) ret = encode_fifo(false, sink);
    abandon_file();
    return ret;
}

void CAudioTranscoder::abandon_file() {
    decoder_ = nullptr;
    resampler_.reset();
    if (job_) job_->resampler = nullptr;
    convert_ = false;
    in_rate_ = 0;
}

int CAudioTranscoder::encode_fifo(bool last, const PacketSink& sink) {
    AVAudioFifo* fifo = fifo_.get();
    const AVCodecContext* enc = encoder_.get();
    while (av_audio_fifo_size(fifo) >= frame_size_ || (last && av_audio_fifo_size(fifo) > 0)) {
        int ret = av_frame_make_writable(frame_.get());
        if (ret < 0) return ret;
        const int take = std::min(av_audio_fifo_size(fifo), frame_size_);
        ret = av_audio_fifo_read(fifo, reinterpret_cast<void**>(frame_->data), take);
        if (ret < 0) return ret;
        // A short last frame is filled up with silence to the encoder's size.
        if (take < frame_size_)
            av_samples_set_silence(frame_->extended_data, take, frame_size_ - take,
                                   enc->ch_layout.nb_channels, enc->sample_fmt);
        frame_->nb_samples = frame_size_;
        frame_->pts = samples_encoded_;
        samples_encoded_ += frame_size_;
        last_frame_samples_ = take;
        ret = send(frame_.get(), sink);
        if (ret < 0) return ret;
    }
    return 0;
}

int CAudioTranscoder::send(const AVFrame* frame, const PacketSink& sink) {
    return encode_to_sink(encoder_.get(), frame, packet_.get(), encoder_->time_base, out_stream_, 0,
                          sink);
}

int CAudioTranscoder::finish(const PacketSink& sink, int64_t timeline_end_us) {
    if (finished_ || !encoder_) return 0;
    const int64_t target = av_rescale_rnd(std::max<int64_t>(timeline_end_us, 0),
                                          encoder_->sample_rate, AV_TIME_BASE, AV_ROUND_NEAR_INF);
    int ret = target > samples_queued_ ? push_silence(target - samples_queued_) : 0;
    if (ret >= 0) ret = encode_fifo(true, sink);
    finished_ = true;
    const int drained = send(nullptr, sink);
    return ret < 0 ? ret : drained;
}
