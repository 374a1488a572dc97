// The facts of a media file that adding it, the request builder and `velmora-cli probe`
// need, read once from the file.
#pragma once

#include <cstdint>
#include <string>

constexpr int32_t PROBE_OK = 0;
constexpr int32_t PROBE_OPEN_FAILED = -1;
constexpr int32_t PROBE_NO_STREAM_INFO = -2;
constexpr int32_t PROBE_NO_VIDEO_DECODER = -4;
constexpr int32_t PROBE_VIDEO_DECODER_FAILED = -5;

struct MediaFacts {
    std::string path;
    int32_t result = PROBE_OPEN_FAILED;  // PROBE_OK or a negative PROBE_* result
    // The container's duration; has_duration is false when it tells none.
    bool has_duration = false;
    int64_t duration_us = 0;
    int32_t video_stream_index = -1;  // the streams a job would use; -1: none
    int32_t audio_stream_index = -1;
    int32_t width = 0;
    int32_t height = 0;
    int32_t rate_num = 0;  // base frame rate (above 1000 fps corrected to n/1001)
    int32_t rate_den = 0;
    double frame_rate = 0.0;     // whole frames per second of that rate; 0: unknown
    int32_t video_codec_id = 0;  // AVCodecID; 0: no video
    int32_t video_bit_rate = 0;
    int32_t audio_codec_id = 0;  // AVCodecID; 0: no sound
    int32_t audio_bit_rate = 0;
    int32_t sample_rate = 0;
    int32_t channels = 0;

    bool ok() const { return result == PROBE_OK; }
    bool has_video() const { return ok() && video_stream_index >= 0; }
    // What adding a file asks: it opens and tells its length.
    bool usable() const { return ok() && has_duration; }
};

// Opens path, reads its facts and closes everything it opened.
MediaFacts probe_media(const std::string& path);

// Name of a PROBE_* result ("PROBE_OK", ...), "PROBE_UNKNOWN" for anything else.
const char* probe_result_name(int32_t result);

// FFmpeg's own log is silent in the program; the CLI turns it on with --verbose.
void set_ffmpeg_log_verbose(bool verbose);
