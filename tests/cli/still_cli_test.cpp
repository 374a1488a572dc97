#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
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

// Every name in a folder, hidden ones too, sorted.
std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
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

// A picture's time in whole milliseconds, rounded down as positions count.
int64_t floor_ms(double seconds) {
    const int64_t us = std::llround(seconds * 1e6);
    return us >= 0 ? us / 1000 : -((-us + 999) / 1000);
}

// The number of the picture shown at position_ms: the last whose time is at or before it,
// the first before any.
int shown_number(const std::vector<testing_support::NumberedPicture>& pictures, int64_t ms) {
    int number = pictures.front().number;
    for (const auto& p : pictures)
        if (floor_ms(p.time_s) <= ms) number = p.number;
    return number;
}

// --exact writes the picture shown at the position, read back by the number it carries: on
// a picture's own time, between two pictures, a millisecond after a key picture and before
// one, on the last picture and past the end. B-frames (shown later than decoded) in MP4 and
// TS, and MPEG-2 in a program stream whose bit rate varies (byte offsets far from
// proportional to time). The variable files carry colour noise in some seconds, which
// turns the brightness of a JPEG still (made through RGB) away from the numbers: positions
// are taken where the picture shown lies in a flat second (the engine's own tests read
// every picture straight from the decoder).
TEST(CliStill, ExactWritesThePictureShownAtThePosition) {
    const std::string dir = temp_dir();
    for (const std::string name : {"numbered.mp4", "numbered_vbr_h264.ts", "numbered_vbr.mpg"}) {
        const std::string src = fixture(name);
        const auto pictures = testing_support::numbered_pictures(src);
        ASSERT_GT(pictures.size(), 250u) << name;
        const bool noisy = name.find("vbr") != std::string::npos;
        const auto flat = [&](size_t i) { return !noisy || pictures[i].number / 25 % 4 < 2; };
        const auto at = [&](size_t i) { return floor_ms(pictures[i].time_s); };
        std::vector<int64_t> positions{0};
        int keys = 0;
        for (size_t k = 1; k < pictures.size() && keys < 2; ++k)
            if (pictures[k].key && flat(k) && flat(k - 1)) {
                positions.push_back(at(k) + 1);  // right after a key picture
                positions.push_back(at(k) - 1);  // right before it
                ++keys;
            }
        ASSERT_EQ(keys, 2) << name;
        for (const size_t i : {37u, 105u, 205u})
            if (flat(i) && flat(i + 1)) {
                positions.push_back(at(i));                    // on a picture's time
                positions.push_back((at(i) + at(i + 1)) / 2);  // between two pictures
            }
        const size_t last = pictures.size() - 1;
        if (flat(last)) {
            positions.push_back(at(last) + 1);
            positions.push_back(at(last) + 5000);  // past the end
        }
        ASSERT_GE(positions.size(), 9u) << name;
        for (const int64_t ms : positions) {
            SCOPED_TRACE(testing::Message() << name << " at " << ms << " ms");
            const std::string out = dir + "/exact.jpg";
            const auto r = run_command({cli_path(), "still", src, "--at",
                                        testing_support::seconds_text(ms), "--exact", "--out",
                                        out, "--overwrite"});
            ASSERT_EQ(r.exit_code, 0) << r.err;
            EXPECT_EQ(testing_support::picture_numbers(out),
                      std::vector<int>{shown_number(pictures, ms)});
        }
    }
}

// No still: exit 1, one line saying why, and an earlier still left as it was (--overwrite
// lets each case get as far as its failure).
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
        std::string source, out, reason;
    } cases[] = {
        {fixture("audio_only.mp3"), still, "no video stream"},
        {fixture("no_such_file.mp4"), still, "cannot be opened"},
        {fixture("text.txt"), still, "cannot be opened"},
        {fixture("h264_aac.mp4"), dir + "/no_folder/image.jpg", "cannot be written"},
    };
    for (const auto& c : cases) {
        for (const bool exact : {false, true}) {
            SCOPED_TRACE(c.source + " -> " + c.out + (exact ? " --exact" : ""));
            std::vector<std::string> argv{cli_path(), "still",  c.source,     "--at",
                                          "00:00:01.000", "--out", c.out, "--overwrite"};
            if (exact) argv.push_back("--exact");
            const auto r = run_command(argv);
            EXPECT_EQ(r.exit_code, 1);
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
            EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
            EXPECT_TRUE(contents(still) == earlier) << "the earlier still changed";
        }
    }
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"image.jpg"});
}

// What may hold --out's name: nothing, or with --overwrite a regular file that is not the
// source. Everything else is refused (2) before any picture is made, and left exactly as
// it was; the folder gets no stray file.
TEST(CliStill, NeverReplacesWhatItMayNot) {
    const std::string dir = temp_dir();
    const std::string source = dir + "/source.mp4";
    std::filesystem::copy_file(fixture("numbered.mp4"), source);
    const std::string file = dir + "/earlier.jpg";
    std::ofstream(file) << "an earlier still";
    const std::string link = dir + "/link.jpg";
    std::filesystem::create_symlink(file, link);
    const std::string dangling = dir + "/dangling.jpg";
    std::filesystem::create_symlink(dir + "/nowhere.jpg", dangling);
    const std::string folder = dir + "/folder.jpg";
    std::filesystem::create_directory(folder);

    const struct {
        std::string what, out;
        bool overwrite;
        int exit_code;
        const char* reason;  // part of the refusal; empty when written
    } cases[] = {
        {"a free name", dir + "/new.jpg", false, 0, ""},
        {"an existing file", file, false, 2, "exists"},
        {"the source video", source, false, 2, "exists"},
        {"the source video, --overwrite", source, true, 2, "is the source file"},
        {"a link to a file", link, false, 2, "exists"},
        {"a link to a file, --overwrite", link, true, 2, "symbolic link"},
        {"a dangling link", dangling, false, 2, "exists"},
        {"a dangling link, --overwrite", dangling, true, 2, "symbolic link"},
        {"a folder", folder, false, 2, "exists"},
        {"a folder, --overwrite", folder, true, 2, "not a regular file"},
        {"a device", "/dev/null", false, 2, "exists"},
        {"a device, --overwrite", "/dev/null", true, 2, "not a regular file"},
        // Last, since it replaces the earlier still.
        {"an existing file, --overwrite", file, true, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto files_before = names_in(dir);
        const std::string file_before = contents(file);
        const std::string source_before = contents(source);
        std::vector<std::string> args{cli_path(), "still", source, "--at", "5", "--out", c.out};
        if (c.overwrite) args.push_back("--overwrite");
        const auto r = run_command(args);
        EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_TRUE(contents(source) == source_before) << "the source changed";
        if (c.exit_code == 0) {
            // numbered.mp4's key picture before 5 s is picture 113 (its recipe).
            EXPECT_EQ(testing_support::picture_numbers(c.out), std::vector<int>{113});
            continue;
        }
        EXPECT_EQ(names_in(dir), files_before);
        EXPECT_TRUE(contents(file) == file_before) << "the file behind the name changed";
    }
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_TRUE(std::filesystem::is_symlink(dangling));
    EXPECT_FALSE(std::filesystem::exists(dir + "/nowhere.jpg"));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    struct stat null_device {};
    ASSERT_EQ(stat("/dev/null", &null_device), 0);
    EXPECT_TRUE(S_ISCHR(null_device.st_mode));
    const std::vector<std::string> expected = {"dangling.jpg", "earlier.jpg", "folder.jpg",
                                               "link.jpg",     "new.jpg",     "source.mp4"};
    EXPECT_EQ(names_in(dir), expected);
}

}  // namespace
