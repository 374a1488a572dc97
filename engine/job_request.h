// What a front end asks the engine to do: plain data, no FFmpeg objects. The request
// builder of jobs/ (jobs/job_request_builder.h) makes these after its checks; the runner
// (engine/job_runner.h) carries them out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class JobMethod { COPY, REENCODE };

// The re-encoding profile: codecs by FFmpeg codec id (AVCodecID values), rates in bit/s
// and Hz. A frame rate of 0 keeps the source's rate.
struct OutputProfile {
    int32_t video_codec_id = 0;
    int32_t video_bit_rate = 0;
    int32_t width = 0;
    int32_t height = 0;
    double frame_rate = 0.0;
    int32_t audio_codec_id = 0;
    int32_t audio_bit_rate = 0;
    int32_t sample_rate = 0;
    int32_t channels = 0;
};

// One source of the job and the stretch of it that goes into the output, on the source's
// own time line in seconds counted from its start (a merge takes each file whole: 0 to
// its duration).
struct JobInput {
    std::string path;  // UTF-8
    double start_s = 0.0;
    double end_s = 0.0;
};

struct JobRequest {
    // One input: a cut. Several: a merge, joined in this order.
    std::vector<JobInput> inputs;
    bool merge = false;
    JobMethod method = JobMethod::COPY;
    OutputProfile profile;    // read only when method is REENCODE
    std::string output_path;  // UTF-8; the one file the job writes
};
