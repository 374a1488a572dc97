// The worker's record of one job.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/media_probe.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

constexpr int MAX_JOB_FILES = 999;
constexpr int VIDEO_OUTBUF_SIZE = 1835008;
constexpr int PATH_SLOT_BYTES = 256;

constexpr uint8_t FILE_PENDING = 255;
constexpr uint8_t FILE_DONE = 1;
constexpr uint8_t FILE_FAILED = 2;

// The worker's own state behind the runner (engine/job_runner.h): no front end sees it.
// Fields keep their order and names. FFmpeg objects are raw pointers here; whoever makes
// one owns it through a holder (ff_holders.h), so these pointers only ever borrow. The
// fields another thread may read while a job runs (the stop request, the tests' view of
// the progress) are atomics.
struct MediaJob {
    AVFormatContext* input_ctx;
    AVCodecContext* video_dec_ctx;
    AVCodecContext* audio_dec_ctx;
    const AVCodec* audio_decoder;
    const AVCodec* video_decoder;
    AVPacket* input_packet;  // this FFmpeg no longer lets a packet be embedded by value
    const AVOutputFormat* output_format;
    AVFormatContext* output_ctx;
    AVCodecContext* video_enc_ctx;
    AVCodecContext* audio_enc_ctx;
    const AVCodec* video_encoder;
    const AVCodec* audio_encoder;
    AVStream* video_out_stream;
    AVStream* audio_out_stream;
    AVFrame* decoded_picture;
    AVFrame* scaled_picture;
    AVAudioFifo* audio_fifo[2];
    int32_t video_codec_id;  // AVCodecID
    int32_t audio_codec_id;  // AVCodecID
    SwrContext* resampler;
    SwsContext* scaler;
    AVDictionary* encoder_options;
    int32_t video_stream_index;
    int32_t audio_stream_index;
    double input_start_s;
    double audio_out_pos_s;
    double video_out_pos_s;
    int32_t got_picture;
    int32_t next_video_pts;
    int32_t encoded_size;
    int32_t video_outbuf_size;
    uint8_t* audio_frame_buf;
    uint8_t* video_outbuf;
    std::atomic<uint8_t> stop_requested;
    uint8_t merge_mode;
    uint8_t reencode;
    std::string probe_path;                 // UTF-8
    std::vector<std::string> input_paths;   // UTF-8
    std::vector<std::string> output_paths;  // UTF-8
    std::string still_path;                 // UTF-8; the window owns the value it puts here
    std::atomic<uint8_t> file_status[MAX_JOB_FILES];
    double range_start_s[MAX_JOB_FILES];
    double range_end_s[MAX_JOB_FILES];
    double range_length_s[MAX_JOB_FILES];
    int32_t merge_total_s;
    std::atomic<int32_t> percent;
    int64_t range_start_us;
    int64_t range_end_us;
    int64_t duration_us;
    int32_t video_bit_rate;
    int32_t out_height;
    int32_t source_height;
    int32_t out_width;
    int32_t source_width;
    double out_frame_rate;
    double source_frame_rate;
    int32_t source_rate_den;
    int32_t source_rate_num;
    int32_t audio_bit_rate;
    int32_t audio_sample_rate;
    int32_t audio_channels;
    std::atomic<int32_t> current_file;
    int32_t listed_file_count;
    int32_t file_count;
};

// Gives a newly made record its starting values and returns it. Unlike the bare
// minimum the rest of the program needs, every field gets a defined value: a record
// read before it is written must not be undefined behaviour.
MediaJob* init_media_job(MediaJob* job);

// The merge's running total of merge_total_s: whole seconds of (total_s + length_ms /
// 1000.0), held within the 32-bit range.
int32_t add_merge_length(int32_t total_s, int32_t length_ms);

// n empty path slots; callers replace each slot they fill by the whole path.
std::vector<std::string> make_path_slots(int n);

// Opens job->probe_path, writes the media facts into the record, closes everything it
// opened on every path and returns PROBE_OK or a negative PROBE_* result.
int32_t probe_input(MediaJob* job);
