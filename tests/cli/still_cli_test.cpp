#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "tests/support/media_check.h"

using testing_support::cli_path;
using testing_support::fixture;
using testing_support::run_command;
using testing_support::temp_dir;

namespace {

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(CliStill, WritesThe320x240StillOfThePosition) {
    const std::string out = temp_dir() + "/at five.jpg";
    const auto r = run_command(
        {cli_path(), "still", fixture("numbered.mp4"), "--at", "00:00:05.000", "--out", out});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const auto probe = testing_support::ffprobe(out);
    ASSERT_FALSE(probe.is_null());
    EXPECT_EQ(probe["streams"][0]["codec_name"], "mjpeg");
    EXPECT_EQ(probe["streams"][0]["width"], 320);
    EXPECT_EQ(probe["streams"][0]["height"], 240);
    // numbered.mp4's key picture before 5 s is the one of 4.52 s, picture 113 (its recipe);
    // the picture shown at 5 s would be 125, the next key picture 149.
    EXPECT_EQ(testing_support::picture_numbers(out), std::vector<int>{113});
}

// No still: exit 1, one line saying why, and an earlier still left as it was.
TEST(CliStill, FailuresExitOneWithAReasonAndKeepTheEarlierStill) {
    const std::string dir = temp_dir();
    const std::string still = dir + "/image.jpg";
    ASSERT_EQ(run_command({cli_path(), "still", fixture("mpeg4_mp3.avi"), "--at", "00:00:02.000",
                           "--out", still})
                  .exit_code,
              0);
    const std::string earlier = contents(still);
    ASSERT_FALSE(earlier.empty());

    const struct {
        std::string source, at, out, reason;
    } cases[] = {
        {fixture("audio_only.mp3"), "00:00:01.000", still, "no video stream"},
        {fixture("no_such_file.mp4"), "00:00:01.000", still, "cannot be opened"},
        {fixture("text.txt"), "00:00:01.000", still, "cannot be opened"},
        {fixture("h264_aac.mp4"), "00:00:01.000", dir + "/no_folder/image.jpg",
         "cannot be written"},
        {fixture("h264_aac.mp4"), "1.5", still, "HH:MM:SS.mmm"},
        {fixture("h264_aac.mp4"), "00:61:00.000", still, "HH:MM:SS.mmm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source + " at " + c.at + " -> " + c.out);
        const auto r = run_command({cli_path(), "still", c.source, "--at", c.at, "--out", c.out});
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_TRUE(contents(still) == earlier) << "the earlier still changed";
    }
}

}  // namespace
