// Video side of the re-encoding method: decode, place each picture on the output's
// frame grid by its own presentation time, scale, encode.
//
// Life of one transcoder: open() once per job (first file, before the output header),
// then for every file with video begin_file(), push_packet() for each packet of the
// chosen video stream, end_file(); finally finish() once, after the last file, to drain
// the encoder. Encoded packets reach the sink already in the OUTPUT STREAM's time base
// (read when each packet is handed over, so after the header has fixed it) with the
// output stream's index set; the sink may take the packet's data (it is unreferenced
// afterwards) and returns a negative AVERROR when writing failed.
#pragma once

#include <cstdint>

#include "engine/encoder_output.h"
#include "engine/ff_holders.h"
#include "engine/media_job.h"

// Which part of one input file goes into the output, and where it lands.
struct TranscodeWindow {
    // Source time (AV_TIME_BASE units, the input's own clock, container start included)
    // that becomes the file's first output instant. Nothing earlier is written.
    int64_t origin_us = 0;
    // How much source time after origin_us is written; negative: to the end of the file.
    int64_t length_us = -1;
    // Output time at which this file starts (where the output stands after the files
    // before it; 0 for a cut). The worker decides it, normally the larger of the
    // transcoders' end_us() after the previous file.
    int64_t timeline_offset_us = 0;
};

// Time base of the video encoder for a job's chosen frame rate. `out_frame_rate` 0 means
// "keep the source's rate": it is then replaced by the whole frames per second of
// `source_rate` (that is what later files of the job see). Returns the time base.
AVRational video_time_base_for(double& out_frame_rate, AVRational source_rate, AVCodecID codec);

class CVideoTranscoder {
public:
    CVideoTranscoder() = default;
    CVideoTranscoder(const CVideoTranscoder&) = delete;
    CVideoTranscoder& operator=(const CVideoTranscoder&) = delete;
    ~CVideoTranscoder();

    // Sets up and opens the encoder from the job's output choices (video_codec_id,
    // video_bit_rate, out_width, out_height, out_frame_rate; the latter is rewritten by
    // the keep-the-source's-rate rule), the first file's video stream (its r_frame_rate
    // after the > 1000 fps correction) and decoder, and fills out_stream's parameters.
    // Points the record's video_enc_ctx, video_encoder, scaled_picture and scaler at the
    // transcoder's objects. Returns 0 or a negative AVERROR.
    int open(MediaJob& job, const AVStream* in_stream, const AVCodecContext* decoder,
             const AVFormatContext* out_ctx, AVStream* out_stream);

    // Starts a file: its opened decoder (borrowed until end_file) and its window. The
    // pictures are decoded by a copy of that decoder that runs on several threads, so
    // decoding keeps pace with the encoder; when the copy cannot be made the given
    // decoder does the work.
    void begin_file(const AVStream* in_stream, AVCodecContext* decoder,
                    const TranscodeWindow& window);

    // Decodes one packet of the file's video stream and encodes what it makes visible.
    // Decoding errors are skipped; returns negative only when the encoder or the sink
    // failed.
    int push_packet(const AVPacket* packet, const PacketSink& sink);

    // Drains the decoder and writes the last picture over its own duration (up to the
    // window's end). Returns negative when the encoder or the sink failed.
    int end_file(const PacketSink& sink);

    // Forgets the file without writing what it still holds (a failed or stopped file);
    // the decoder is no longer touched.
    void abandon_file();

    // Drains the encoder after the job's last file; nothing can be pushed afterwards.
    int finish(const PacketSink& sink);

    // The window's end has been reached: later packets of this file change nothing.
    bool done() const { return done_; }

    // Output time at which the written video ends (AV_TIME_BASE units).
    int64_t end_us() const;

    AVRational time_base() const { return time_base_; }
    const AVCodecContext* encoder() const { return encoder_.get(); }
    int64_t pictures_encoded() const { return pictures_encoded_; }

private:
    int place(AVFrame* picture, const PacketSink& sink);
    int write_pending_until(int64_t end_slot, const PacketSink& sink);
    int encode_pending(int64_t slot, const PacketSink& sink);
    int scale_pending();
    int send(const AVFrame* frame, const PacketSink& sink);
    int64_t slot_of(int64_t pts) const;
    void clear_job_pointers();

    MediaJob* job_ = nullptr;
    ff::CodecCtxPtr encoder_;
    AVStream* out_stream_ = nullptr;
    AVRational time_base_{0, 1};
    bool repeat_fill_ = true;

    // Per file.
    AVCodecContext* decoder_ = nullptr;
    ff::CodecCtxPtr threaded_decoder_;
    AVRational in_time_base_{0, 1};
    AVRational in_frame_rate_{0, 1};
    double origin_s_ = 0.0;
    int64_t base_slot_ = 0;
    int64_t end_slot_ = INT64_MAX;
    bool first_of_file_ = true;
    bool done_ = false;
    int64_t last_pts_ = AV_NOPTS_VALUE;
    int64_t last_step_ = 0;

    // The picture decoded last, not yet fully written, and its scaled copy.
    ff::FramePtr decoded_;
    ff::FramePtr pending_;
    int64_t pending_pts_ = AV_NOPTS_VALUE;
    int64_t pending_duration_ = 0;
    bool pending_scaled_ = false;
    ff::FramePtr scaled_picture_;
    int rotation_ = 0;     // this file's display matrix, clockwise degrees
    ff::FramePtr turned_;  // the scaled picture before it is turned upright
    ff::SwsPtr scaler_;
    int scaler_w_ = 0, scaler_h_ = 0, scaler_fmt_ = -1;

    int64_t next_slot_ = 0;  // first output slot (encoder ticks) not yet written
    ff::PacketPtr packet_;
    int64_t pictures_encoded_ = 0;
    bool finished_ = false;
};
