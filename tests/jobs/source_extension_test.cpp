// A direct job's output extension: the source's own, or for a name without "." the
// usual one of the container the file holds.
#include "jobs/source_extension.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/media_check.h"

namespace fs = std::filesystem;
using testing_support::fixture;
using testing_support::temp_dir;

TEST(DirectOutputExtension, KeepsTheSourcesOwnExtensionAsWritten) {
    // Case is kept as written (".AVI"), and dots in folder names or earlier in the file name don't
    // count: only what follows the last dot of the name.
    EXPECT_EQ(direct_output_extension("/videos/holiday.AVI"), ".AVI");
    EXPECT_EQ(direct_output_extension("/my.films/clip.part.mkv"), ".mkv");
}

TEST(DirectOutputExtension, NamesWithoutDotGetTheirContainersUsualExtension) {
    const struct {
        const char* fixture;
        const char* extension;
    } cases[] = {
        {"h264_vorbis.mkv", ".mkv"}, {"h264_aac.mp4", ".mp4"}, {"mpeg4_aac.mov", ".mov"},
        {"mpeg4_mp3.avi", ".avi"},   {"mpeg2.ts", ".ts"},      {"flv1_mp3.flv", ".flv"},
        {"wmv2_wma2.wmv", ".asf"},
    };
    // The folder name holds a dot, so any extension found in the path's folder part would give a
    // wrong answer here.
    const std::string folder = temp_dir() + "/my.films";
    fs::create_directories(folder);
    for (const auto& c : cases) {
        // E.g. "recording h264_vorbis": the stem drops the fixture's extension, so the name has no
        // dot and the answer must come from the file's contents.
        const std::string copy = folder + "/recording " + fs::path(c.fixture).stem().string();
        fs::copy_file(fixture(c.fixture), copy);
        // Each failure names its fixture, since one loop checks all the cases.
        EXPECT_EQ(direct_output_extension(copy), c.extension) << c.fixture;
    }
}

TEST(DirectOutputExtension, UnreadableFileWithoutDotGivesNoExtension) {
    const std::string copy = temp_dir() + "/notes";
    // A text file has no container to read, and neither has a path that does not exist: both must
    // give the empty string.
    fs::copy_file(fixture("text.txt"), copy);
    EXPECT_EQ(direct_output_extension(copy), "");
    EXPECT_EQ(direct_output_extension(temp_dir() + "/missing"), "");
}
