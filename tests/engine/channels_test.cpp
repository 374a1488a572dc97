// Sound of any channel count is re-encoded into the profile's channels; a count beyond
// what the job takes fails with its reason, never a crash.
#include <gtest/gtest.h>

#include "engine/job_runner.h"
#include "engine/media_probe.h"
#include "tests/support/media_check.h"

extern "C" {
#include <libavcodec/codec_id.h>
}

using namespace testing_support;

namespace {

JobResult reencode_cut(const std::string& source, const std::string& out) {
    set_ffmpeg_log_verbose(false);
    JobRequest r;
    r.inputs = {{source, 0.5, 1.5}};
    r.output_path = out;
    r.method = JobMethod::REENCODE;
    r.profile = {AV_CODEC_ID_MPEG4, 1000000, 160, 120, 0.0, AV_CODEC_ID_AAC, 128000, 44100, 2};
    CJobRunner runner;
    runner.start(r, {});
    runner.wait();
    return runner.last_result();
}

// channels_N.mkv (tests/fixtures/extra_channels.sh): a 440 Hz tone on every one of N
// channels that carry no names. Each count from 1 to 64 becomes a stereo file that holds
// the tone.
TEST(ManyChannels, EveryCountUpTo64BecomesTheProfilesChannels) {
    for (int n : {1, 2, 6, 8, 9, 16, 64}) {
        SCOPED_TRACE(testing::Message() << n << " channels");
        const std::string source = fixture("channels_" + std::to_string(n) + ".mkv");
        ASSERT_EQ(stream_of(ffprobe(source), "audio")["channels"], n) << "the fixture";
        const std::string out = temp_dir() + "/out.mp4";
        const JobResult result = reencode_cut(source, out);
        ASSERT_TRUE(result.all_done()) << result.files[0].reason.text();
        EXPECT_EQ(decode_errors(out), "");
        const auto audio = stream_of(ffprobe(out), "audio");
        ASSERT_FALSE(audio.is_null());
        EXPECT_EQ(audio["channels"], 2);
        EXPECT_NEAR(tone_hz(out, 0.3, 0.4), 440, 5);
    }
}

TEST(ManyChannels, MoreThan64FailWithTheirReason) {
    const std::string dir = temp_dir();
    const JobResult result = reencode_cut(fixture("channels_65.mkv"), dir + "/out.mp4");
    ASSERT_EQ(result.files.size(), 1u);
    EXPECT_EQ(result.files[0].status, FileStatus::FAILED);
    EXPECT_EQ(result.files[0].reason.error, "Operation not supported");
}

}  // namespace
