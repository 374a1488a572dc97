// Audio side of the re-encoding method: decode, convert to what the encoder takes,
// gather in a sample FIFO, encode frames of exactly the encoder's frame size.
//
// Same life as the video transcoder (engine/video_transcode.h): open() once per job,
// begin_file() / push_packet() / end_file() per file, finish() once after the last
// file. Packets reach the sink in the OUTPUT STREAM's time base with its index set.
//
// Time stamps come from a sample counter in the encoder's time base (1 / sample rate)
// that runs over the whole job, so the sound of merged files is one continuous run.
// Samples left over at the end of a file stay in the FIFO and open the next file's
// first frame; only the job's very last frame is padded with silence.
#pragma once

#include <cstdint>

#include "engine/ff_holders.h"
#include "engine/media_job.h"
#include "engine/video_transcode.h"

// Sound of more channels than this is refused (the file fails with a reason).
constexpr int MAX_SOURCE_CHANNELS = 64;

// Sample format the job's audio encoder gets: the one it has always been given when the
// encoder takes it, otherwise the nearest one it does take.
AVSampleFormat audio_sample_format_for(const AVCodec* encoder);

class CAudioTranscoder {
public:
    CAudioTranscoder() = default;
    CAudioTranscoder(const CAudioTranscoder&) = delete;
    CAudioTranscoder& operator=(const CAudioTranscoder&) = delete;
    ~CAudioTranscoder();

    // Sets up and opens the encoder from the job's output choices (audio_codec_id,
    // audio_bit_rate, audio_sample_rate, audio_channels) and fills out_stream's
    // parameters. Points the record's audio_enc_ctx, audio_encoder, resampler and
    // audio_fifo[0] at the transcoder's objects. Returns 0 or a negative AVERROR.
    int open(MediaJob& job, const AVFormatContext* out_ctx, AVStream* out_stream);

    // Starts a file: its opened decoder (borrowed until end_file) and its window. When
    // the window's offset lies past the sound written so far, silence fills the gap.
    int begin_file(const AVStream* in_stream, AVCodecContext* decoder,
                   const TranscodeWindow& window);

    // Decodes one packet of the file's audio stream and encodes every whole frame.
    // Decoding errors are skipped; returns negative only for a failed conversion,
    // encoder or sink.
    int push_packet(const AVPacket* packet, const PacketSink& sink);

    // Drains the decoder and the resampler into the FIFO and encodes whole frames.
    int end_file(const PacketSink& sink);

    // Forgets the file without draining its decoder or resampler (a failed or stopped
    // file); what the FIFO holds stays for the job's end.
    void abandon_file();

    // After the job's last file: pads the sound with silence up to timeline_end_us when
    // it ends earlier, encodes the rest of the FIFO as a last frame filled up with
    // silence, and drains the encoder.
    int finish(const PacketSink& sink, int64_t timeline_end_us = 0);

    bool done() const { return done_; }

    // Output time at which the sound given to the FIFO so far ends (AV_TIME_BASE).
    int64_t end_us() const;

    const AVCodecContext* encoder() const { return encoder_.get(); }
    int frame_size() const { return frame_size_; }
    bool resampling() const { return resampler_ != nullptr; }
    // Samples of sound (not padding) in the last frame finish() encoded.
    int last_frame_samples() const { return last_frame_samples_; }

private:
    int take_frame(AVFrame* frame, const PacketSink& sink);
    int convert_into_fifo(const uint8_t* const* planes, int samples);
    int push_silence(int64_t samples);
    int prepare_resampler(const AVFrame* frame);
    int encode_fifo(bool last, const PacketSink& sink);
    int send(const AVFrame* frame, const PacketSink& sink);
    void clear_job_pointers();

    MediaJob* job_ = nullptr;
    ff::CodecCtxPtr encoder_;
    AVStream* out_stream_ = nullptr;
    int frame_size_ = 0;
    ff::AudioFifoPtr fifo_;
    ff::FramePtr frame_;
    ff::FramePtr decoded_;
    ff::PacketPtr packet_;
    int64_t samples_queued_ = 0;   // output samples given to the FIFO over the job
    int64_t samples_encoded_ = 0;  // output samples sent to the encoder: the time stamp
    int last_frame_samples_ = 0;
    bool finished_ = false;

    // Per file.
    AVCodecContext* decoder_ = nullptr;
    AVRational in_time_base_{0, 1};
    double origin_s_ = 0.0;
    double length_s_ = -1.0;
    int64_t in_next_ = 0;  // input samples after the origin taken so far
    bool first_of_file_ = true;
    bool done_ = false;
    ff::SwrPtr resampler_;
    int in_rate_ = 0, in_format_ = -1;
    AVChannelLayout in_layout_{};
    bool convert_ = false;
    uint8_t** converted_ = nullptr;  // planes of the resampler's output
    int converted_capacity_ = 0;
};
