#include "engine/stream_copy.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>

#include "engine/key_seek.h"

namespace {

// Queued packets before the start is settled: bounded so a file without key frames
// cannot grow memory without end.
constexpr size_t MAX_HELD_PACKETS = 20000;
// Once the picture has ended, how far other streams may run on before the cut stops
// waiting for sound that never comes (interleaving distance of real files is < 1 s).
constexpr double MAX_TRAILING_READ_S = 3.0;

int64_t seconds_to(double s, AVRational tb) {
    return av_rescale_q(std::llround(s * AV_TIME_BASE), AV_TIME_BASE_Q, tb);
}

int64_t pts_of(const AVPacket* p) {
    return p->pts != AV_NOPTS_VALUE ? p->pts : p->dts;
}
int64_t dts_of(const AVPacket* p) {
    return p->dts != AV_NOPTS_VALUE ? p->dts : p->pts;
}

ff::PacketPtr clone(const AVPacket* p) {
    return ff::PacketPtr(av_packet_clone(p));
}

// Keeps the tag when the output container knows it for this codec; otherwise the
// muxer picks its own (an AVI tag means nothing to Matroska).
void fit_codec_tag(AVCodecParameters* par, const AVOutputFormat* fmt) {
    unsigned int tag = 0;
    if (!fmt->codec_tag || av_codec_get_id(fmt->codec_tag, par->codec_tag) == par->codec_id ||
        !av_codec_get_tag2(fmt->codec_tag, par->codec_id, &tag))
        return;
    par->codec_tag = 0;
}

class CStreamCopy final : public CFileMethod {
public:
    CStreamCopy(MediaJob* job, CJobOutput& out, const CutWindow& window)
        : job_(job), out_(out), win_(window) {
        AVFormatContext* in = job->input_ctx;
        has_video_ = job->video_stream_index >= 0;
        has_audio_ = job->audio_stream_index >= 0;
        if (has_video_) {
            const AVStream* st = in->streams[job->video_stream_index];
            vtb_ = st->time_base;
            AVRational rate = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
            if (rate.num > 0 && rate.den > 0) vdur_ = av_rescale_q(1, av_inv_q(rate), vtb_);
            vdelay_ = std::max(0, st->codecpar->video_delay);
            if (win_.has_start) gate_start_v_ = seconds_to(win_.start_s, vtb_);
            if (win_.is_cut) end_v_ = seconds_to(win_.end_s, vtb_);
        }
        if (has_audio_) {
            const AVStream* st = in->streams[job->audio_stream_index];
            atb_ = st->time_base;
            const AVCodecParameters* par = st->codecpar;
            if (par->frame_size > 0 && par->sample_rate > 0)
                adur_ = av_rescale_q(par->frame_size, AVRational{1, par->sample_rate}, atb_);
            if (win_.is_cut) end_a_ = seconds_to(win_.end_s, atb_);
        }
    }

    bool setup_video_output(bool first_file) override {
        AVStream* os =
            first_file ? out_.add_stream(job_, OutKind::VIDEO) : out_.stream(OutKind::VIDEO);
        if (!os) return false;
        // The header holds the first file's parameters; a direct merge only takes files
        // that agree with them (merge_check.h), so later files change nothing here.
        if (!first_file) return true;
        const AVStream* is = job_->input_ctx->streams[job_->video_stream_index];
        if (avcodec_parameters_copy(os->codecpar, is->codecpar) < 0) return false;
        if (os->codecpar->bit_rate == 0) os->codecpar->bit_rate = 3000000;
        fit_codec_tag(os->codecpar, job_->output_ctx->oformat);
        os->time_base = is->time_base;
        os->avg_frame_rate = is->avg_frame_rate;
        os->r_frame_rate = is->r_frame_rate;
        os->sample_aspect_ratio = is->sample_aspect_ratio;
        // A picture turned by a display matrix (a phone held upright) stays turned, where
        // the container can say so.
        size_t size = 0;
        if (const uint8_t* matrix = av_stream_get_side_data(is, AV_PKT_DATA_DISPLAYMATRIX, &size)) {
            uint8_t* copy = av_stream_new_side_data(os, AV_PKT_DATA_DISPLAYMATRIX, size);
            if (!copy) return false;
            std::memcpy(copy, matrix, size);
        }
        return true;
    }

    bool setup_audio_output(bool first_file) override {
        AVStream* os =
            first_file ? out_.add_stream(job_, OutKind::AUDIO) : out_.stream(OutKind::AUDIO);
        if (!os) return false;
        if (!first_file) return true;
        const AVStream* is = job_->input_ctx->streams[job_->audio_stream_index];
        if (avcodec_parameters_copy(os->codecpar, is->codecpar) < 0) return false;
        AVCodecParameters* par = os->codecpar;
        if (par->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC && par->ch_layout.nb_channels > 0) {
            const int n = par->ch_layout.nb_channels;
            av_channel_layout_uninit(&par->ch_layout);
            av_channel_layout_default(&par->ch_layout, n);
        }
        // Sound coded in frames keeps its own time line: a block size from the source makes
        // a container such as AVI count its time in bytes, which collapses the time stamps
        // of packets that hold several frames.
        switch (par->codec_id) {
            case AV_CODEC_ID_MP3:
            case AV_CODEC_ID_MP2:
            case AV_CODEC_ID_AC3:
            case AV_CODEC_ID_EAC3:
            case AV_CODEC_ID_DTS:
                par->block_align = 0;
                break;
            default:
                break;
        }
        fit_codec_tag(par, job_->output_ctx->oformat);
        os->time_base = is->time_base;
        return true;
    }

    int video_packet(AVPacket* pkt) override {
        if (video_done_) {
            // Sound that never reaches the picture's end must not keep the cut reading.
            const int64_t dts = dts_of(pkt);
            if (audio_limit_ == AV_NOPTS_VALUE ||
                (dts != AV_NOPTS_VALUE && av_q2d(vtb_) * static_cast<double>(dts) -
                                                  av_q2d(atb_) * static_cast<double>(audio_limit_) >
                                              MAX_TRAILING_READ_S))
                audio_done_ = true;
            return 0;
        }
        fill_missing_dts(pkt);
        if (!gate_open_) return hold_video(pkt);
        return cut_video(pkt);
    }

    int audio_packet(AVPacket* pkt) override {
        if (!gate_open_) {
            if (!has_video_) {
                held_audio_.push_back(clone(pkt));
                return open_gate();
            }
            if (held_audio_.size() >= MAX_HELD_PACKETS) held_audio_.pop_front();
            held_audio_.push_back(clone(pkt));
            return 0;
        }
        if (before_picture(pkt)) return 0;
        cut_audio(pkt);
        return 0;
    }

    bool file_done() const override {
        return win_.is_cut && (video_done_ || !has_video_) && (audio_done_ || !has_audio_);
    }

    int64_t pictures_written() const override { return pictures_written_; }

    int finish_file() override {
        int rc = 0;
        if (!gate_open_ && (have_key_ || !held_audio_.empty())) rc = open_gate();
        if (rc >= 0 && win_.is_cut && has_video_ && !video_done_) rc = end_video(nullptr);
        if (rc >= 0 && win_.is_cut && !has_video_) flush_audio_tail();
        return rc;
    }

private:
    // Sound wholly before the file's first picture (encoder priming, the rest of a group
    // of pictures) is dropped, so both start together and a merge's join has no overlap.
    bool before_picture(const AVPacket* a) {
        if (audio_started_ || picture_start_ == AV_NOPTS_VALUE) return false;
        const int64_t apts = pts_of(a);
        const int64_t adur = a->duration > 0 ? a->duration : adur_;
        if (apts == AV_NOPTS_VALUE || av_compare_ts(apts + adur, atb_, picture_start_, vtb_) > 0) {
            audio_started_ = true;
            return false;
        }
        return true;
    }

    // Some demuxers (Matroska after a seek) leave decoding times unset until their
    // reorder buffer fills. Frames follow one another, and the first lies the codec's
    // reorder delay before its presentation time.
    void fill_missing_dts(AVPacket* pkt) {
        if (pkt->dts == AV_NOPTS_VALUE && pkt->pts != AV_NOPTS_VALUE) {
            if (last_in_vdts_ == AV_NOPTS_VALUE)
                pkt->dts = pkt->pts - vdelay_ * vdur_;
            else
                pkt->dts = std::min(last_in_vdts_ + std::max<int64_t>(vdur_, 1), pkt->pts);
        }
        if (pkt->dts != AV_NOPTS_VALUE) last_in_vdts_ = pkt->dts;
    }

    // Before the start is settled: video waits for the key frame at or before the start
    // (a later key frame at or before the start replaces an earlier one), sound waits
    // for the picture so both begin together.
    int hold_video(AVPacket* pkt) {
        const bool key = pkt->flags & AV_PKT_FLAG_KEY;
        const int64_t pts = pts_of(pkt);
        if (!have_key_) {
            if (!key) return 0;  // nothing before a key frame can be decoded
            have_key_ = true;
        } else if (key && win_.has_start && pts != AV_NOPTS_VALUE && pts <= gate_start_v_) {
            held_video_.clear();
        }
        held_video_.push_back(clone(pkt));
        const int64_t dts = dts_of(pkt);
        // No later packet can bring a key frame at or before the start once decoding
        // time has passed it.
        if (!win_.has_start || (dts != AV_NOPTS_VALUE && dts > gate_start_v_) ||
            held_video_.size() >= MAX_HELD_PACKETS)
            return open_gate();
        return 0;
    }

    int open_gate() {
        gate_open_ = true;
        int64_t pres = AV_NOPTS_VALUE, min_dts = AV_NOPTS_VALUE;
        AVRational pres_tb = vtb_, dts_tb = vtb_;
        if (!held_video_.empty()) {
            pres = pts_of(held_video_.front().get());
            min_dts = dts_of(held_video_.front().get());
            picture_start_ = pres;
            while (!held_audio_.empty() && before_picture(held_audio_.front().get()))
                held_audio_.pop_front();
        }
        if (!held_audio_.empty()) {
            const AVPacket* a = held_audio_.front().get();
            if (pts_of(a) != AV_NOPTS_VALUE &&
                (pres == AV_NOPTS_VALUE || av_compare_ts(pts_of(a), atb_, pres, pres_tb) < 0)) {
                pres = pts_of(a);
                pres_tb = atb_;
            }
            if (dts_of(a) != AV_NOPTS_VALUE &&
                (min_dts == AV_NOPTS_VALUE ||
                 av_compare_ts(dts_of(a), atb_, min_dts, dts_tb) < 0)) {
                min_dts = dts_of(a);
                dts_tb = atb_;
            }
        }
        if (pres == AV_NOPTS_VALUE && min_dts == AV_NOPTS_VALUE) pres = min_dts = 0;
        if (pres == AV_NOPTS_VALUE) {
            pres = min_dts;
            pres_tb = dts_tb;
        }
        if (min_dts == AV_NOPTS_VALUE) {
            min_dts = pres;
            dts_tb = pres_tb;
        }
        out_.anchor_file(pres, pres_tb, min_dts, dts_tb);

        std::deque<ff::PacketPtr> video = std::move(held_video_), audio = std::move(held_audio_);
        held_video_.clear();
        held_audio_.clear();
        for (auto& p : video) {
            if (video_done_) break;
            const int rc = cut_video(p.get());
            if (rc < 0) return rc;
        }
        for (auto& p : audio) cut_audio(p.get());
        return 0;
    }

    // After the start: a cut writes, in decoding order, every picture shown before the
    // end; pictures shown at or after the end are held until a later picture shown
    // before the end proves them needed as references.
    int cut_video(AVPacket* pkt) {
        if (leading_picture(pkt)) return 0;
        if (!win_.is_cut) return write_video(pkt);
        if (dts_of(pkt) != AV_NOPTS_VALUE && dts_of(pkt) >= end_v_) return end_video(pkt);
        const int64_t pts = pts_of(pkt);
        if (pts != AV_NOPTS_VALUE && pts >= end_v_) {
            video_tail_.push_back(clone(pkt));
            return 0;
        }
        for (auto& p : video_tail_) {
            const int rc = write_video(p.get());
            if (rc < 0) return rc;
        }
        video_tail_.clear();
        return write_video(pkt);
    }

    // Pictures that follow the file's first key picture in decoding order but are shown
    // before it (an open group of pictures) reference a picture the output does not
    // hold: they cannot decode as in the source, so they are left out.
    bool leading_picture(const AVPacket* pkt) {
        if (past_first_group_) return false;
        const bool key = pkt->flags & AV_PKT_FLAG_KEY;
        if (key && first_key_seen_) past_first_group_ = true;
        first_key_seen_ = first_key_seen_ || key;
        const int64_t pts = pts_of(pkt);
        return !key && !past_first_group_ && picture_start_ != AV_NOPTS_VALUE &&
               pts != AV_NOPTS_VALUE && pts < picture_start_;
    }

    // Decoding time has reached the end, so no picture shown before it is still to come.
    // Held and later pictures are written only while they fill a hole below the latest
    // shown picture already written, so what is shown stays one unbroken run.
    int end_video(AVPacket* pkt) {
        for (auto& p : video_tail_) {
            if (video_done_) break;
            const int rc = fill_or_end(p.get());
            if (rc < 0) return rc;
        }
        video_tail_.clear();
        if (pkt && !video_done_) return fill_or_end(pkt);
        if (!pkt && !video_done_) stop_video();
        return 0;
    }

    int fill_or_end(AVPacket* pkt) {
        const int64_t pts = pts_of(pkt);
        if (max_vpts_ != AV_NOPTS_VALUE && pts != AV_NOPTS_VALUE && pts < max_vpts_)
            return write_video(pkt);
        stop_video();
        return 0;
    }

    void stop_video() {
        video_done_ = true;
        if (has_audio_ && max_vend_ != AV_NOPTS_VALUE)
            audio_limit_ = av_rescale_q(max_vend_, vtb_, atb_);
        flush_audio_tail();
    }

    // Sound ends with the picture: packets starting before the picture's end are kept.
    void flush_audio_tail() {
        for (auto& p : audio_tail_) {
            if (audio_done_) break;
            cut_audio(p.get());
        }
        audio_tail_.clear();
        if (!has_video_) audio_done_ = true;
    }

    void cut_audio(AVPacket* pkt) {
        if (!win_.is_cut) {
            write_audio(pkt);
            return;
        }
        if (audio_done_) return;
        const int64_t pts = pts_of(pkt);
        if (video_done_ || !has_video_) {
            const int64_t limit = has_video_ ? audio_limit_ : end_a_;
            if (limit != AV_NOPTS_VALUE && (pts == AV_NOPTS_VALUE || pts < limit))
                write_audio(pkt);
            else if (has_video_)
                audio_done_ = true;
            return;
        }
        if (pts == AV_NOPTS_VALUE || pts < end_a_) {
            write_audio(pkt);
            return;
        }
        audio_tail_.push_back(clone(pkt));
        // A picture stream that stops early must not leave sound held to the file's end.
        if (audio_tail_.size() >= MAX_HELD_PACKETS ||
            av_q2d(atb_) * static_cast<double>(pts - end_a_) > MAX_TRAILING_READ_S)
            end_video(nullptr);
    }

    int write_video(AVPacket* pkt) {
        const int64_t pts = pts_of(pkt);
        // Only pictures still shown at or after the start count as the range's own: the
        // group of pictures before it is there to decode them.
        bool in_range = !win_.has_start;
        if (pts != AV_NOPTS_VALUE) {
            const int64_t end = pts + (pkt->duration > 0 ? pkt->duration : vdur_);
            if (max_vpts_ == AV_NOPTS_VALUE || pts > max_vpts_) max_vpts_ = pts;
            if (max_vend_ == AV_NOPTS_VALUE || end > max_vend_) max_vend_ = end;
            in_range = in_range || end > gate_start_v_;
        }
        const int rc = out_.write_input_packet(OutKind::VIDEO, pkt, vtb_, vdur_);
        if (rc >= 0 && in_range) ++pictures_written_;
        return rc;
    }

    // A lost sound packet leaves a short silence, never a broken file: the write result
    // of sound is not a failure of the file.
    void write_audio(AVPacket* pkt) {
        (void)out_.write_input_packet(OutKind::AUDIO, pkt, atb_, adur_);
    }

    MediaJob* job_;
    CJobOutput& out_;
    CutWindow win_;
    bool has_video_ = false, has_audio_ = false;
    AVRational vtb_{1, 1}, atb_{1, 1};
    int64_t vdur_ = 0, adur_ = 0;  // a frame's duration, for packets that carry none
    int vdelay_ = 0;               // pictures decoded before the first is shown
    int64_t last_in_vdts_ = AV_NOPTS_VALUE;
    int64_t gate_start_v_ = 0;
    int64_t end_v_ = 0, end_a_ = 0;

    bool gate_open_ = false;
    bool have_key_ = false;
    int64_t picture_start_ = AV_NOPTS_VALUE;  // first shown picture of the file, vtb_
    bool audio_started_ = false;
    std::deque<ff::PacketPtr> held_video_, held_audio_;

    std::deque<ff::PacketPtr> video_tail_, audio_tail_;
    bool video_done_ = false, audio_done_ = false;
    int64_t max_vpts_ = AV_NOPTS_VALUE;  // latest shown picture written, source time base
    int64_t max_vend_ = AV_NOPTS_VALUE;  // and the end of the latest one
    int64_t audio_limit_ = AV_NOPTS_VALUE;
    int64_t pictures_written_ = 0;
    bool first_key_seen_ = false, past_first_group_ = false;
};

}  // namespace

std::unique_ptr<CFileMethod> make_stream_copy(MediaJob* job, CJobOutput& out,
                                              const CutWindow& window) {
    return std::make_unique<CStreamCopy>(job, out, window);
}

void seek_to_cut_start(MediaJob* job, double start_s) {
    if (!(start_s > 0)) return;
    AVFormatContext* in = job->input_ctx;
    const int video = job->video_stream_index;
    if (video < 0) {
        const double t = (start_s + job->input_start_s) * 1000000.0;
        (void)av_seek_frame(in, -1, static_cast<int64_t>(t), AVSEEK_FLAG_BACKWARD);
        return;
    }
    // Rounded down: a tick up could make the key picture at the start look later than it.
    const AVStream* st = in->streams[video];
    const int64_t target = av_rescale_q_rnd(std::llround((start_s + job->input_start_s) * 1e6),
                                            AV_TIME_BASE_Q, st->time_base, AV_ROUND_DOWN);
    (void)seek_key_at_or_before(in, video, target);
}
