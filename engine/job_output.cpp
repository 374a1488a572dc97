#include "engine/job_output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

// The muxer's buffer: writes reach the file in pieces of this size, as large as FFmpeg's own
// file writer makes them.
constexpr int IO_BUFFER_BYTES = 256 * 1024;

// Every byte is written or the write fails with the system's reason, which the muxer
// then returns from the write that needed it (a full disk, a file size limit).
int write_to_file(void* opaque, uint8_t* data, int size) {
    auto* sink = static_cast<OutputSink*>(opaque);
    if (sink->error < 0) return sink->error;
    int done = 0;
    while (done < size) {
        const ssize_t n = write(sink->fd, data + done, static_cast<size_t>(size - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            sink->error = n < 0 ? AVERROR(errno) : AVERROR(EIO);
            return sink->error;
        }
        done += static_cast<int>(n);
    }
    return size;
}

// Muxers go back to fill in sizes and indexes (an MP4's trailer), and ask for the size.
int64_t seek_in_file(void* opaque, int64_t offset, int whence) {
    const auto* sink = static_cast<const OutputSink*>(opaque);
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE) {
        struct stat st {};
        if (fstat(sink->fd, &st) != 0) return AVERROR(errno);
        return st.st_size;
    }
    const off_t at = lseek(sink->fd, static_cast<off_t>(offset), whence);
    return at < 0 ? AVERROR(errno) : at;
}

}  // namespace

CJobOutput::~CJobOutput() {
    if (job_) settle(job_);
}

bool CJobOutput::create(MediaJob* job, const char* path) {
    if (job_ && !settled_) settle(job_);
    finish(job);
    job_ = job;
    final_path_ = path ? path : "";
    settled_ = false;
    used_path_.clear();
    packets_written_ = 0;
    write_error_ = 0;
    sink_ = {};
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
    // A container that writes files of its own accord would write under the final name.
    if (ctx_->oformat->flags & AVFMT_NOFILE) {
        last_error_ = AVERROR(ENOTSUP);
        return false;
    }
    last_error_ = temp_file_.create(final_path_);
    if (last_error_ < 0) return false;
    sink_ = {temp_file_.fd(), 0};
    auto* buffer = static_cast<uint8_t*>(av_malloc(IO_BUFFER_BYTES));
    if (buffer) {
        io_.reset(avio_alloc_context(buffer, IO_BUFFER_BYTES, 1, &sink_, nullptr, write_to_file,
                                     seek_in_file));
        if (!io_) av_free(buffer);
    }
    if (!io_) {
        temp_file_.discard();
        last_error_ = AVERROR(ENOMEM);
        return false;
    }
    ctx_->pb = io_.get();
    ctx_->flags |= AVFMT_FLAG_CUSTOM_IO;
    // Left to itself the muxer flushes our own writer after every packet (one system
    // call a packet); the buffer is written when full, as a plain file's would be.
    ctx_->flush_packets = 0;
    last_error_ =
        ctx_->nb_streams == 0 ? AVERROR(EINVAL) : avformat_write_header(ctx_.get(), nullptr);
    if (last_error_ < 0) {
        ctx_->pb = nullptr;
        io_.reset();
        temp_file_.discard();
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
        ++packets_written_;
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

void CJobOutput::release_muxer() {
    if (ctx_) ctx_->pb = nullptr;
    ctx_.reset();
    io_.reset();
}

int CJobOutput::finish(MediaJob* job) {
    int rc = 0;
    // The trailer flushes what the buffer holds; its result includes any write error.
    if (ctx_ && header_written_) rc = av_write_trailer(ctx_.get());
    // A write that failed anywhere (also one whose error a caller let pass) spoils the file.
    if (sink_.error < 0 && rc >= 0) rc = sink_.error;
    release_muxer();
    if (temp_file_.fd() >= 0) {
        const int closed = temp_file_.close_file();
        if (closed < 0 && rc >= 0) rc = closed;
    }
    if (rc < 0 && write_error_ == 0) write_error_ = rc;
    sink_.fd = -1;
    video_ = audio_ = nullptr;
    header_written_ = false;
    vclock_ = aclock_ = OutStreamClock{};
    anchored_ = false;
    offset_video_ = offset_audio_ = 0;
    job->output_ctx = nullptr;
    job->video_out_stream = nullptr;
    job->audio_out_stream = nullptr;
    return write_error_;
}

bool CJobOutput::worth_keeping(const MediaJob* job) const {
    if (write_error_ < 0) return false;
    const int n = std::min(job->file_count, MAX_JOB_FILES);
    for (int i = 0; i < n; ++i)
        if (job->file_status[i] == FILE_DONE) return true;
    // What a stop left is kept as long as there is something in it.
    return job->stop_requested && packets_written_ > 0;
}

std::string CJobOutput::settle(MediaJob* job) {
    if (settled_) return used_path_;
    finish(job);
    settled_ = true;
    if (!temp_file_.exists()) return used_path_;
    if (!worth_keeping(job)) {
        temp_file_.discard();
        return used_path_;
    }
    std::string used;
    if (temp_file_.publish_numbered(used) < 0) {
        // No name could be given (a file system that can neither rename without replacing
        // nor link): the finished file stays under its temporary name rather than be lost.
        return used_path_;
    }
    used_path_ = used;
    for (std::string& slot : job->output_paths)
        if (slot == final_path_) slot = used;
    return used_path_;
}
