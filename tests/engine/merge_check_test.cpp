// Which pairs of files a direct merge takes, and the first field that keeps it out.
#include "engine/merge_check.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/media_check.h"

using testing_support::fixture;
using testing_support::temp_dir;

namespace {

struct PairCase {
    const char* second;
    const char* field;  // "" when the pair is compatible
};

class DirectMergeCheck : public ::testing::TestWithParam<PairCase> {};

TEST_P(DirectMergeCheck, NamesTheFirstFieldThatDiffers) {
    const auto& c = GetParam();
    const MergeCheck r = direct_merge_compatible({fixture("h264_aac.mp4"), fixture(c.second)});
    EXPECT_EQ(r.compatible, std::string(c.field).empty());
    EXPECT_EQ(r.field, c.field);
    if (!r.compatible) {
        EXPECT_EQ(r.index, 1u);
        EXPECT_NE(r.first_value, r.second_value);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, DirectMergeCheck,
    ::testing::Values(PairCase{"copy_h264_aac_next.mp4", ""}, PairCase{"faststart.mp4", ""},
                      PairCase{"h264_vorbis.mkv", "extension"},
                      PairCase{"copy_h264_aac_small.mp4", "picture size"},
                      // same size and codec, turned 90 degrees by its display matrix
                      PairCase{"numbered_rotated.mp4", "rotation"},
                      PairCase{"copy_mpeg4_aac.mp4", "video codec"},
                      // same codec, 4:4:4 against 4:2:0: the profile already tells them apart
                      PairCase{"copy_h264_444.mp4", "video profile"},
                      PairCase{"copy_h264_aac_48k.mp4", "sample rate"},
                      PairCase{"copy_h264_aac_mono.mp4", "channel count"},
                      PairCase{"mpeg4_aac.mov", "extension"}),
    [](const auto& info) {
        std::string n = info.param.second;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(DirectMergeCheckRules, ExtensionIsComparedExactlyAndLaterPairsCount) {
    const std::string dir = temp_dir();
    const std::string upper = dir + "/clip.MP4";
    std::filesystem::copy_file(fixture("copy_h264_aac_next.mp4"), upper);
    MergeCheck r = direct_merge_compatible({fixture("h264_aac.mp4"), upper});
    EXPECT_EQ(r.field, "extension");

    // The second pair differs: the index names the later file of that pair.
    r = direct_merge_compatible({fixture("h264_aac.mp4"), fixture("copy_h264_aac_next.mp4"),
                                 fixture("copy_h264_aac_48k.mp4")});
    EXPECT_FALSE(r.compatible);
    EXPECT_EQ(r.field, "sample rate");
    EXPECT_EQ(r.index, 2u);

    // Same codec and profile, 4:2:0 against 4:4:4 pictures.
    r = direct_merge_compatible({fixture("copy_ffv1_420.mkv"), fixture("copy_ffv1_444.mkv")});
    EXPECT_EQ(r.field, "pixel format");
    EXPECT_EQ(r.first_value, "yuv420p");
    EXPECT_EQ(r.second_value, "yuv444p");

    r = direct_merge_compatible({fixture("h264_aac.mp4"), fixture("random.bin")});
    EXPECT_EQ(r.field, "unreadable");
    EXPECT_EQ(r.index, 1u);
}

}  // namespace
