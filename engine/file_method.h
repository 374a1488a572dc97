// What a conversion method does for one input file of a job. The worker runs the same
// per-file procedure for every method and calls one of these for the method's part:
// stream copy (stream_copy.h) now, re-encoding later.
#pragma once

#include <memory>

#include "engine/job_output.h"
#include "engine/media_job.h"

// The stretch of the source a file contributes, on the source's own time line (container
// start time included). A merge takes whole files.
struct CutWindow {
    bool is_cut = false;
    bool has_start = false;  // false: begin with the file's first key frame, no seek
    double start_s = 0.0;
    double end_s = 0.0;
};

class CFileMethod {
public:
    virtual ~CFileMethod() = default;

    // Output stream setup for this file (the first file makes the streams, before the
    // header; later files find them made). False: the file failed.
    virtual bool setup_video_output(bool first_file) = 0;
    virtual bool setup_audio_output(bool first_file) = 0;

    // After the header and the start seek (resampler, FIFOs ...). False: the file failed.
    virtual bool prepare() { return true; }

    // One packet of the chosen video / audio stream. The packet may be consumed. A
    // negative result fails the file and ends its packet loop.
    virtual int video_packet(AVPacket* pkt) = 0;
    virtual int audio_packet(AVPacket* pkt) = 0;

    // True once the file has nothing more to write (a cut reached its end).
    virtual bool file_done() const = 0;

    // Pictures of this file's range that went into the output (copied, or handed to the
    // encoder); pictures before a cut's start that only serve to decode it do not count.
    virtual int64_t pictures_written() const = 0;

    // FFmpeg's result of the set-up or preparation step that failed, 0 when it gave none.
    virtual int error() const { return 0; }

    // End of the file's input: write what is still held (drains of decoders, encoders,
    // FIFOs). Not called after a stop: a stop keeps only what was already written.
    virtual int finish_file() = 0;
};
