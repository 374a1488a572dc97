// Every bit rate the dialogs offer gives a playable file: an encoder that refuses one gets
// the nearest it takes, and the job reports the rate it applied. Which rates an encoder
// takes is asked of the ffmpeg CLI, with the same encoder, sample rate and channels.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/job_runner.h"
#include "engine/media_probe.h"
#include "tests/support/media_check.h"

extern "C" {
#include <libavcodec/codec_id.h>
}

using namespace testing_support;

namespace {

// The bit rates the settings dialogs offer, in bit/s.
constexpr int OFFERED[] = {32000,  48000,  64000,  80000,  96000,  112000,
                           128000, 160000, 192000, 224000, 256000, 320000};

bool ffmpeg_takes(const char* encoder, int bit_rate, int sample_rate) {
    return run_command({"ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                        "sine=duration=0.2:sample_rate=" + std::to_string(sample_rate), "-ac", "2",
                        "-c:a", encoder, "-b:a", std::to_string(bit_rate), "-f", "null", "-"})
               .exit_code == 0;
}

TEST(AudioRates, ARefusedRateBecomesTheNearestTheEncoderTakes) {
    struct Case {
        const char* encoder;  // as the ffmpeg CLI names it
        AVCodecID video, audio;
        const char* ext;
        int bit_rate, sample_rate;
    };
    const Case cases[] = {
        {"libvorbis", AV_CODEC_ID_H264, AV_CODEC_ID_VORBIS, ".mkv", 32000, 44100},
        {"libvorbis", AV_CODEC_ID_H264, AV_CODEC_ID_VORBIS, ".mkv", 32000, 48000},
        {"libvorbis", AV_CODEC_ID_H264, AV_CODEC_ID_VORBIS, ".mkv", 256000, 22050},
        {"libvorbis", AV_CODEC_ID_H264, AV_CODEC_ID_VORBIS, ".mkv", 320000, 22050},
        {"libvorbis", AV_CODEC_ID_H264, AV_CODEC_ID_VORBIS, ".mkv", 128000, 44100},
        {"libmp3lame", AV_CODEC_ID_MPEG4, AV_CODEC_ID_MP3, ".avi", 320000, 22050},
        {"wmav2", AV_CODEC_ID_WMV2, AV_CODEC_ID_WMAV2, ".wmv", 32000, 48000},
        {"aac", AV_CODEC_ID_MPEG4, AV_CODEC_ID_AAC, ".mp4", 320000, 48000},
    };
    set_ffmpeg_log_verbose(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.encoder << " " << c.bit_rate << " at " << c.sample_rate);
        const std::string out = temp_dir() + "/rate" + c.ext;
        JobRequest r;
        r.inputs = {{fixture("numbered.mp4"), 2.5, 4.5}};
        r.output_path = out;
        r.method = JobMethod::REENCODE;
        r.profile = {c.video, 1000000, 320, 240, 0.0, c.audio, c.bit_rate, c.sample_rate, 2};
        CJobRunner runner;
        runner.start(r, {});
        runner.wait();
        const JobResult result = runner.last_result();
        ASSERT_TRUE(result.all_done()) << result.files[0].reason.text();
        EXPECT_EQ(decode_errors(out), "");
        // Source seconds 2 and 3 (numbered.mp4's recipe: 500 Hz, then 600 Hz).
        EXPECT_NEAR(tone_hz(out, 0.2), 500, 5);
        EXPECT_NEAR(tone_hz(out, 1.2), 600, 5);

        const int applied = result.applied.audio_bit_rate;
        EXPECT_EQ(result.applied.sample_rate, c.sample_rate);
        if (ffmpeg_takes(c.encoder, c.bit_rate, c.sample_rate)) {
            EXPECT_EQ(applied, c.bit_rate);
            continue;
        }
        EXPECT_NE(applied, c.bit_rate);
        EXPECT_TRUE(ffmpeg_takes(c.encoder, applied, c.sample_rate)) << applied;
        for (int offered : OFFERED) {
            if (std::abs(offered - c.bit_rate) < std::abs(applied - c.bit_rate)) {
                EXPECT_FALSE(ffmpeg_takes(c.encoder, offered, c.sample_rate))
                    << offered << " is nearer and taken";
            }
        }
    }
}

}  // namespace
