#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "tests/support/media_check.h"

using namespace testing_support;
using nlohmann::json;

namespace {

json probe_line(const std::string& path) {
    auto r = run_command({cli_path(), "probe", "--json", path});
    EXPECT_TRUE(r.err.empty()) << r.err;  // FFmpeg's log stays quiet without --verbose
    return json::parse(r.out, nullptr, false);
}

// The last stream of a kind, as the program chooses it.
json last_stream(const json& probe, const std::string& type) {
    json found;
    for (const auto& s : probe["streams"])
        if (s["codec_type"] == type) found = s;
    return found;
}

class ProbeAgreesWithFfprobe : public ::testing::TestWithParam<const char*> {};

TEST_P(ProbeAgreesWithFfprobe, OnEveryFact) {
    const std::string path = fixture(GetParam());
    const json ours = probe_line(path);
    const json theirs = ffprobe(path);
    ASSERT_TRUE(ours.is_object());
    ASSERT_TRUE(theirs.is_object());
    EXPECT_EQ(ours["result_name"], "PROBE_OK");
    EXPECT_TRUE(ours["has_duration"].get<bool>());

    const double duration_s = std::stod(theirs["format"]["duration"].get<std::string>());
    EXPECT_LE(std::llabs(ours["duration_us"].get<int64_t>() - std::llround(duration_s * 1e6)), 1);

    const json v = last_stream(theirs, "video");
    if (v.is_null()) {
        EXPECT_EQ(ours["video_stream_index"], -1);
        EXPECT_EQ(ours["video_codec"], "");
        EXPECT_EQ(ours["width"], 0);
    } else {
        EXPECT_EQ(ours["video_stream_index"], v["index"]);
        EXPECT_EQ(ours["video_codec"], v["codec_name"]);
        EXPECT_EQ(ours["width"], v["width"]);
        EXPECT_EQ(ours["height"], v["height"]);
        int num = 0, den = 0;
        char slash = 0;
        std::istringstream(v["r_frame_rate"].get<std::string>()) >> num >> slash >> den;
        if (den != 0 && num / den > 1000) den = 1001;
        EXPECT_EQ(ours["frame_rate_num"], num);
        EXPECT_EQ(ours["frame_rate_den"], den);
        EXPECT_EQ(ours["source_frame_rate"].get<double>(), den ? double(num / den) : 0.0);
    }

    const json a = last_stream(theirs, "audio");
    if (a.is_null()) {
        EXPECT_EQ(ours["audio_stream_index"], -1);
        EXPECT_EQ(ours["audio_codec"], "");
    } else {
        EXPECT_EQ(ours["audio_stream_index"], a["index"]);
        EXPECT_EQ(ours["audio_codec"], a["codec_name"]);
        EXPECT_EQ(std::to_string(ours["audio_sample_rate"].get<int>()), a["sample_rate"]);
        EXPECT_EQ(ours["audio_channels"], a["channels"]);
    }
}

INSTANTIATE_TEST_SUITE_P(Containers, ProbeAgreesWithFfprobe,
                         ::testing::Values("h264_aac.mp4", "mpeg4_aac.mov", "h264_vorbis.mkv",
                                           "mpeg4_mp3.avi", "flv1_mp3.flv", "wmv2_wma2.wmv",
                                           "mpeg2.ts", "audio_only.mp3", "two_streams.mkv",
                                           "rate_30000.mp4"));

TEST(ProbeCli, BadFilesGiveNamedNegativeResultsAndExitTwo) {
    struct Case {
        const char* file;
        const char* name;
        bool has_duration;
    };
    const Case cases[] = {{"empty.mp4", "PROBE_OPEN_FAILED", false},
                          {"random.bin", "PROBE_OPEN_FAILED", false},
                          {"truncated.mp4", "PROBE_OPEN_FAILED", false},
                          {"text.txt", "PROBE_OPEN_FAILED", false},
                          {"unknown_codec.avi", "PROBE_NO_VIDEO_DECODER", false},
                          {"no_duration.mkv", "PROBE_OK", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto r =
            run_command({cli_path(), "probe", "--json", fixture("h264_aac.mp4"), fixture(c.file)});
        EXPECT_EQ(r.exit_code, 2);
        std::istringstream lines(r.out);
        std::string first, second;
        std::getline(lines, first);
        std::getline(lines, second);
        const json good = json::parse(first, nullptr, false);
        const json bad = json::parse(second, nullptr, false);
        ASSERT_TRUE(bad.is_object()) << r.out;
        EXPECT_EQ(good["result_name"], "PROBE_OK");
        EXPECT_EQ(bad["result_name"], c.name);
        EXPECT_EQ(bad["has_duration"].get<bool>(), c.has_duration);
        EXPECT_EQ(bad["path"], fixture(c.file));
        if (std::string(c.name) != "PROBE_OK") {
            EXPECT_LT(bad["result"].get<int>(), 0);
        }
    }
}

TEST(ProbeCli, ExitStatusAndHumanOutput) {
    auto good = run_command({cli_path(), "probe", fixture("h264_aac.mp4")});
    EXPECT_EQ(good.exit_code, 0);
    EXPECT_NE(good.out.find("width                320"), std::string::npos) << good.out;
    EXPECT_NE(good.out.find("result_name          PROBE_OK"), std::string::npos);
    EXPECT_EQ(run_command({cli_path(), "probe"}).exit_code, 1);  // no file: usage
    EXPECT_EQ(run_command({cli_path(), "frobnicate"}).exit_code, 1);
    auto verbose = run_command({cli_path(), "--verbose", "probe", fixture("truncated.mp4")});
    EXPECT_EQ(verbose.exit_code, 2);
    EXPECT_FALSE(verbose.err.empty());  // FFmpeg's own complaint shows with --verbose
}

}  // namespace
