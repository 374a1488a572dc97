#include "engine/job_output.h"

#include <algorithm>

bool CJobOutput::create(MediaJob* job, const char* path) {
    finish(job);
    AVFormatContext* raw = nullptr;
    last_error_ = avformat_alloc_output_context2(&raw, job->output_format, nullptr, path);
    if (last_error_ < 0 || !raw) return false;
    ctx_.reset(raw);
    job->output_ctx = raw;
    return true;
}

AVStream* CJobOutput::add_stream(MediaJob* job, OutKind kind) {
    AVStream*& slot = kind == OutKind::VIDEO ? video_ : audio_;
    if (slot || !ctx_ || header_written_) return slot;
    slot = avformat_new_stream(ctx_.get(), nullptr);
    if (!slot) return nullptr;
    slot->id = static_cast<int>(ctx_->nb_streams) - 1;
    if (kind == OutKind::VIDEO)
        job->video_out_stream = slot;
    else
        job->audio_out_stream = slot;
    return slot;
}

bool CJobOutput::open_and_write_header() {
    if (!ctx_ || header_written_) return false;
    if (!(ctx_->oformat->flags & AVFMT_NOFILE) && !ctx_->pb) {
        last_error_ = avio_open(&ctx_->pb, ctx_->url, AVIO_FLAG_WRITE);
        if (last_error_ < 0) return false;
    }
    last_error_ =
        ctx_->nb_streams == 0 ? AVERROR(EINVAL) : avformat_write_header(ctx_.get(), nullptr);
    if (last_error_ < 0) {
        if (!(ctx_->oformat->flags & AVFMT_NOFILE)) avio_closep(&ctx_->pb);
        return false;
    }
    header_written_ = true;
    return true;
}

void CJobOutput::anchor_file(int64_t pres_start, AVRational pres_tb, int64_t min_dts,
                             AVRational dts_tb) {
    // Where the output stands: the latest end over both streams, kept exact as a pair.
    int64_t target = 0;
    AVRational target_tb{1, 1};
    bool written = false;
    for (OutKind k : {OutKind::VIDEO, OutKind::AUDIO}) {
        const AVStream* st = stream(k);
        const OutStreamClock& c = clock(k);
        if (!st || c.end == AV_NOPTS_VALUE) continue;
        if (!written || av_compare_ts(c.end, st->time_base, target, target_tb) > 0) {
            target = c.end;
            target_tb = st->time_base;
        }
        written = true;
    }
    // The job's first packets: where the container can say "decoding starts before 0"
    // (an edit list), the first shown picture becomes 0, as players expect; elsewhere
    // the earliest decoding time becomes 0 so no stream starts below 0. Later files:
    // their first shown moment continues the output.
    const bool first_shown_at_zero = written || allows_negative_ts();
    const int64_t anchor = first_shown_at_zero ? pres_start : min_dts;
    const AVRational tb = first_shown_at_zero ? pres_tb : dts_tb;
    for (OutKind k : {OutKind::VIDEO, OutKind::AUDIO}) {
        const AVStream* st = stream(k);
        if (!st) continue;
        const int64_t off = (written ? av_rescale_q(target, target_tb, st->time_base) : 0) -
                            av_rescale_q(anchor, tb, st->time_base);
        (k == OutKind::VIDEO ? offset_video_ : offset_audio_) = off;
    }
    anchored_ = true;
}

int64_t CJobOutput::map_ts(OutKind kind, int64_t ts, AVRational in_tb) const {
    if (ts == AV_NOPTS_VALUE) return ts;
    const AVStream* st = stream(kind);
    return av_rescale_q(ts, in_tb, st->time_base) +
           (kind == OutKind::VIDEO ? offset_video_ : offset_audio_);
}

int CJobOutput::write_packet(OutKind kind, AVPacket* pkt, int64_t fallback_duration) {
    AVStream* st = stream(kind);
    if (!st || !header_written_) return AVERROR(EINVAL);
    OutStreamClock& c = clock(kind);
    if (pkt->duration <= 0) pkt->duration = fallback_duration > 0 ? fallback_duration : 0;
    // A packet without time stamps follows the previous one of its stream.
    if (pkt->dts == AV_NOPTS_VALUE) pkt->dts = pkt->pts;
    if (pkt->dts == AV_NOPTS_VALUE)
        pkt->dts =
            c.last_dts == AV_NOPTS_VALUE ? 0 : c.last_dts + std::max<int64_t>(1, pkt->duration);
    if (pkt->pts == AV_NOPTS_VALUE) pkt->pts = pkt->dts;
    // Muxers refuse decoding times that do not increase (a rounding tick at a join, a
    // damaged source); nudge them forward as little as possible instead.
    if (c.last_dts != AV_NOPTS_VALUE && pkt->dts <= c.last_dts) pkt->dts = c.last_dts + 1;
    if (c.last_dts == AV_NOPTS_VALUE && pkt->dts < 0 && !allows_negative_ts()) pkt->dts = 0;
    if (pkt->pts < pkt->dts) pkt->pts = pkt->dts;
    pkt->stream_index = st->index;
    pkt->pos = -1;
    // A sound packet is heard whole: a shortened last frame of a file (trimmed padding)
    // decodes to a full frame once it sits in the middle of a merge.
    const int64_t heard =
        kind == OutKind::AUDIO ? std::max(pkt->duration, fallback_duration) : pkt->duration;
    const int64_t end = pkt->pts + heard;
    const int64_t dts = pkt->dts;
    const int rc = av_interleaved_write_frame(ctx_.get(), pkt);
    if (rc >= 0) {
        c.last_dts = dts;
        if (c.end == AV_NOPTS_VALUE || end > c.end) c.end = end;
    }
    return rc;
}

int CJobOutput::write_input_packet(OutKind kind, AVPacket* pkt, AVRational in_tb,
                                   int64_t fallback_in_duration) {
    const AVStream* st = stream(kind);
    if (!st) return AVERROR(EINVAL);
    pkt->pts = map_ts(kind, pkt->pts, in_tb);
    pkt->dts = map_ts(kind, pkt->dts, in_tb);
    pkt->duration = pkt->duration > 0 ? av_rescale_q(pkt->duration, in_tb, st->time_base) : 0;
    const int64_t fallback =
        fallback_in_duration > 0 ? av_rescale_q(fallback_in_duration, in_tb, st->time_base) : 0;
    return write_packet(kind, pkt, fallback);
}

double CJobOutput::position_s(OutKind kind) const {
    const AVStream* st = stream(kind);
    const OutStreamClock& c = clock(kind);
    if (!st || c.end == AV_NOPTS_VALUE || c.end <= 0) return 0.0;
    return static_cast<double>(c.end) * av_q2d(st->time_base);
}

void CJobOutput::finish(MediaJob* job) {
    if (ctx_ && header_written_) av_write_trailer(ctx_.get());
    ctx_.reset();
    video_ = audio_ = nullptr;
    header_written_ = false;
    vclock_ = aclock_ = OutStreamClock{};
    anchored_ = false;
    offset_video_ = offset_audio_ = 0;
    job->output_ctx = nullptr;
    job->video_out_stream = nullptr;
    job->audio_out_stream = nullptr;
}
