// Every bit rate the dialogs offer gives a playable file: an encoder that refuses one gets
// the nearest it takes, and the job reports the rate it applied. Which rates an encoder
// takes is asked of the ffmpeg CLI, with the same encoder, sample rate and channels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "engine/job_runner.h"
#include "engine/media_probe.h"
#include "tests/support/media_check.h"

extern "C" {
#include <libavcodec/codec_id.h>
}

using namespace testing_support;

namespace {

// The bit rates the settings dialogs offer (jobs/output_profiles.cpp's lists), in bit/s.
constexpr int OFFERED[] = {32000, 64000, 96000, 128000, 160000, 192000, 256000, 320000};

bool ffmpeg_takes(const char* encoder, int bit_rate, int sample_rate) {
    return run_command({"ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                        "sine=duration=0.2:sample_rate=" + std::to_string(sample_rate), "-ac", "2",
                        "-c:a", encoder, "-b:a", std::to_string(bit_rate), "-f", "null", "-"})
               .exit_code == 0;
}

// Every offered bit rate of every sound encoder the profiles use, at every sample rate the
// dialogs offer.
TEST(AudioRates, EveryOfferedRateGivesAPlayableFileAtTheNearestRateTheEncoderTakes) {
    struct Codec {
        const char* encoder;  // as the ffmpeg CLI names it
        AVCodecID video, audio;
        const char* ext;
    };
    const Codec codecs[] = {
        {"libvorbis", AV_CODEC_ID_H264, AV_CODEC_ID_VORBIS, ".mkv"},
        {"aac", AV_CODEC_ID_MPEG4, AV_CODEC_ID_AAC, ".mp4"},
        {"libmp3lame", AV_CODEC_ID_MPEG4, AV_CODEC_ID_MP3, ".avi"},
        {"wmav2", AV_CODEC_ID_WMV2, AV_CODEC_ID_WMAV2, ".wmv"},
    };
    set_ffmpeg_log_verbose(false);
    for (const Codec& c : codecs) {
        for (const int sample_rate : {22050, 32000, 44100, 48000}) {
            for (const int bit_rate : OFFERED) {
                SCOPED_TRACE(testing::Message()
                             << c.encoder << " " << bit_rate << " at " << sample_rate);
                const std::string out = temp_dir() + "/rate" + c.ext;
                JobRequest r;
                r.inputs = {{fixture("numbered.mp4"), 2.5, 3.5}};
                r.output_path = out;
                r.method = JobMethod::REENCODE;
                r.profile = {c.video, 500000, 160, 120, 0.0, c.audio, bit_rate, sample_rate, 2};
                CJobRunner runner;
                runner.start(r, {});
                runner.wait();
                const JobResult result = runner.last_result();
                ASSERT_TRUE(result.all_done()) << result.files[0].reason.text();
                EXPECT_EQ(decode_errors(out), "");
                // Source second 2 (numbered.mp4's recipe: 500 Hz).
                EXPECT_NEAR(tone_hz(out, 0.2), 500, 5);
                const auto audio = stream_of(ffprobe(out), "audio");
                ASSERT_FALSE(audio.is_null());
                EXPECT_EQ(audio["sample_rate"], std::to_string(result.applied.sample_rate));
                EXPECT_EQ(result.applied.sample_rate, sample_rate);

                // The rate applied: the one asked when the encoder takes it, else one it
                // takes with no nearer offered rate that it takes. AAC below 128 kbps is
                // written at 128 kbps, the program's own floor.
                const int asked =
                    c.audio == AV_CODEC_ID_AAC ? std::max(bit_rate, 128000) : bit_rate;
                const int applied = result.applied.audio_bit_rate;
                if (ffmpeg_takes(c.encoder, asked, sample_rate)) {
                    // Taken, at most held to the encoder's own ceiling for the sample rate
                    // (AAC keeps 22.05 kHz stereo to 264.6 kbps).
                    EXPECT_LE(applied, asked);
                    EXPECT_GE(applied, asked * 3 / 4);
                    continue;
                }
                EXPECT_TRUE(ffmpeg_takes(c.encoder, applied, sample_rate)) << applied;
                for (int offered : OFFERED) {
                    if (std::abs(offered - asked) < std::abs(applied - asked)) {
                        EXPECT_FALSE(ffmpeg_takes(c.encoder, offered, sample_rate))
                            << offered << " is nearer and taken";
                    }
                }
            }
        }
    }
}

}  // namespace
