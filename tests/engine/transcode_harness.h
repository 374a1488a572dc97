// A small stand-in for the conversion worker: demuxes inputs, feeds the transcoders,
// muxes into a real file. Lets the transcoders be checked on their own.
#pragma once

#include <string>
#include <vector>

extern "C" {
#include <libavcodec/codec_id.h>
}

struct HarnessInput {
    std::string path;
    double start_s = 0.0;
    double length_s = -1.0;  // negative: the whole file (merge)
};

struct HarnessChoice {
    AVCodecID video_codec = AV_CODEC_ID_MPEG4;
    AVCodecID audio_codec = AV_CODEC_ID_AAC;
    int video_bit_rate = 1000000;
    int width = 160;
    int height = 120;
    double frame_rate = 0.0;  // 0: keep the source's
    int audio_bit_rate = 128000;
    int sample_rate = 44100;
    int channels = 2;
};

struct HarnessResult {
    int error = 0;  // 0 or the first negative AVERROR
    std::string where;
    long long video_encoder_bit_rate = 0;
    long long audio_encoder_bit_rate = 0;
    int audio_frame_size = 0;
    int audio_sample_format = -1;
    bool resampled = false;  // any file went through the resampler
    int last_frame_samples = 0;
    double job_frame_rate = 0.0;  // out_frame_rate after the keep-the-rate rule
    int video_tb_num = 0, video_tb_den = 0;
    std::vector<double> file_start_s;  // timeline offset given to each file
};

HarnessResult run_transcode(const std::vector<HarnessInput>& inputs, const std::string& out_path,
                            const HarnessChoice& choice);
