#include "engine/video_transcode.h"

#include <algorithm>
#include <cmath>

#include "engine/picture_turn.h"
#include "engine/stream_choice.h"

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

namespace {

struct RateRow {
    double fps;
    AVRational time_base;
};

// Chosen frame rates and the encoder time base each one gets.
constexpr RateRow RATE_TABLE[] = {
    {8.0, {1001, 8008}},   {10.0, {1001, 10010}}, {12.0, {1001, 12012}},  {14.985, {1001, 15000}},
    {15.0, {1001, 15015}}, {18.0, {1, 18}},       {20.0, {1001, 20020}},  {23.975, {1001, 24000}},
    {24.0, {1001, 24024}}, {25.0, {1001, 25025}}, {29.97, {1001, 30000}}, {30.0, {1001, 30030}},
    {50.0, {1, 50}},       {60.0, {1, 60}},
};

// Above this rate the grid is finer than any real picture rate: filling every slot
// would repeat each picture many times, so pictures are then written once each.
constexpr double MAX_REPEAT_FILL_FPS = 120.0;

// A picture is repeated over at most this much source time past its own duration;
// longer holes in the source stay holes (time stamp gaps) instead of still pictures.
constexpr double MAX_REPEAT_GAP_S = 1.0;

bool same_rational(AVRational a, int num, int den) {
    return a.num == num && a.den == den;
}

const AVCodec* video_encoder_for(AVCodecID id) {
    switch (id) {
        case AV_CODEC_ID_MPEG4:
        case AV_CODEC_ID_FLV1:
        case AV_CODEC_ID_WMV2:
        case AV_CODEC_ID_H264:
            return avcodec_find_encoder(id);
        default:
            return nullptr;
    }
}

}  // namespace

AVRational video_time_base_for(double& out_frame_rate, AVRational source_rate, AVCodecID codec) {
    // One tick per source frame unless the chosen rate has a row.
    AVRational tb{source_rate.den, source_rate.num};
    if (out_frame_rate == 0.0) {
        out_frame_rate =
            source_rate.den != 0 ? static_cast<double>(source_rate.num / source_rate.den) : 0.0;
        if (codec == AV_CODEC_ID_MPEG4) {
            // MPEG-4 cannot hold these rates' time bases; their usual meanings stand in.
            if (same_rational(tb, 32768, 982057))
                tb = {100, 2997};
            else if (same_rational(tb, 32768, 785645))
                tb = {1001, 24000};
        }
    }
    for (const auto& row : RATE_TABLE)
        if (row.fps == out_frame_rate) tb = row.time_base;
    // A stream without a usable rate still needs a grid to place pictures on.
    if (tb.num <= 0 || tb.den <= 0) tb = {1, 25};
    return tb;
}

CVideoTranscoder::~CVideoTranscoder() {
    clear_job_pointers();
}

void CVideoTranscoder::clear_job_pointers() {
    if (!job_) return;
    if (job_->video_enc_ctx == encoder_.get()) job_->video_enc_ctx = nullptr;
    if (job_->scaled_picture == scaled_picture_.get()) job_->scaled_picture = nullptr;
    if (job_->scaler == scaler_.get()) job_->scaler = nullptr;
    job_->video_encoder = nullptr;
}

int CVideoTranscoder::open(MediaJob& job, const AVStream* in_stream, const AVCodecContext* decoder,
                           const AVFormatContext* out_ctx, AVStream* out_stream) {
    clear_job_pointers();
    job_ = &job;
    out_stream_ = out_stream;
    const auto codec_id = static_cast<AVCodecID>(job.video_codec_id);
    const AVCodec* codec = video_encoder_for(codec_id);
    job.video_encoder = codec;
    if (!codec) return AVERROR_ENCODER_NOT_FOUND;

    encoder_.reset(avcodec_alloc_context3(codec));
    AVCodecContext* enc = encoder_.get();
    if (!enc) return AVERROR(ENOMEM);
    enc->codec_type = AVMEDIA_TYPE_VIDEO;
    enc->bit_rate = job.video_bit_rate;
    enc->width = job.out_width;
    enc->height = job.out_height;
    time_base_ = video_time_base_for(job.out_frame_rate, in_stream->r_frame_rate, codec_id);
    enc->time_base = time_base_;
    enc->framerate = av_inv_q(time_base_);
    repeat_fill_ = av_q2d(enc->framerate) <= MAX_REPEAT_FILL_FPS;
    enc->gop_size = decoder->gop_size;
    enc->pix_fmt = AV_PIX_FMT_YUV420P;
    // Pictures leave the encoder in display order, so decoding and presentation time
    // stamps agree.
    enc->max_b_frames = 0;
    if (codec_id == AV_CODEC_ID_H264) {
        enc->me_range = 16;
        enc->max_qdiff = 4;
        enc->qmin = 10;
        enc->qmax = 51;
        enc->qcompress = 0.6f;
        enc->keyint_min = 25;
    }
    // Only some encoders offer a preset; for the others this changes nothing.
    if (enc->priv_data) av_opt_set(enc->priv_data, "preset", "superfast", 0);
    if (out_ctx->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    AVDictionary* options = nullptr;
    av_dict_set(&options, "threads", "2", 0);
    job.encoder_options = options;
    int ret = avcodec_open2(enc, codec, &options);
    av_dict_free(&options);
    job.encoder_options = nullptr;
    if (ret < 0) return ret;

    ret = avcodec_parameters_from_context(out_stream->codecpar, enc);
    if (ret < 0) return ret;
    out_stream->time_base = time_base_;
    out_stream->avg_frame_rate = enc->framerate;
    out_stream->r_frame_rate = enc->framerate;

    scaled_picture_.reset(av_frame_alloc());
    decoded_.reset(av_frame_alloc());
    pending_.reset(av_frame_alloc());
    packet_.reset(av_packet_alloc());
    if (!scaled_picture_ || !decoded_ || !pending_ || !packet_) return AVERROR(ENOMEM);
    scaled_picture_->format = enc->pix_fmt;
    scaled_picture_->width = enc->width;
    scaled_picture_->height = enc->height;
    ret = av_frame_get_buffer(scaled_picture_.get(), 0);
    if (ret < 0) return ret;

    job.video_enc_ctx = enc;
    job.scaled_picture = scaled_picture_.get();
    next_slot_ = 0;
    finished_ = false;
    return 0;
}

void CVideoTranscoder::begin_file(const AVStream* in_stream, AVCodecContext* decoder,
                                  const TranscodeWindow& window) {
    decoder_ = decoder;
    // Quarter turns of 8-bit planar pictures (what this program's encoders take); any other
    // form is written as it is stored.
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(encoder_->pix_fmt);
    const bool turnable = desc && (desc->flags & AV_PIX_FMT_FLAG_PLANAR) &&
                          desc->comp[0].depth == 8 && encoder_->width % 2 == 0 &&
                          encoder_->height % 2 == 0;
    rotation_ = turnable ? display_rotation(in_stream) : 0;
    threaded_decoder_.reset();
    if (decoder && decoder->codec) {
        ff::CodecCtxPtr copy(avcodec_alloc_context3(decoder->codec));
        if (copy && avcodec_parameters_to_context(copy.get(), in_stream->codecpar) >= 0) {
            copy->pkt_timebase = in_stream->time_base;
            copy->thread_count = 0;  // as many as the machine has
            copy->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
            if (avcodec_open2(copy.get(), decoder->codec, nullptr) >= 0) {
                threaded_decoder_ = std::move(copy);
                decoder_ = threaded_decoder_.get();
            }
        }
    }
    in_time_base_ = in_stream->time_base;
    in_frame_rate_ = in_stream->r_frame_rate.num > 0 && in_stream->r_frame_rate.den > 0
                         ? in_stream->r_frame_rate
                         : in_stream->avg_frame_rate;
    origin_s_ = static_cast<double>(window.origin_us) / AV_TIME_BASE;
    const int64_t offset_slot = av_rescale_q_rnd(std::max<int64_t>(window.timeline_offset_us, 0),
                                                 AV_TIME_BASE_Q, time_base_, AV_ROUND_NEAR_INF);
    // Never step back over what is written already: the encoder needs rising stamps.
    next_slot_ = std::max(next_slot_, offset_slot);
    base_slot_ = next_slot_;
    end_slot_ = INT64_MAX;
    // A picture that begins before the end is shown: the range is held whole.
    if (window.length_us >= 0)
        end_slot_ =
            base_slot_ +
            static_cast<int64_t>(std::ceil(
                static_cast<double>(window.length_us) / AV_TIME_BASE / av_q2d(time_base_) - 1e-6));
    done_ = end_slot_ <= base_slot_;
    first_of_file_ = true;
    last_pts_ = AV_NOPTS_VALUE;
    last_step_ = 0;
    av_frame_unref(pending_.get());
    pending_pts_ = AV_NOPTS_VALUE;
}

int64_t CVideoTranscoder::slot_of(int64_t pts) const {
    const double t = static_cast<double>(pts) * av_q2d(in_time_base_) - origin_s_;
    // Nearest slot, a picture half way between two taking the earlier one: a cut that
    // starts in the middle of a picture then shows the next picture at its start, and
    // every picture after it keeps a slot of its own.
    return base_slot_ + static_cast<int64_t>(std::ceil(t / av_q2d(time_base_) - 0.5 - 1e-9));
}

int64_t CVideoTranscoder::end_us() const {
    return av_rescale_q(next_slot_, time_base_, AV_TIME_BASE_Q);
}

int CVideoTranscoder::push_packet(const AVPacket* packet, const PacketSink& sink) {
    if (done_ || !decoder_ || finished_) return 0;
    // A packet the decoder refuses is a damaged picture, not a failed file.
    if (avcodec_send_packet(decoder_, packet) < 0) return 0;
    for (;;) {
        const int got = avcodec_receive_frame(decoder_, decoded_.get());
        if (got < 0) break;
        const int ret = place(decoded_.get(), sink);
        av_frame_unref(decoded_.get());
        if (ret < 0) return ret;
    }
    return 0;
}

int CVideoTranscoder::place(AVFrame* picture, const PacketSink& sink) {
    if (done_) return 0;
    int64_t pts = picture->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE) {
        if (last_pts_ == AV_NOPTS_VALUE) return 0;  // nowhere to place it
        pts = last_pts_ + std::max<int64_t>(last_step_, 1);
    }
    if (last_pts_ != AV_NOPTS_VALUE && pts > last_pts_) last_step_ = pts - last_pts_;
    last_pts_ = pts;

    const int64_t slot = slot_of(pts);
    // A cut begins with the first picture shown at or after its start: a picture that
    // began before it gives way when the next one can open the output in its place.
    const bool before_origin =
        static_cast<double>(pending_pts_) * av_q2d(in_time_base_) < origin_s_ - 1e-6;
    if (pending_->buf[0] && first_of_file_ && before_origin && slot <= next_slot_ + 1)
        av_frame_unref(pending_.get());
    if (pending_->buf[0]) {
        const int ret = write_pending_until(slot, sink);
        if (ret < 0) return ret;
    }
    av_frame_unref(pending_.get());
    if (slot >= end_slot_) {
        done_ = true;
        return 0;
    }
    const int ret = av_frame_ref(pending_.get(), picture);
    if (ret < 0) return ret;
    pending_pts_ = pts;
    pending_duration_ = picture->pkt_duration;
    if (pending_duration_ <= 0) pending_duration_ = last_step_;
    if (pending_duration_ <= 0 && in_frame_rate_.num > 0)
        pending_duration_ = av_rescale_q(1, av_inv_q(in_frame_rate_), in_time_base_);
    pending_scaled_ = false;
    return 0;
}

int CVideoTranscoder::write_pending_until(int64_t next_picture_slot, const PacketSink& sink) {
    int64_t own_slot = slot_of(pending_pts_);
    // The first picture of a file opens the file's stretch of the output, even when
    // the seek or the source left it a little late.
    if (first_of_file_) own_slot = std::min(own_slot, next_slot_);
    first_of_file_ = false;

    int64_t limit = std::min(next_picture_slot, end_slot_);
    if (repeat_fill_) {
        const int64_t own_end = std::max(own_slot + 1, slot_of(pending_pts_ + pending_duration_));
        const int64_t grace = std::llround(MAX_REPEAT_GAP_S / av_q2d(time_base_));
        limit = std::min(limit, own_end + grace);
        for (int64_t s = std::max(next_slot_, own_slot); s < limit; ++s) {
            const int ret = encode_pending(s, sink);
            if (ret < 0) return ret;
        }
        return 0;
    }
    const int64_t s = std::max(next_slot_, own_slot);
    return s < limit ? encode_pending(s, sink) : 0;
}

int CVideoTranscoder::scale_pending() {
    const AVFrame* src = pending_.get();
    // A picture the display matrix turns is scaled to the turned size, then turned upright
    // into the encoder's picture: the output shows what a player shows.
    const bool sideways = rotation_ == 90 || rotation_ == 270;
    const int scaled_w = sideways ? encoder_->height : encoder_->width;
    const int scaled_h = sideways ? encoder_->width : encoder_->height;
    SwsContext* sws = sws_getCachedContext(
        scaler_.release(), src->width, src->height, static_cast<AVPixelFormat>(src->format),
        scaled_w, scaled_h, encoder_->pix_fmt, SWS_BICUBIC, nullptr, nullptr, nullptr);
    scaler_.reset(sws);
    if (job_) job_->scaler = sws;
    if (!sws) return AVERROR(EINVAL);
    // The encoder may still hold the previous picture's pixels: never scale into them.
    int ret = av_frame_make_writable(scaled_picture_.get());
    if (ret < 0) return ret;
    if (job_) job_->scaled_picture = scaled_picture_.get();
    if (rotation_ == 0) {
        ret = sws_scale(sws, src->data, src->linesize, 0, src->height, scaled_picture_->data,
                        scaled_picture_->linesize);
        if (ret < 0) return ret;
        pending_scaled_ = true;
        return 0;
    }
    if (!turned_ || turned_->width != scaled_w || turned_->height != scaled_h) {
        turned_.reset(av_frame_alloc());
        if (!turned_) return AVERROR(ENOMEM);
        turned_->format = encoder_->pix_fmt;
        turned_->width = scaled_w;
        turned_->height = scaled_h;
        ret = av_frame_get_buffer(turned_.get(), 0);
        if (ret < 0) return ret;
    }
    ret =
        sws_scale(sws, src->data, src->linesize, 0, src->height, turned_->data, turned_->linesize);
    if (ret < 0) return ret;
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(encoder_->pix_fmt);
    for (int p = 0; p < 3 && turned_->data[p]; ++p) {
        const int w = p == 0 ? scaled_w : AV_CEIL_RSHIFT(scaled_w, desc->log2_chroma_w);
        const int h = p == 0 ? scaled_h : AV_CEIL_RSHIFT(scaled_h, desc->log2_chroma_h);
        turn_plane(turned_->data[p], turned_->linesize[p], w, h, 1, rotation_,
                   scaled_picture_->data[p], scaled_picture_->linesize[p]);
    }
    pending_scaled_ = true;
    return 0;
}

int CVideoTranscoder::encode_pending(int64_t slot, const PacketSink& sink) {
    if (!pending_scaled_) {
        const int ret = scale_pending();
        if (ret < 0) return ret;
    }
    ff::FramePtr frame(av_frame_alloc());
    if (!frame) return AVERROR(ENOMEM);
    int ret = av_frame_ref(frame.get(), scaled_picture_.get());
    if (ret < 0) return ret;
    frame->pts = slot;
    frame->pict_type = AV_PICTURE_TYPE_NONE;
    next_slot_ = slot + 1;
    ++pictures_encoded_;
    return send(frame.get(), sink);
}

int CVideoTranscoder::send(const AVFrame* frame, const PacketSink& sink) {
    // Each packet is one slot of the grid.
    return encode_to_sink(encoder_.get(), frame, packet_.get(), time_base_, out_stream_, 1, sink);
}

int CVideoTranscoder::end_file(const PacketSink& sink) {
    int ret = 0;
    if (decoder_ && !done_) {
        // The decoder holds back pictures it needs for reordering: let them out.
        if (avcodec_send_packet(decoder_, nullptr) >= 0) {
            while (ret >= 0 && avcodec_receive_frame(decoder_, decoded_.get()) >= 0) {
                ret = place(decoded_.get(), sink);
                av_frame_unref(decoded_.get());
            }
        }
    }
    if (ret >= 0 && pending_->buf[0] && !done_) {
        // The last picture lasts its own duration.
        const int64_t own_end =
            std::max(slot_of(pending_pts_) + 1, slot_of(pending_pts_ + pending_duration_));
        ret = write_pending_until(own_end, sink);
    }
    av_frame_unref(pending_.get());
    decoder_ = nullptr;
    threaded_decoder_.reset();
    return ret;
}

void CVideoTranscoder::abandon_file() {
    av_frame_unref(pending_.get());
    decoder_ = nullptr;
    threaded_decoder_.reset();
}

int CVideoTranscoder::finish(const PacketSink& sink) {
    if (finished_ || !encoder_) return 0;
    finished_ = true;
    return send(nullptr, sink);
}
