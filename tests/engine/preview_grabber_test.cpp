#include "engine/preview_grabber.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "engine/jpeg_still.h"
#include "tests/engine/still_check.h"
#include "tests/support/media_check.h"

namespace fs = std::filesystem;
using testing_support::fixture;
using testing_support::temp_dir;

namespace {

// As the window and the CLI do it: the picture in memory, then the JPEG.
int32_t grab_at(const std::string& path, double position, const std::string& still) {
    const StillPicture picture = grab_picture(path, position, STILL_WIDTH, STILL_HEIGHT);
    if (!picture.ok()) return picture.result;
    EXPECT_EQ(picture.rgb.size(), size_t(STILL_WIDTH) * STILL_HEIGHT * 3);
    return write_jpeg_still(still, picture) ? STILL_WRITTEN : STILL_WRITE_FAILED;
}

void expect_still_format(const std::string& still) {
    const auto jpeg = still_check::read_jpeg(still);
    ASSERT_TRUE(jpeg.readable) << still;
    EXPECT_EQ(jpeg.width, 320);
    EXPECT_EQ(jpeg.height, 240);
    EXPECT_EQ(jpeg.components, 3);
    EXPECT_EQ(jpeg.frame_marker, 0xC0) << "not a baseline JPEG";
    EXPECT_EQ(jpeg.luma_quant, still_check::expected_quant(true, 80));
    EXPECT_EQ(jpeg.chroma_quant, still_check::expected_quant(false, 80));
}

std::vector<std::string> files_in(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    return names;
}

class StillPositions : public ::testing::TestWithParam<const char*> {};

// At the start, a quarter, the middle and the end the still is the key frame at or
// before the position, compared with what the ffmpeg CLI decodes there.
TEST_P(StillPositions, ShowsTheKeyFrameAtOrBeforeThePosition) {
    const std::string src = fixture(GetParam());
    const std::string dir = temp_dir();
    const MediaFacts facts = probe_media(src);
    ASSERT_TRUE(facts.usable());
    const double duration = facts.duration_us / 1e6;
    ASSERT_GT(duration, 0);
    for (const double fraction : {0.0, 0.25, 0.5, 1.0}) {
        const double position = duration * fraction;
        SCOPED_TRACE(testing::Message() << GetParam() << " at " << position << " s");
        const std::string still = dir + "/image.jpg";
        ASSERT_EQ(grab_at(src, position, still), STILL_WRITTEN);
        expect_still_format(still);

        const double key = still_check::key_frame_time_at_or_before(src, position);
        ASSERT_GE(key, 0);
        const auto expected = still_check::ffmpeg_picture_at(src, key);
        ASSERT_FALSE(expected.empty());
        const double db = still_check::psnr(still_check::read_jpeg(still).rgb, expected);
        EXPECT_GT(db, 30.0) << "key frame at " << key;
    }
    EXPECT_EQ(files_in(dir), std::vector<std::string>{"image.jpg"}) << "temporary files left";
}

INSTANTIATE_TEST_SUITE_P(Containers, StillPositions,
                         ::testing::Values("h264_aac.mp4", "h264_vorbis.mkv", "mpeg4_mp3.avi",
                                           "mpeg4_aac.mov", "mpeg2.ts", "still_h264.ts",
                                           "still_wide_1920x800.mp4", "still_offset.mkv",
                                           "still_offset.mp4", "still_interlaced.mp4"),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// Every grab that cannot make a still leaves the earlier one exactly as it was.
TEST(StillFailures, WriteNothingAndKeepTheEarlierStill) {
    const std::string dir = temp_dir();
    const std::string still = dir + "/image.jpg";
    ASSERT_EQ(grab_at(fixture("mpeg4_aac.mov"), 2.0, still), STILL_WRITTEN);
    const std::string earlier = still_check::read_file(still);
    ASSERT_FALSE(earlier.empty());

    const std::string not_a_folder = dir + "/plain_file";
    { std::ofstream(not_a_folder) << "x"; }
    const struct {
        std::string source;
        std::string target;
        int32_t result;
    } cases[] = {
        {fixture("audio_only.mp3"), still, STILL_NO_VIDEO},
        {fixture("cover_art.mp3"), still, STILL_NO_VIDEO},
        {fixture("no_such_file.mp4"), still, STILL_OPEN_FAILED},
        {fixture("random.bin"), still, STILL_OPEN_FAILED},
        {fixture("empty.mp4"), still, STILL_OPEN_FAILED},
        {fixture("text.txt"), still, STILL_OPEN_FAILED},
        {fixture("h264_aac.mp4"), dir + "/missing_folder/image.jpg", STILL_WRITE_FAILED},
        {fixture("h264_aac.mp4"), not_a_folder + "/image.jpg", STILL_WRITE_FAILED},
        {fixture("h264_aac.mp4"), dir, STILL_WRITE_FAILED},  // the target is a folder
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source + " -> " + c.target);
        EXPECT_EQ(grab_at(c.source, 1.0, c.target), c.result);
        EXPECT_TRUE(still_check::read_file(still) == earlier) << "the earlier still changed";
    }
    auto names = files_in(dir);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"image.jpg", "plain_file"}));
}

// The still of a 1920 x 800 source fills 320 x 240: stretched, not letter-boxed.
TEST(StillShape, WideSourceIsStretched) {
    const std::string src = fixture("still_wide_1920x800.mp4");
    const std::string still = temp_dir() + "/image.jpg";
    ASSERT_EQ(grab_at(src, 0.0, still), STILL_WRITTEN);
    const auto jpeg = still_check::read_jpeg(still);
    ASSERT_EQ(jpeg.width, 320);
    ASSERT_EQ(jpeg.height, 240);
    const auto stretched = still_check::ffmpeg_picture_at(src, 0.0);
    const auto boxed = still_check::ffmpeg_picture_at(
        src, 0.0, "scale=320:133:" + still_check::SCALE_FLAGS + ",pad=320:240:0:53");
    EXPECT_GT(still_check::psnr(jpeg.rgb, stretched), 30.0);
    EXPECT_LT(still_check::psnr(jpeg.rgb, boxed), 20.0);
}

// The last video stream is the one previewed (160 x 120 at 30 fps in this file).
TEST(StillStreams, LastVideoStreamIsShown) {
    const std::string src = fixture("two_streams.mkv");
    const std::string still = temp_dir() + "/image.jpg";
    ASSERT_EQ(grab_at(src, 0.0, still), STILL_WRITTEN);
    const auto expected = still_check::ffmpeg_picture_at(src, 0.0);
    EXPECT_GT(still_check::psnr(still_check::read_jpeg(still).rgb, expected), 30.0);
}

// The still is the key picture at or before the position, never the one after it nor the
// exact picture: numbered.mp4's pictures carry their numbers, its key pictures lie at
// 0, 1.48, 3.08, 4.52, 5.96, 7.40, 9.00 and 10.44 s (its recipe), 25 pictures a second.
TEST(StillPicture, IsTheKeyPictureAtOrBeforeThePosition) {
    const struct {
        double position;
        int number;
    } cases[] = {{0.0, 0}, {0.5, 0}, {3.04, 37}, {3.08, 77}, {3.12, 77}, {5.0, 113}, {11.96, 261}};
    const std::string dir = temp_dir();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.position << " s");
        const std::string still = dir + "/still.jpg";
        ASSERT_EQ(grab_at(fixture("numbered.mp4"), c.position, still), STILL_WRITTEN);
        EXPECT_EQ(testing_support::picture_numbers(still), std::vector<int>{c.number});
    }
}

// The same on containers whose bytes are not in proportion to time, with late and
// wrapping clocks and without an index: the expected picture is the source's own key
// picture at or before the position (ffprobe's key flags and times, the numbers the
// pictures carry). The positions' key pictures lie in the fixtures' flat seconds: the
// colour noise of the others clips in RGB and blurs the numbers a still shows.
TEST(StillPicture, KeyPictureOnEveryContainer) {
    const struct {
        const char* file;
        double position;
    } cases[] = {{"numbered_vbr_h264.ts", 7.3},  {"numbered_vbr_h264.ts", 2.0},
                 {"numbered_vbr_mpeg2.ts", 4.7}, {"numbered_vbr.mpg", 4.7},
                 {"numbered_late.ts", 9.9},      {"numbered_wrap.ts", 9.0},
                 {"numbered_one_key.mkv", 4.3},  {"numbered.wmv", 8.3}};
    const std::string dir = temp_dir();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << " at " << c.position << " s");
        int expected = -1;
        for (const auto& p : testing_support::numbered_pictures(fixture(c.file)))
            if (p.key && p.time_s <= c.position + 1e-6) expected = p.number;
        ASSERT_GE(expected, 0);
        const std::string still = dir + "/still.jpg";
        ASSERT_EQ(grab_at(fixture(c.file), c.position, still), STILL_WRITTEN);
        EXPECT_EQ(testing_support::picture_numbers(still), std::vector<int>{expected});
    }
}

// A picture whose display matrix turns it is grabbed upright, as players (and the ffmpeg
// CLI, which turns it on decoding) show it; the picture unturned must not match.
TEST(StillPicture, TurnedPicturesComeUpright) {
    const std::string src = fixture("numbered_rotated.mp4");
    const StillPicture picture = grab_picture(src, 2.0, 240, 320);
    ASSERT_TRUE(picture.ok());
    ASSERT_EQ(picture.rgb.size(), size_t(240) * 320 * 3);
    // The key picture at or before 2 s is the one of 1.48 s, picture 37, whose three bands
    // differ (numbered.mp4's recipe): turned or not, it looks different.
    const auto upright = still_check::ffmpeg_picture_at(
        src, 1.48, "scale=240:320:" + still_check::SCALE_FLAGS, picture.rgb.size());
    const auto unturned = still_check::ffmpeg_picture_at(
        src, 1.48, "transpose=cclock,scale=240:320:" + still_check::SCALE_FLAGS,
        picture.rgb.size());
    EXPECT_GT(still_check::psnr(picture.rgb, upright), 30.0);
    EXPECT_LT(still_check::psnr(picture.rgb, unturned), 20.0);
}

// The picture comes back at the size asked for, whatever the still's size; grabs on
// several threads at once (as the window's and a CLI's could) each get their own file's
// picture.
TEST(StillPicture, AnySizeAndSideBySide) {
    const struct {
        const char* file;
        int width, height;
    } cases[] = {{"h264_aac.mp4", 64, 48},
                 {"still_wide_1920x800.mp4", 640, 266},
                 {"mpeg4_aac.mov", 1, 1},
                 {"two_streams.mkv", 161, 121}};
    std::vector<StillPicture> pictures(std::size(cases));
    {
        std::vector<std::jthread> threads;
        for (size_t i = 0; i < std::size(cases); ++i)
            threads.emplace_back([&, i] {
                pictures[i] =
                    grab_picture(fixture(cases[i].file), 0.0, cases[i].width, cases[i].height);
            });
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].file);
        ASSERT_TRUE(pictures[i].ok()) << pictures[i].result;
        EXPECT_EQ(pictures[i].width, cases[i].width);
        EXPECT_EQ(pictures[i].height, cases[i].height);
        ASSERT_EQ(pictures[i].rgb.size(), size_t(cases[i].width) * cases[i].height * 3);
        // Below about half the source's size the two scalers' filters part ways.
        if (cases[i].width < 160) continue;
        const std::string filter = "scale=" + std::to_string(cases[i].width) + ":" +
                                   std::to_string(cases[i].height) + ":" + still_check::SCALE_FLAGS;
        const auto expected = still_check::ffmpeg_picture_at(fixture(cases[i].file), 0.0, filter,
                                                             pictures[i].rgb.size());
        EXPECT_GT(still_check::psnr(pictures[i].rgb, expected), 30.0);
    }
    EXPECT_FALSE(grab_picture(fixture("h264_aac.mp4"), 0.0, 0, 240).ok());
}

}  // namespace
