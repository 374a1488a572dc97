/*
 * Checks the CLI's probe command against ffprobe. Each fixture is probed with --json, and its
 * duration, chosen video and audio streams and frame rate are compared with ffprobe's own report,
 * with the last stream of each kind taken as the program's choice. Bad files are probed after a
 * good one in the same run, so one run shows the good line still printed, the bad line carrying a
 * named negative result, and exit status 2. The plain output is checked only for its aligned
 * labels.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "tests/support/media_check.h"

using namespace testing_support;
using nlohmann::json;

namespace {

json probe_line(const std::string& path) {
    // The whole stdout is parsed as one object, so this suits a single path only.
    auto r = run_command({cli_path(), "probe", "--json", path});
    EXPECT_TRUE(r.err.empty()) << r.err;  // FFmpeg's log stays quiet without --verbose
    // Parsing without exceptions turns malformed output into a discarded value, which the callers'
    // is_object asserts report instead of the test throwing.
    return json::parse(r.out, nullptr, false);
}

// The last stream of a kind, as the program chooses it.
json last_stream(const json& probe, const std::string& type) {
    // Starts null, so a file with no stream of this type returns null, and each later match
    // overwrites an earlier one.
    json found;
    for (const auto& s : probe["streams"])
        if (s["codec_type"] == type) found = s;
    return found;
}

// A fixture and the base frame rate the program reports for it: what its recipe in
// tests/fixtures/make_fixtures.sh asks for, except that 30000/1 (rate_30000.mp4) reads as
// 30000/1001, whole part 29.
struct ProbeCase {
    const char* file;
    // The expected frame_rate fraction, and the expected source_frame_rate, which is the
    // fraction's whole part (29 for 30000/1001).
    int rate_num, rate_den;
    double whole_rate;
};

class ProbeAgreesWithFfprobe : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(ProbeAgreesWithFfprobe, OnEveryFact) {
    const ProbeCase& c = GetParam();
    const std::string path = fixture(c.file);
    const json ours = probe_line(path);
    const json theirs = ffprobe(path);
    ASSERT_TRUE(ours.is_object());
    ASSERT_TRUE(theirs.is_object());
    EXPECT_EQ(ours["result_name"], "PROBE_OK");
    EXPECT_TRUE(ours["has_duration"].get<bool>());

    const double duration_s = std::stod(theirs["format"]["duration"].get<std::string>());
    // Our duration is whole microseconds, while ffprobe gives seconds as text: "10.024000" becomes
    // 10024000, and 10023999 or 10024001 still pass, allowing for rounding.
    EXPECT_LE(std::llabs(ours["duration_us"].get<int64_t>() - std::llround(duration_s * 1e6)), 1);

    const json v = last_stream(theirs, "video");
    // With no video stream the program still sends every field: index -1, an empty codec and width
    // 0.
    if (v.is_null()) {
        EXPECT_EQ(ours["video_stream_index"], -1);
        EXPECT_EQ(ours["video_codec"], "");
        EXPECT_EQ(ours["width"], 0);
    } else {
        EXPECT_EQ(ours["video_stream_index"], v["index"]);
        EXPECT_EQ(ours["video_codec"], v["codec_name"]);
        EXPECT_EQ(ours["width"], v["width"]);
        EXPECT_EQ(ours["height"], v["height"]);
        EXPECT_EQ(ours["frame_rate_num"], c.rate_num);
        EXPECT_EQ(ours["frame_rate_den"], c.rate_den);
        // An exact double comparison works because each expected rate is a whole number.
        EXPECT_EQ(ours["source_frame_rate"].get<double>(), c.whole_rate);
    }

    const json a = last_stream(theirs, "audio");
    if (a.is_null()) {
        EXPECT_EQ(ours["audio_stream_index"], -1);
        EXPECT_EQ(ours["audio_codec"], "");
    } else {
        EXPECT_EQ(ours["audio_stream_index"], a["index"]);
        EXPECT_EQ(ours["audio_codec"], a["codec_name"]);
        // ffprobe gives the sample rate as text and the program gives it as a number, so 44100 is
        // turned into "44100" to compare.
        EXPECT_EQ(std::to_string(ours["audio_sample_rate"].get<int>()), a["sample_rate"]);
        EXPECT_EQ(ours["audio_channels"], a["channels"]);
    }
}

INSTANTIATE_TEST_SUITE_P(Containers, ProbeAgreesWithFfprobe,
                         ::testing::Values(ProbeCase{"h264_aac.mp4", 25, 1, 25.0},
                                           ProbeCase{"mpeg4_aac.mov", 25, 1, 25.0},
                                           ProbeCase{"h264_vorbis.mkv", 25, 1, 25.0},
                                           ProbeCase{"mpeg4_mp3.avi", 25, 1, 25.0},
                                           ProbeCase{"flv1_mp3.flv", 25, 1, 25.0},
                                           ProbeCase{"wmv2_wma2.wmv", 25, 1, 25.0},
                                           ProbeCase{"mpeg2.ts", 25, 1, 25.0},
                                           ProbeCase{"audio_only.mp3", 0, 0, 0.0},
                                           // The last video stream is 160x120 at 30 fps.
                                           ProbeCase{"two_streams.mkv", 30, 1, 30.0},
                                           ProbeCase{"rate_30000.mp4", 30000, 1001, 29.0}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so
                             // "h264_aac.mp4" becomes "h264_aac_mp4".
                             std::string name = info.param.file;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

TEST(ProbeCli, BadFilesGiveNamedNegativeResultsAndExitTwo) {
    struct Case {
        const char* file;
        const char* name;
        bool has_duration;
    };
    // no_duration.mkv opens fine, so it shows PROBE_OK without a duration; every other case is a
    // failure.
    const Case cases[] = {{"empty.mp4", "PROBE_OPEN_FAILED", false},
                          {"random.bin", "PROBE_OPEN_FAILED", false},
                          {"truncated.mp4", "PROBE_OPEN_FAILED", false},
                          {"text.txt", "PROBE_OPEN_FAILED", false},
                          {"unknown_codec.avi", "PROBE_NO_VIDEO_DECODER", false},
                          {"no_duration.mkv", "PROBE_OK", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The good file goes first, so a bad file after it must still get its own second line and
        // make the whole run exit 2.
        auto r =
            run_command({cli_path(), "probe", "--json", fixture("h264_aac.mp4"), fixture(c.file)});
        EXPECT_EQ(r.exit_code, 2);
        std::istringstream lines(r.out);
        std::string first, second;
        std::getline(lines, first);
        std::getline(lines, second);
        // Each line is parsed on its own; a missing second line leaves an empty string, which
        // parses to a discarded value and fails the assert.
        const json good = json::parse(first, nullptr, false);
        const json bad = json::parse(second, nullptr, false);
        ASSERT_TRUE(bad.is_object()) << r.out;
        EXPECT_EQ(good["result_name"], "PROBE_OK");
        EXPECT_EQ(bad["result_name"], c.name);
        EXPECT_EQ(bad["has_duration"].get<bool>(), c.has_duration);
        // Without a duration there is no number to give, not a length of 0.
        if (!c.has_duration) {
            EXPECT_TRUE(bad["duration_us"].is_null()) << bad["duration_us"];
        }
        EXPECT_EQ(bad["path"], fixture(c.file));
        // Every named failure carries a negative numeric result; the number for PROBE_OK is not
        // checked.
        if (std::string(c.name) != "PROBE_OK") {
            EXPECT_LT(bad["result"].get<int>(), 0);
        }
    }
}

TEST(ProbeCli, ExitStatusAndHumanOutput) {
    auto good = run_command({cli_path(), "probe", fixture("h264_aac.mp4")});
    EXPECT_EQ(good.exit_code, 0);
    // The plain output pads each label to 21 characters, so "width" is followed by 16 spaces and
    // "result_name" by 10.
    EXPECT_NE(good.out.find("width                320"), std::string::npos) << good.out;
    EXPECT_NE(good.out.find("result_name          PROBE_OK"), std::string::npos);
    // Usage errors and --verbose: tests/cli/cli_input_test.cpp.
}

}  // namespace
