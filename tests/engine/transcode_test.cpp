// The re-encoding units on their own: real inputs through the transcoders into real
// files, checked with ffprobe and a full decode.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/video_transcode.h"
#include "tests/engine/transcode_checks.h"
#include "tests/engine/transcode_harness.h"
#include "tests/support/media_check.h"

using namespace testing_support;
using namespace transcode_checks;

namespace {

struct ProfileCase {
    const char* ext;
    AVCodecID video;
    AVCodecID audio;
    const char* format_name;  // as ffprobe names the container
    const char* video_name;
    const char* audio_name;
};

const ProfileCase PROFILES[] = {
    {".mp4", AV_CODEC_ID_MPEG4, AV_CODEC_ID_AAC, "mov,mp4", "mpeg4", "aac"},
    {".mp4", AV_CODEC_ID_H264, AV_CODEC_ID_AAC, "mov,mp4", "h264", "aac"},
    {".avi", AV_CODEC_ID_MPEG4, AV_CODEC_ID_MP3, "avi", "mpeg4", "mp3"},
    {".flv", AV_CODEC_ID_FLV1, AV_CODEC_ID_MP3, "flv", "flv1", "mp3"},
    {".wmv", AV_CODEC_ID_WMV2, AV_CODEC_ID_WMAV2, "asf", "wmv2", "wmav2"},
    {".mov", AV_CODEC_ID_MPEG4, AV_CODEC_ID_AAC, "mov,mp4", "mpeg4", "aac"},
    {".mkv", AV_CODEC_ID_H264, AV_CODEC_ID_VORBIS, "matroska", "h264", "vorbis"},
};

nlohmann::json stream_of(const nlohmann::json& probe, const std::string& type) {
    for (const auto& s : probe["streams"])
        if (s["codec_type"] == type) return s;
    return nullptr;
}

}  // namespace

class ProfileCut : public ::testing::TestWithParam<ProfileCase> {};

// A range that starts between key frames of a B-frame source: the output starts
// exactly at the start, in the profile's container and codecs, and its picture and
// sound both last the range.
TEST_P(ProfileCut, WritesTheRangeInTheProfile) {
    const ProfileCase& p = GetParam();
    const std::string out = temp_dir() + "/cut" + p.ext;
    HarnessChoice choice;
    choice.video_codec = p.video;
    choice.audio_codec = p.audio;
    choice.width = 176;
    choice.height = 144;
    choice.sample_rate = 22050;
    const double start = 2.36, length = 2.0;
    const auto r = run_transcode({{fixture("h264_aac.mp4"), start, length}}, out, choice);
    ASSERT_EQ(r.error, 0) << r.where;

    const auto probe = ffprobe(out);
    ASSERT_FALSE(probe.is_null());
    EXPECT_EQ(probe["format"]["format_name"].get<std::string>().rfind(p.format_name, 0), 0u)
        << probe["format"]["format_name"];
    const auto v = stream_of(probe, "video");
    const auto a = stream_of(probe, "audio");
    ASSERT_FALSE(v.is_null());
    ASSERT_FALSE(a.is_null());
    EXPECT_EQ(v["codec_name"], p.video_name);
    EXPECT_EQ(a["codec_name"], p.audio_name);
    EXPECT_EQ(v["width"], 176);
    EXPECT_EQ(v["height"], 144);
    EXPECT_EQ(a["sample_rate"], "22050");
    EXPECT_EQ(a["channels"], 2);
    EXPECT_EQ(decode_errors(out), "");

    const Span vs = stream_span(out, "v:0");
    const Span as = stream_span(out, "a:0");
    EXPECT_NEAR(vs.length(), length, 0.1);
    EXPECT_NEAR(as.length(), length, 0.1);
    // Containers without edit lists show the audio encoder's start-up delay as a small
    // shift of both streams.
    EXPECT_NEAR(vs.first, 0.0, 0.1);
    EXPECT_NEAR(as.first, vs.first, 0.1);

    // The first picture is the source's picture at the start, not its neighbours.
    const auto first = grey_picture(out, -1);
    const double at_start = picture_difference(first, grey_picture(fixture("h264_aac.mp4"), 2.36));
    const double before = picture_difference(first, grey_picture(fixture("h264_aac.mp4"), 2.28));
    const double after = picture_difference(first, grey_picture(fixture("h264_aac.mp4"), 2.44));
    EXPECT_LT(at_start * 3, before);
    EXPECT_LT(at_start * 3, after);
}

INSTANTIATE_TEST_SUITE_P(Presets, ProfileCut, ::testing::ValuesIn(PROFILES), [](const auto& info) {
    return std::string(info.param.video_name) + "_" + info.param.audio_name + "_" +
           (info.param.ext + 1);
});

namespace {

HarnessChoice small_mp4() {
    HarnessChoice c;  // MPEG-4 and AAC into .mp4, 160*120, 44100 Hz stereo
    return c;
}

}  // namespace

TEST(VideoTimeBase, KeepsOrChoosesTheRate) {
    struct Case {
        double chosen;
        AVRational source;
        AVCodecID codec;
        double job_rate;
        AVRational tb;
    };
    const Case cases[] = {
        {0.0, {25, 1}, AV_CODEC_ID_MPEG4, 25.0, {1001, 25025}},
        {0.0, {982057, 32768}, AV_CODEC_ID_MPEG4, 29.0, {100, 2997}},
        {0.0, {785645, 32768}, AV_CODEC_ID_MPEG4, 23.0, {1001, 24000}},
        {0.0, {982057, 32768}, AV_CODEC_ID_H264, 29.0, {32768, 982057}},
        {0.0, {30000, 1001}, AV_CODEC_ID_H264, 29.0, {1001, 30000}},
        {0.0, {18, 1}, AV_CODEC_ID_WMV2, 18.0, {1, 18}},
        {29.97, {25, 1}, AV_CODEC_ID_FLV1, 29.97, {1001, 30000}},
        {50.0, {25, 1}, AV_CODEC_ID_H264, 50.0, {1, 50}},
        {60.0, {25, 1}, AV_CODEC_ID_H264, 60.0, {1, 60}},
    };
    for (const auto& c : cases) {
        double rate = c.chosen;
        const AVRational tb = video_time_base_for(rate, c.source, c.codec);
        EXPECT_EQ(rate, c.job_rate) << c.source.num << "/" << c.source.den;
        EXPECT_EQ(tb.num, c.tb.num) << c.source.num << "/" << c.source.den << " " << c.chosen;
        EXPECT_EQ(tb.den, c.tb.den) << c.source.num << "/" << c.source.den << " " << c.chosen;
    }
}

// 25 fps written at 29.97 fps: pictures are repeated by their time, so the picture
// three seconds in is still the source's picture of that moment and the sound fits.
TEST(VideoTranscode, OtherFrameRateKeepsPictureWithSound) {
    const std::string out = temp_dir() + "/rate.mp4";
    HarnessChoice choice = small_mp4();
    choice.frame_rate = 29.97;
    const double start = 0.5, length = 4.0;
    const auto r = run_transcode({{fixture("h264_aac.mp4"), start, length}}, out, choice);
    ASSERT_EQ(r.error, 0) << r.where;
    EXPECT_EQ(r.video_tb_num, 1001);
    EXPECT_EQ(r.video_tb_den, 30000);
    EXPECT_EQ(decode_errors(out), "");
    const Span vs = stream_span(out, "v:0");
    const Span as = stream_span(out, "a:0");
    EXPECT_NEAR(vs.length(), length, 0.1);
    EXPECT_NEAR(as.length(), length, 0.1);
    EXPECT_NEAR(vs.packets, length * 29.97, 1.5);

    const auto shown = grey_picture(out, 3.0);
    const std::string src = fixture("h264_aac.mp4");
    const double in_step = picture_difference(shown, grey_picture(src, start + 3.0));
    EXPECT_LT(in_step * 3, picture_difference(shown, grey_picture(src, start + 2.8)));
    EXPECT_LT(in_step * 3, picture_difference(shown, grey_picture(src, start + 3.2)));
}

TEST(VideoTranscode, SourceRateIsKept) {
    const std::string out = temp_dir() + "/keep.mp4";
    const auto r = run_transcode({{fixture("h264_aac.mp4"), 1.0, 2.0}}, out, small_mp4());
    ASSERT_EQ(r.error, 0) << r.where;
    EXPECT_EQ(r.job_frame_rate, 25.0);
    const Span vs = stream_span(out, "v:0");
    EXPECT_NEAR(vs.packets, 50, 1);
    EXPECT_NEAR(vs.length(), 2.0, 0.1);
}

TEST(VideoTranscode, ZeroLengthCutWritesNoPicture) {
    const std::string out = temp_dir() + "/empty.mp4";
    HarnessChoice choice = small_mp4();
    choice.video_codec = AV_CODEC_ID_H264;
    const auto r = run_transcode({{fixture("h264_aac.mp4"), 3.0, 0.0}}, out, choice);
    ASSERT_EQ(r.error, 0) << r.where;
    const auto probe = ffprobe(out);
    ASSERT_FALSE(probe.is_null());
    // MP4 leaves out tracks without samples, as it does for the ffmpeg CLI.
    EXPECT_EQ(stream_span(out, "v:0").packets, 0);
    EXPECT_EQ(stream_span(out, "a:0").packets, 0);
}

// Files of different sizes, frame rates, sample rates and channel counts become one
// file in one profile; each starts where the one before it ends.
TEST(MergeTranscode, FilesOfDifferentFormsJoin) {
    const std::string out = temp_dir() + "/merged.mp4";
    HarnessChoice choice = small_mp4();
    choice.width = 320;
    choice.height = 240;
    choice.frame_rate = 29.97;
    const auto r = run_transcode(
        {{fixture("tc_part_a.mp4")}, {fixture("tc_part_b.mkv")}, {fixture("tc_part_c.avi")}}, out,
        choice);
    ASSERT_EQ(r.error, 0) << r.where;
    EXPECT_TRUE(r.resampled);
    ASSERT_EQ(r.file_start_s.size(), 3u);
    EXPECT_NEAR(r.file_start_s[1], 2.0, 0.1);
    EXPECT_NEAR(r.file_start_s[2], 4.0, 0.2);
    EXPECT_EQ(decode_errors(out), "");
    const auto probe = ffprobe(out);
    EXPECT_NEAR(std::stod(probe["format"]["duration"].get<std::string>()), 6.0, 0.2);
    EXPECT_NEAR(stream_span(out, "v:0").length(), 6.0, 0.2);
    EXPECT_NEAR(stream_span(out, "a:0").length(), 6.0, 0.2);
    // The third file's picture is on the output grid at its place.
    const auto shown = grey_picture(out, 4.5, 64, 48);
    EXPECT_LT(picture_difference(shown, grey_picture(fixture("tc_part_c.avi"), 0.5)),
              picture_difference(shown, grey_picture(fixture("tc_part_b.mkv"), 1.9)));
}

// The first file's sound runs 2 s past its picture: the second file's picture starts
// where its own sound starts, after the first file's sound.
TEST(MergeTranscode, LongerSoundPushesTheNextPicture) {
    const std::string out = temp_dir() + "/long.mp4";
    HarnessChoice choice = small_mp4();
    choice.frame_rate = 25.0;
    const auto r =
        run_transcode({{fixture("tc_long_audio.mp4")}, {fixture("tc_part_a.mp4")}}, out, choice);
    ASSERT_EQ(r.error, 0) << r.where;
    ASSERT_EQ(r.file_start_s.size(), 2u);
    EXPECT_NEAR(r.file_start_s[1], 3.0, 0.05);
    EXPECT_EQ(decode_errors(out), "");

    const auto pts = packet_pts(out, "v:0");
    ASSERT_FALSE(pts.empty());
    double after_gap = -1.0;
    for (size_t i = 1; i < pts.size(); ++i)
        if (pts[i] - pts[i - 1] > 1.0) after_gap = pts[i];
    EXPECT_NEAR(after_gap, 3.0, 0.05);
    EXPECT_NEAR(stream_span(out, "a:0").length(), 5.0, 0.1);
    EXPECT_NEAR(stream_span(out, "v:0").end, 5.0, 0.1);
    const auto shown = grey_picture(out, 4.0);
    const std::string second = fixture("tc_part_a.mp4");
    const double in_step = picture_difference(shown, grey_picture(second, 1.0));
    EXPECT_LT(in_step * 3, picture_difference(shown, grey_picture(second, 0.8)));
}

TEST(AudioTranscode, AacBitRateHasAFloor) {
    const std::pair<int, long long> cases[] = {{96000, 128000}, {192000, 192000}};
    for (const auto& [chosen, written] : cases) {
        const std::string out = temp_dir() + "/aac.mp4";
        HarnessChoice choice = small_mp4();
        choice.audio_bit_rate = chosen;
        const auto r = run_transcode({{fixture("h264_aac.mp4"), 1.0, 0.5}}, out, choice);
        ASSERT_EQ(r.error, 0) << r.where;
        EXPECT_EQ(r.audio_encoder_bit_rate, written) << chosen;
    }
}

TEST(AudioTranscode, ResamplesOnlyWhenTheFormDiffers) {
    struct Case {
        const char* source;
        const char* ext;
        AVCodecID video, audio;
        int rate, channels;
        bool resampled;
    };
    const Case cases[] = {
        // 44100 Hz stereo float to 22050 Hz mono 32-bit MP3.
        {"h264_aac.mp4", ".avi", AV_CODEC_ID_MPEG4, AV_CODEC_ID_MP3, 22050, 1, true},
        // AAC decodes to what the AAC encoder takes: nothing to convert.
        {"tc_part_a.mp4", ".mp4", AV_CODEC_ID_MPEG4, AV_CODEC_ID_AAC, 44100, 2, false},
    };
    for (const auto& c : cases) {
        const std::string out = temp_dir() + "/sound" + c.ext;
        HarnessChoice choice = small_mp4();
        choice.video_codec = c.video;
        choice.audio_codec = c.audio;
        choice.sample_rate = c.rate;
        choice.channels = c.channels;
        const auto r = run_transcode({{fixture(c.source), 0.5, 1.0}}, out, choice);
        ASSERT_EQ(r.error, 0) << r.where;
        EXPECT_EQ(r.resampled, c.resampled) << c.source;
        const auto a = stream_of(ffprobe(out), "audio");
        ASSERT_FALSE(a.is_null());
        EXPECT_EQ(a["sample_rate"], std::to_string(c.rate));
        EXPECT_EQ(a["channels"], c.channels);
        EXPECT_NEAR(stream_span(out, "a:0").length(), 1.0, 0.1) << c.source;
        EXPECT_EQ(decode_errors(out), "") << c.source;
    }
}

TEST(AudioTranscode, AacTakesFloatPlanarSamples) {
    const std::string out = temp_dir() + "/fmt.mp4";
    const auto r = run_transcode({{fixture("h264_aac.mp4"), 1.0, 0.5}}, out, small_mp4());
    ASSERT_EQ(r.error, 0) << r.where;
    EXPECT_EQ(r.audio_sample_format, AV_SAMPLE_FMT_FLTP);
}

// 43 whole AAC frames and 300 samples: the last frame carries the 300 samples and
// 724 of silence.
TEST(AudioTranscode, LastFrameIsFilledWithSilence) {
    const std::string out = temp_dir() + "/pad.mp4";
    const int samples = 43 * 1024 + 300;
    const auto r =
        run_transcode({{fixture("h264_aac.mp4"), 2.0, samples / 44100.0}}, out, small_mp4());
    ASSERT_EQ(r.error, 0) << r.where;
    EXPECT_EQ(r.audio_frame_size, 1024);
    EXPECT_EQ(r.last_frame_samples, 300);
    const auto sound = decoded_sound(out);
    ASSERT_GE(sound.size(), size_t(44 * 1024));
    const size_t pad_start = 43 * 1024 + 300;
    const double tone = rms(sound, 1024, 40 * 1024);
    EXPECT_GT(tone, 0.05);
    EXPECT_LT(rms(sound, pad_start + 200, 44 * 1024), tone / 10);
}

TEST(AudioTranscode, FlvTakesTheNearestRateItCanHold) {
    const std::string out = temp_dir() + "/rate.flv";
    HarnessChoice choice = small_mp4();
    choice.video_codec = AV_CODEC_ID_FLV1;
    choice.audio_codec = AV_CODEC_ID_MP3;
    choice.sample_rate = 48000;
    const auto r = run_transcode({{fixture("h264_aac.mp4"), 1.0, 1.0}}, out, choice);
    ASSERT_EQ(r.error, 0) << r.where;
    EXPECT_EQ(stream_of(ffprobe(out), "audio")["sample_rate"], "44100");
    EXPECT_EQ(decode_errors(out), "");
}
