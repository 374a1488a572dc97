// The re-encoding units on their own: real inputs through the transcoders into real
// files, checked with ffprobe and a full decode.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/video_transcode.h"
#include "tests/engine/transcode_checks.h"
#include "tests/engine/transcode_harness.h"
#include "tests/support/media_check.h"

using namespace testing_support;
using namespace transcode_checks;

namespace {

HarnessChoice small_mp4() {
    HarnessChoice c;  // MPEG-4 and AAC into .mp4, 160*120, 44100 Hz stereo
    return c;
}

}  // namespace

// The rate each output is written at, as ffprobe reads it back: the chosen rate, or the
// source's (its whole frames per second) when the rate is kept.
TEST(VideoTranscode, WritesTheChosenOrTheSourcesRate) {
    struct Case {
        const char* source;
        double chosen;  // 0: keep the source's
        AVCodecID codec;
        const char* ext;
        double written_fps;
    };
    const Case cases[] = {
        {"h264_aac.mp4", 0.0, AV_CODEC_ID_MPEG4, ".mp4", 25.0},
        {"tc_part_b.mkv", 0.0, AV_CODEC_ID_H264, ".mp4", 30.0},
        // 30000/1 is read as 30000/1001 (the probe's correction), and kept as that.
        {"rate_30000.mp4", 0.0, AV_CODEC_ID_H264, ".mp4", 29.97},
        {"h264_aac.mp4", 29.97, AV_CODEC_ID_FLV1, ".flv", 29.97},
        {"h264_aac.mp4", 50.0, AV_CODEC_ID_H264, ".mp4", 50.0},
        {"h264_aac.mp4", 14.985, AV_CODEC_ID_WMV2, ".wmv", 14.985},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source << " at " << c.chosen << " fps");
        const std::string out = temp_dir() + "/rate" + c.ext;
        HarnessChoice choice = small_mp4();
        choice.frame_rate = c.chosen;
        choice.video_codec = c.codec;
        if (c.codec == AV_CODEC_ID_FLV1) choice.audio_codec = AV_CODEC_ID_MP3;
        if (c.codec == AV_CODEC_ID_WMV2) choice.audio_codec = AV_CODEC_ID_WMAV2;
        const auto r = run_transcode({{fixture(c.source), 0.0, 2.0}}, out, choice);
        ASSERT_EQ(r.error, 0) << r.where;
        EXPECT_EQ(decode_errors(out), "");
        const auto v = stream_of(ffprobe(out), "video");
        ASSERT_FALSE(v.is_null());
        int num = 0, den = 1;
        ASSERT_EQ(std::sscanf(v["avg_frame_rate"].get<std::string>().c_str(), "%d/%d", &num, &den),
                  2);
        ASSERT_NE(den, 0);
        EXPECT_NEAR(double(num) / den, c.written_fps, 0.05) << v["avg_frame_rate"];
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

// Every sound encoder gets the source's sound, converted to the form it takes (planar or
// interleaved, float or integer, another rate or channel count) and only when the form
// differs: the pitch of each second of numbered.mp4 (300 + 100 s Hz, 44.1 kHz stereo AAC,
// its recipe) is the pitch of the same moment in the output.
TEST(AudioTranscode, EveryEncoderKeepsThePitchAndConvertsOnlyWhenNeeded) {
    struct Case {
        AVCodecID video, audio;
        const char* ext;
        int rate, channels;
        bool resampled;
    };
    const Case cases[] = {
        // AAC decodes to what the AAC encoder takes: nothing to convert.
        {AV_CODEC_ID_MPEG4, AV_CODEC_ID_AAC, ".mp4", 44100, 2, false},
        {AV_CODEC_ID_MPEG4, AV_CODEC_ID_MP3, ".avi", 22050, 1, true},
        {AV_CODEC_ID_H264, AV_CODEC_ID_VORBIS, ".mkv", 48000, 2, true},
        {AV_CODEC_ID_WMV2, AV_CODEC_ID_WMAV2, ".wmv", 32000, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ext);
        const std::string out = temp_dir() + "/sound" + c.ext;
        HarnessChoice choice = small_mp4();
        choice.video_codec = c.video;
        choice.audio_codec = c.audio;
        choice.sample_rate = c.rate;
        choice.channels = c.channels;
        const auto r = run_transcode({{fixture("numbered.mp4"), 2.5, 2.0}}, out, choice);
        ASSERT_EQ(r.error, 0) << r.where;
        EXPECT_EQ(r.resampled, c.resampled);
        const auto a = stream_of(ffprobe(out), "audio");
        ASSERT_FALSE(a.is_null());
        EXPECT_EQ(a["sample_rate"], std::to_string(c.rate));
        EXPECT_EQ(a["channels"], c.channels);
        EXPECT_NEAR(stream_span(out, "a:0").length(), 2.0, 0.1);
        EXPECT_EQ(decode_errors(out), "");
        // Source seconds 2 and 3: 500 Hz, then 600 Hz.
        EXPECT_NEAR(tone_hz(out, 0.2), 500, 5);
        EXPECT_NEAR(tone_hz(out, 1.2), 600, 5);
    }
}

// 1.04 s (26 whole pictures at 25 fps) is 45864 samples at 44.1 kHz: 44 whole AAC frames
// and 808 samples. The last frame carries the 808 samples and 216 of silence.
TEST(AudioTranscode, LastFrameIsFilledWithSilence) {
    const std::string out = temp_dir() + "/pad.mp4";
    const int samples = 44 * 1024 + 808;
    const auto r =
        run_transcode({{fixture("h264_aac.mp4"), 2.0, samples / 44100.0}}, out, small_mp4());
    ASSERT_EQ(r.error, 0) << r.where;
    EXPECT_EQ(r.audio_frame_size, 1024);
    EXPECT_EQ(r.last_frame_samples, 808);
    const auto sound = decoded_sound(out);
    ASSERT_GE(sound.size(), size_t(45 * 1024));
    const size_t pad_start = 44 * 1024 + 808;
    const double tone = rms(sound, 1024, 40 * 1024);
    EXPECT_GT(tone, 0.05);
    EXPECT_LT(rms(sound, pad_start + 100, 45 * 1024), tone / 10);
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
