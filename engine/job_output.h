// The one output file of a job: container, streams, header, the time stamps written
// into it, and its finish. Both methods (stream copy and re-encoding) write through it.
// The file is written under a temporary name in the target folder (engine/output_file.h)
// and takes its final name only once the job has ended with something worth keeping.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/ff_holders.h"
#include "engine/media_job.h"
#include "engine/output_file.h"

namespace ff {
// An I/O context of our own making (avio_alloc_context) and its buffer, which FFmpeg may
// have replaced by a buffer of its own meanwhile.
struct CustomIoFree {
    void operator()(AVIOContext* io) const {
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
};
using CustomIoPtr = std::unique_ptr<AVIOContext, CustomIoFree>;
}  // namespace ff

// Where the muxer's bytes go: the temporary file, and the first error writing it gave.
struct OutputSink {
    int fd = -1;
    int error = 0;
};

enum class OutKind { VIDEO, AUDIO };

// Where the output stands on one of its streams, in that stream's own time base.
struct OutStreamClock {
    int64_t last_dts = AV_NOPTS_VALUE;  // last decoding time stamp handed to the muxer
    int64_t end = AV_NOPTS_VALUE;       // latest presentation end (pts + duration) written
};

class CJobOutput {
public:
    CJobOutput() = default;
    CJobOutput(const CJobOutput&) = delete;
    CJobOutput& operator=(const CJobOutput&) = delete;
    // Settles the output (see settle) if that has not happened yet.
    ~CJobOutput();

    // Makes the muxer for `path` in the container job->output_format names and points
    // job->output_ctx at it. False when the context cannot be made. The record must
    // outlive this output.
    bool create(MediaJob* job, const char* path);
    bool exists() const { return ctx_ != nullptr; }

    // The output stream of one kind, made on first use (video first, id 0; audio gets
    // the number of streams already present). Before the header only.
    AVStream* add_stream(MediaJob* job, OutKind kind);
    AVStream* stream(OutKind kind) const { return kind == OutKind::VIDEO ? video_ : audio_; }

    // Creates the temporary file exclusively beside the final path and writes the header
    // into it. On failure the temporary file is gone again.
    bool open_and_write_header();
    bool header_written() const { return header_written_; }
    // FFmpeg's result of the last failed create or header step (0 when none failed).
    int last_error() const { return last_error_; }

    // Time stamps. Each input file is anchored once, before its first packet goes out:
    // the first file's first shown moment maps to 0 where the container takes negative
    // decoding times, its earliest decoding time elsewhere; every later file's earliest
    // presentation time maps to where the output stands (the latest end written on any
    // stream), so files follow one another without overlap or gap.
    void anchor_file(int64_t pres_start, AVRational pres_tb, int64_t min_dts, AVRational dts_tb);
    bool file_anchored() const { return anchored_; }
    void next_file() { anchored_ = false; }

    // Maps an input time stamp (in_tb) onto output stream `kind`'s time line.
    int64_t map_ts(OutKind kind, int64_t ts, AVRational in_tb) const;

    // Writes a packet whose time stamps are already in the output stream's time base
    // and on the output time line; keeps decoding times strictly increasing per stream
    // and tracks where the stream stands. `fallback_duration` (output ticks) stands in
    // for a packet without duration. Returns the muxer's result.
    int write_packet(OutKind kind, AVPacket* pkt, int64_t fallback_duration);

    // Rescales a packet read from input stream time base `in_tb`, maps it and writes it.
    int write_input_packet(OutKind kind, AVPacket* pkt, AVRational in_tb,
                           int64_t fallback_in_duration);

    // Seconds written on a stream (its latest presentation end); 0 before any packet.
    double position_s(OutKind kind) const;

    // Writes the trailer once (when the header was written), closes the temporary file
    // and releases the muxer. Returns the trailer's result, or the first error writing the
    // file gave (0 when all went well). Safe to call more than once and on an output that
    // never opened; the file keeps its temporary name until settle().
    int finish(MediaJob* job);

    // Once every file's status is in the record: a kept output takes its final name
    // without replacing anything (the first free numbered name when the final one was
    // taken meanwhile) and every output slot of the record is set to the name used; any
    // other is removed. Kept: nothing failed writing the file, and a file is done or a
    // stop ended a job that wrote packets. Returns the name used, "" when nothing was kept.
    // Later calls return the same.
    std::string settle(MediaJob* job);

private:
    bool allows_negative_ts() const { return ctx_ && (ctx_->oformat->flags & AVFMT_TS_NEGATIVE); }
    OutStreamClock& clock(OutKind kind) { return kind == OutKind::VIDEO ? vclock_ : aclock_; }
    const OutStreamClock& clock(OutKind kind) const {
        return kind == OutKind::VIDEO ? vclock_ : aclock_;
    }

    // Detaches our I/O context from the muxer (its holder would otherwise close it as
    // FFmpeg's own) and frees both.
    void release_muxer();
    bool worth_keeping(const MediaJob* job) const;

    MediaJob* job_ = nullptr;
    std::string final_path_;
    CTempOutputFile temp_file_;
    OutputSink sink_;
    ff::CustomIoPtr io_;
    ff::OutputPtr ctx_;
    int64_t packets_written_ = 0;
    int write_error_ = 0;
    bool settled_ = false;
    std::string used_path_;
    AVStream* video_ = nullptr;
    AVStream* audio_ = nullptr;
    bool header_written_ = false;
    int last_error_ = 0;
    OutStreamClock vclock_, aclock_;
    bool anchored_ = false;
    int64_t offset_video_ = 0;  // added to rescaled time stamps, per output stream
    int64_t offset_audio_ = 0;
};
