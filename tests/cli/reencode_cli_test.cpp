// velmora-cli cut and merge with --reencode, end to end: real files through the CLI,
// outputs checked with ffprobe, a full decode and picture comparisons.
#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "tests/engine/transcode_checks.h"
#include "tests/support/media_check.h"

using namespace testing_support;
using namespace transcode_checks;

namespace {

// Runs velmora-cli with args and returns the result; the output path is its stdout line.
CommandResult cli(std::vector<std::string> args) {
    args.insert(args.begin(), cli_path());
    return run_command(args);
}

std::string output_path(const CommandResult& r) {
    std::string out = r.out;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

struct PresetCase {
    const char* preset;
    const char* ext;
    const char* format_name;
    const char* video;
    const char* audio;
    const char* size;
    int width, height;
    const char* sample_rate;
};

const PresetCase PRESETS[] = {
    {"0", ".mp4", "mov,mp4", "mpeg4", "aac", "640*480", 640, 480, "48000 Hz"},
    {"1", ".mp4", "mov,mp4", "h264", "aac", "320*240", 320, 240, "44100 Hz"},
    {"2", ".avi", "avi", "mpeg4", "mp3", "720*480", 720, 480, "32000 Hz"},
    {"3", ".flv", "flv", "flv1", "mp3", "320*240", 320, 240, "22050 Hz"},
    {"4", ".wmv", "asf", "wmv2", "wmav2", "640*480", 640, 480, "44100 Hz"},
    {"5", ".mov", "mov,mp4", "mpeg4", "aac", "320*240", 320, 240, "22050 Hz"},
    {"6", ".mkv", "matroska", "h264", "vorbis", "640*480", 640, 480, "48000 Hz"},
};

}  // namespace

class ReencodeCutPreset : public ::testing::TestWithParam<PresetCase> {};

// A 10 s range starting between key pictures of numbered.mp4 (B-frames; pictures carry
// their numbers, each second of sound its own pitch: tests/fixtures/extra_identity.sh).
TEST_P(ReencodeCutPreset, WritesTheRangeInThePreset) {
    const PresetCase& p = GetParam();
    const std::string src = fixture("numbered.mp4");
    const auto r = cli({"cut", src, "--start", "00:00:01.360", "--end", "00:00:11.360", "--out-dir",
                        temp_dir(), "--reencode", "--preset", p.preset, "--size", p.size,
                        "--sample-rate", p.sample_rate});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string out = output_path(r);
    EXPECT_EQ(std::filesystem::path(out).extension(), p.ext);
    EXPECT_EQ(std::filesystem::path(out).stem(), "numbered");

    const auto probe = ffprobe(out);
    ASSERT_FALSE(probe.is_null());
    EXPECT_EQ(probe["format"]["format_name"].get<std::string>().rfind(p.format_name, 0), 0u)
        << probe["format"]["format_name"];
    const auto v = stream_of(probe, "video");
    const auto a = stream_of(probe, "audio");
    ASSERT_FALSE(v.is_null());
    ASSERT_FALSE(a.is_null());
    EXPECT_EQ(v["codec_name"], p.video);
    EXPECT_EQ(a["codec_name"], p.audio);
    EXPECT_EQ(v["width"], p.width);
    EXPECT_EQ(v["height"], p.height);
    EXPECT_EQ(a["sample_rate"].get<std::string>() + " Hz", p.sample_rate);
    EXPECT_EQ(a["channels"], 2);
    EXPECT_EQ(decode_errors(out), "");

    // Pictures 34 (1.36 s at 25 fps) to 283, each once, in order: the source's rate is kept.
    std::vector<int> expected(250);
    std::iota(expected.begin(), expected.end(), 34);
    EXPECT_EQ(picture_numbers(out), expected);
    // The sound of the same moments: source seconds 1 and 10 (400 Hz, 1300 Hz).
    EXPECT_NEAR(tone_hz(out, 0.2), 400, 5);
    EXPECT_NEAR(tone_hz(out, 9.2), 1300, 5);
    const Span vs = stream_span(out, "v:0");
    const Span as = stream_span(out, "a:0");
    EXPECT_NEAR(as.length(), 10.0, 0.1);
    EXPECT_NEAR(vs.first, as.first, 0.1);
}

INSTANTIATE_TEST_SUITE_P(AllPresets, ReencodeCutPreset, ::testing::ValuesIn(PRESETS),
                         [](const auto& info) {
                             return std::string("preset_") + info.param.preset;
                         });

// 25 fps written at 29.97 fps stays in step; "source" keeps 25 fps.
TEST(ReencodeCut, FrameRateChoices) {
    const std::string src = fixture("h264_aac.mp4");
    struct Case {
        const char* text;
        double fps;
    };
    for (const Case c : {Case{"29.97 fps", 29.97}, Case{"source", 25.0}}) {
        const auto r = cli({"cut", src, "--start", "00:00:02.500", "--end", "00:00:12.500",
                            "--out-dir", temp_dir(), "--reencode", "--frame-rate", c.text});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        const std::string out = output_path(r);
        EXPECT_EQ(decode_errors(out), "") << c.text;
        const Span vs = stream_span(out, "v:0");
        const Span as = stream_span(out, "a:0");
        EXPECT_NEAR(vs.length(), 10.0, 0.1) << c.text;
        EXPECT_NEAR(as.length(), 10.0, 0.1) << c.text;
        EXPECT_NEAR(vs.packets / vs.length(), c.fps, 0.1) << c.text;
        // Near the end the picture still belongs with its moment of the source.
        const auto shown = grey_picture(out, 9.0);
        const double in_step = picture_difference(shown, grey_picture(src, 11.5));
        EXPECT_LT(in_step * 3, picture_difference(shown, grey_picture(src, 11.3))) << c.text;
        EXPECT_LT(in_step * 3, picture_difference(shown, grey_picture(src, 11.7))) << c.text;
    }
}

// What each dialog writes when nothing is changed. Cut: preset 0 (MPEG-4 and AAC in .mp4),
// 320*240, the source's frame rate (tc_part_b.mkv is 30 fps), 128 kbps at 44100 Hz stereo.
// Merge: 29.97 fps, 192 kbps AAC at 44100 Hz stereo, 320*240.
TEST(ReencodeDialogDefaults, CutAndMerge) {
    struct Case {
        std::vector<std::string> args;
        const char* frame_rate;
        double audio_bit_rate;
    };
    const Case cases[] = {
        {{"cut", fixture("tc_part_b.mkv")}, "30/1", 128000},
        {{"merge", fixture("tc_part_a.mp4"), fixture("tc_part_c.avi")}, "30000/1001", 192000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        auto args = c.args;
        for (const char* more : {"--out-dir", "", "--reencode"}) args.push_back(more);
        args[args.size() - 2] = temp_dir();
        const auto r = cli(args);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        const std::string out = output_path(r);
        EXPECT_EQ(std::filesystem::path(out).extension(), ".mp4");
        const auto probe = ffprobe(out);
        const auto v = stream_of(probe, "video");
        const auto a = stream_of(probe, "audio");
        ASSERT_FALSE(v.is_null());
        ASSERT_FALSE(a.is_null());
        EXPECT_EQ(v["codec_name"], "mpeg4");
        EXPECT_EQ(v["width"], 320);
        EXPECT_EQ(v["height"], 240);
        EXPECT_EQ(v["r_frame_rate"], c.frame_rate);
        EXPECT_EQ(a["codec_name"], "aac");
        EXPECT_EQ(a["sample_rate"], "44100");
        EXPECT_EQ(a["channels"], 2);
        EXPECT_NEAR(std::stod(a["bit_rate"].get<std::string>()), c.audio_bit_rate,
                    c.audio_bit_rate * 0.1);
        EXPECT_EQ(decode_errors(out), "");
    }
}

// AAC below 128 kb/s is written at 128 kb/s: the same sound as asked at 128 kb/s, less
// than at 160 kb/s.
TEST(ReencodeCut, AacBitRateFloor) {
    auto audio_rate = [](const char* text) {
        const auto r = cli({"cut", fixture("h264_aac.mp4"), "--end", "00:00:08.000", "--out-dir",
                            temp_dir(), "--reencode", "--audio-rate", text});
        EXPECT_EQ(r.exit_code, 0) << r.err;
        const auto a = stream_of(ffprobe(output_path(r)), "audio");
        return a.is_null() ? 0.0 : std::stod(a["bit_rate"].get<std::string>());
    };
    const double asked_96 = audio_rate("96 kbps");
    const double asked_128 = audio_rate("128 kbps");
    const double asked_160 = audio_rate("160 kbps");
    EXPECT_GT(asked_128, 0.0);
    EXPECT_NEAR(asked_96, asked_128, asked_128 * 0.01);
    EXPECT_GT(asked_160, asked_128 * 1.05);
}

// Three files of different sizes, frame rates, sample rates and channel counts, written
// as 22050 Hz mono MP3 in AVI.
TEST(ReencodeMerge, DifferentFilesJoinInOneProfile) {
    const auto r = cli({"merge", fixture("tc_part_a.mp4"), fixture("tc_part_b.mkv"),
                        fixture("tc_part_c.avi"), "--out-dir", temp_dir(), "--reencode", "--preset",
                        "2", "--size", "640*480", "--sample-rate", "22050 Hz", "--channels", "1"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string out = output_path(r);
    EXPECT_EQ(std::filesystem::path(out).filename(), "merged.avi");
    EXPECT_NE(r.err.find("file 3 of 3 done"), std::string::npos) << r.err;
    const auto probe = ffprobe(out);
    const auto v = stream_of(probe, "video");
    const auto a = stream_of(probe, "audio");
    ASSERT_FALSE(v.is_null());
    ASSERT_FALSE(a.is_null());
    EXPECT_EQ(v["codec_name"], "mpeg4");
    EXPECT_EQ(v["width"], 640);
    EXPECT_EQ(a["codec_name"], "mp3");
    EXPECT_EQ(a["sample_rate"], "22050");
    EXPECT_EQ(a["channels"], 1);
    EXPECT_EQ(decode_errors(out), "");
    EXPECT_NEAR(stream_span(out, "v:0").length(), 6.0, 0.2);
    EXPECT_NEAR(stream_span(out, "a:0").length(), 6.0, 0.2);
    EXPECT_NEAR(std::stod(probe["format"]["duration"].get<std::string>()), 6.0, 0.2);
}

// The first file's sound runs 2 s past its picture; the second file's picture begins
// with the second file's sound.
TEST(ReencodeMerge, LongerSoundKeepsTheNextPictureInStep) {
    const auto r = cli({"merge", fixture("tc_long_audio.mp4"), fixture("tc_part_a.mp4"),
                        "--out-dir", temp_dir(), "--reencode", "--frame-rate", "25.0 fps"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string out = output_path(r);
    EXPECT_EQ(decode_errors(out), "");
    EXPECT_NEAR(stream_span(out, "a:0").length(), 5.0, 0.1);
    EXPECT_NEAR(stream_span(out, "v:0").end, 5.0, 0.1);
    const auto shown = grey_picture(out, 3.5);
    const std::string second = fixture("tc_part_a.mp4");
    const double in_step = picture_difference(shown, grey_picture(second, 0.5));
    EXPECT_LT(in_step * 3, picture_difference(shown, grey_picture(second, 0.3)));
    EXPECT_LT(in_step * 3, picture_difference(shown, grey_picture(second, 0.7)));
}

// Values the dialogs do not offer are refused with the texts they do offer.
TEST(ReencodeOptions, RefusesValuesOutsideTheLists) {
    const std::string src = fixture("tc_part_a.mp4");
    const std::string dir = temp_dir();
    struct Case {
        std::vector<std::string> args;
        const char* named;  // part of the reason
    };
    const Case cases[] = {
        {{"cut", src, "--reencode", "--preset", "7"}, "\"6\""},
        {{"cut", src, "--reencode", "--size", "800*600"}, "\"1920*1080\""},
        {{"cut", src, "--reencode", "--video-rate", "3000kbps"}, "\"3000 kbps\""},
        {{"cut", src, "--reencode", "--frame-rate", "20.0 fps"}, "\"source\""},
        {{"cut", src, "--reencode", "--audio-rate", "64"}, "\"32 kbps\""},
        {{"cut", src, "--reencode", "--sample-rate", "8000 Hz"}, "\"48000 Hz\""},
        {{"cut", src, "--preset", "1"}, "--reencode"},
        {{"merge", src, src, "--reencode", "--frame-rate", "source"}, "\"20.0 fps\""},
        {{"merge", src, src, "--reencode", "--audio-rate", "32 kbps"}, "\"64 kbps\""},
        {{"merge", src, src, "--reencode", "--channels", "3"}, "\"2\""},
    };
    for (const auto& c : cases) {
        auto args = c.args;
        args.push_back("--out-dir");
        args.push_back(dir);
        const auto r = cli(args);
        EXPECT_EQ(r.exit_code, 2) << args[3] << " " << r.err;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir));
}

// Files a copy could not join are fine for re-encoding.
TEST(ReencodeMerge, JoinsWhatACopyRefuses) {
    const std::string a = fixture("tc_part_a.mp4");
    const std::string b = fixture("tc_part_c.avi");
    const auto copy = cli({"merge", a, b, "--out-dir", temp_dir()});
    EXPECT_EQ(copy.exit_code, 2);
    const auto r = cli({"merge", a, b, "--out-dir", temp_dir(), "--reencode", "--preset", "6"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(std::filesystem::path(output_path(r)).extension(), ".mkv");
    EXPECT_EQ(decode_errors(output_path(r)), "");
}
