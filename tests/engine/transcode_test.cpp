// The re-encoding units on their own: real inputs through the transcoders into real
// files, checked with ffprobe and a full decode.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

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
