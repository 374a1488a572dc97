/*
 * Turns one probe of a file into a MediaFacts value: a job record is built on the heap, given its
 * starting values, pointed at the path and handed to probe_input, and its results are then copied
 * out. Two small helpers name a PROBE_* result and set FFmpeg's log level.
 */
#include "engine/media_probe.h"

#include <memory>

#include "engine/media_job.h"

extern "C" {
#include <libavutil/log.h>
}

MediaFacts probe_media(const std::string& path) {
    // The record is large (per-file tables of a whole merge); it lives on the heap.
    auto job = std::make_unique<MediaJob>();
    init_media_job(job.get());
    job->probe_path = path;
    MediaFacts f;
    f.path = path;
    f.result = probe_input(job.get());
    f.video_stream_index = job->video_stream_index;
    f.audio_stream_index = job->audio_stream_index;
    // On a failed probe only path, result and the two stream indexes are filled; every other field
    // keeps MediaFacts' defaults.
    if (!f.ok()) return f;
    f.duration_us = job->duration_us;
    // has_duration holds only when both range ends came out non-negative.
    f.has_duration = job->range_start_us >= 0 && job->range_end_us >= 0;
    f.width = job->source_width;
    f.height = job->source_height;
    // The frame-rate fields are copied only when a video stream was chosen; otherwise they stay 0.
    if (f.video_stream_index >= 0) {
        f.rate_num = job->source_rate_num;
        f.rate_den = job->source_rate_den;
        f.frame_rate = job->source_frame_rate;
    }
    f.video_codec_id = job->video_codec_id;
    f.video_bit_rate = job->video_bit_rate;
    f.audio_codec_id = job->audio_codec_id;
    f.audio_bit_rate = job->audio_bit_rate;
    f.sample_rate = job->audio_sample_rate;
    f.channels = job->audio_channels;
    return f;
}

const char* probe_result_name(int32_t result) {
    switch (result) {
        case PROBE_OK:
            return "PROBE_OK";
        case PROBE_OPEN_FAILED:
            return "PROBE_OPEN_FAILED";
        case PROBE_NO_STREAM_INFO:
            return "PROBE_NO_STREAM_INFO";
        case PROBE_NO_VIDEO_DECODER:
            return "PROBE_NO_VIDEO_DECODER";
        case PROBE_VIDEO_DECODER_FAILED:
            return "PROBE_VIDEO_DECODER_FAILED";
        default:
            return "PROBE_UNKNOWN";
    }
}

void set_ffmpeg_log_verbose(bool verbose) {
    // AV_LOG_QUIET silences FFmpeg's log entirely; verbose shows messages up to info level.
    av_log_set_level(verbose ? AV_LOG_INFO : AV_LOG_QUIET);
}
