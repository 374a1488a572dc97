/*
 * Tests the helpers that name output files: cleaning a typed name, splitting a path into name,
 * extension and base, joining folder, name and extension, and picking a free numbered path. It
 * also tests summing merge lengths in whole seconds. unique_output_path is checked against real
 * folders made by temp_dir and touch, because its answer depends on what already exists on disk.
 */
#include "jobs/output_naming.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/media_job.h"
#include "preview/time_text.h"
#include "tests/support/media_check.h"

namespace {

namespace fs = std::filesystem;

// Creates a one-byte file at the path so that unique_output_path sees the name as taken.
void touch(const std::string& path) {
    std::ofstream(fs::path(path)) << "x";
}

TEST(CleanOutputName, RemovesTheNineCharactersOnly) {
    struct Case {
        const char* typed;
        const char* cleaned;
    };
    const Case cases[] = {
        {"a/b\\c:d*e?f<g>h|i@j", "abcdefghij"},
        {"/\\:*?<>|@", ""},
        {"@@holiday//2024::", "holiday2024"},
        {"say \"hi\"", "say \"hi\""},  // the double quote stays
        {"my clip #1 (final) & more.v2", "my clip #1 (final) & more.v2"},
        {"Ferien 2024: Überfahrt/Ölbild", "Ferien 2024 ÜberfahrtÖlbild"},
        {"视频:剪辑*一", "视频剪辑一"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(clean_output_name(c.typed), c.cleaned) << c.typed;
    }
}

TEST(FileNameParts, NamesExtensionsAndBaseNames) {
    struct Case {
        const char* path;
        const char* name;
        const char* extension;
        const char* base;
    };
    // The extension starts at the last dot of the file name alone. A name that starts with its
    // only dot, like ".hidden", is all extension with an empty base. A trailing dot gives "." as
    // the extension. With no dot at all, both the extension and the base are empty.
    const Case cases[] = {
        {"/video/holiday.avi", "holiday.avi", ".avi", "holiday"},
        {"/video/archive.tar.gz", "archive.tar.gz", ".gz", "archive.tar"},
        {"/my videos/Ölbild 2.MP4", "Ölbild 2.MP4", ".MP4", "Ölbild 2"},
        {"clip.mkv", "clip.mkv", ".mkv", "clip"},
        {"/video/.hidden", ".hidden", ".hidden", ""},
        {"/video/trailing.", "trailing.", ".", "trailing"},
        // No "." in the file name: no extension, and an empty preset name.
        {"/video/raw", "raw", "", ""},
        // A "." in a folder name is not the file's extension.
        {"/media/v1.0/raw", "raw", "", ""},
        {"/video/", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(file_name_of(c.path), c.name);
        EXPECT_EQ(file_extension(c.path), c.extension);
        EXPECT_EQ(has_file_extension(c.path), std::string(c.extension) != "");
        EXPECT_EQ(source_base_name(c.path), c.base);
    }
}

TEST(ComposeOutputPath, FolderSeparatorNameExtension) {
    EXPECT_EQ(compose_output_path("/out", "holiday", ".mp4"), "/out/holiday.mp4");
    EXPECT_EQ(compose_output_path("/my out/Ü", "a b", ".avi"), "/my out/Ü/a b.avi");
    // An empty accepted name leaves the extension alone as the file name.
    EXPECT_EQ(compose_output_path("/out", "", ".mp4"), "/out/.mp4");
    EXPECT_EQ(compose_output_path("/", "clip", ".mkv"), "/clip.mkv");
    // A folder ending in a separator does not get a second one, so "/" and "/out/" join like
    // "/out".
    EXPECT_EQ(compose_output_path("/out/", "clip", ".mkv"), "/out/clip.mkv");
}

TEST(UniqueOutputPath, NumbersBeforeTheExtension) {
    struct Case {
        const char* what;
        std::vector<std::string> existing;  // names made in the folder first
        std::string wanted;
        std::string expected;
    };
    // The number goes before the last dot of the file name and counts up from 0. The first free
    // number wins, so a gap at 0 is used before 3. A name that already holds "(0)" gets a further
    // suffix rather than being renumbered. Names with other extensions do not count as taken.
    const Case cases[] = {
        {"free name", {}, "holiday.avi", "holiday.avi"},
        {"taken", {"holiday.avi"}, "holiday.avi", "holiday(0).avi"},
        {"0 taken too", {"holiday.avi", "holiday(0).avi"}, "holiday.avi", "holiday(1).avi"},
        {"0 1 2 taken",
         {"clip.mp4", "clip(0).mp4", "clip(1).mp4", "clip(2).mp4"},
         "clip.mp4",
         "clip(3).mp4"},
        {"gap is filled", {"clip.mp4", "clip(1).mp4", "clip(2).mp4"}, "clip.mp4", "clip(0).mp4"},
        {"a numbered name is not renumbered", {"clip(0).mp4"}, "clip(0).mp4", "clip(0)(0).mp4"},
        {"other extension does not count", {"clip.avi"}, "clip.mp4", "clip.mp4"},
        {"no extension", {"raw", "raw(0)"}, "raw", "raw(1)"},
        {"last dot only", {"a.b.mkv"}, "a.b.mkv", "a.b(0).mkv"},
        {"empty name", {".mp4"}, ".mp4", "(0).mp4"},
        {"spaces and non-ASCII",
         {"Ölbild 視頻.mov", "Ölbild 視頻(0).mov"},
         "Ölbild 視頻.mov",
         "Ölbild 視頻(1).mov"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = testing_support::temp_dir();
        for (const std::string& name : c.existing) touch(dir + "/" + name);
        EXPECT_EQ(unique_output_path(dir + "/" + c.wanted), dir + "/" + c.expected);
    }
}

// A folder and a dangling link both occupy their names here, so the first free path is
// clip(1).mp4.
TEST(UniqueOutputPath, FoldersAndLinksCountAsTaken) {
    const std::string dir = testing_support::temp_dir();
    fs::create_directory(dir + "/clip.mp4");
    fs::create_symlink(dir + "/nowhere", dir + "/clip(0).mp4");  // dangling
    EXPECT_EQ(unique_output_path(dir + "/clip.mp4"), dir + "/clip(1).mp4");
}

TEST(UniqueOutputPath, DotInFolderNameIsNotAnExtension) {
    const std::string dir = testing_support::temp_dir() + "/take.2";
    fs::create_directory(dir);
    touch(dir + "/raw");
    EXPECT_EQ(unique_output_path(dir + "/raw"), dir + "/raw(0)");
}

// After thirty calls that each take the returned path, the folder holds clip.mp4 plus clip(0) to
// clip(28). The 30th path is therefore clip(28).mp4.
TEST(UniqueOutputPath, NeverReturnsAnExistingFile) {
    const std::string dir = testing_support::temp_dir();
    const std::string wanted = dir + "/clip.mp4";
    for (int i = 0; i < 30; ++i) {
        const std::string path = unique_output_path(wanted);
        ASSERT_FALSE(fs::exists(fs::path(path))) << path;
        touch(path);
    }
    EXPECT_TRUE(fs::exists(dir + "/clip(28).mp4"));
    EXPECT_FALSE(fs::exists(dir + "/clip(29).mp4"));
}

// Each file's length is cut to whole seconds before it is added. Three 1.6 s files give 1+1+1 = 3,
// not 4, and three 0.999 s files give 0.
TEST(MergeTotal, TruncatedAfterEachFile) {
    struct Case {
        const char* what;
        std::vector<std::string> lengths;  // the length column's time texts
        int32_t total_s;
    };
    const Case cases[] = {
        {"three 1.6 s files", {"00:00:01.600", "00:00:01.600", "00:00:01.600"}, 3},
        {"whole seconds", {"00:00:10.000", "00:01:00.000"}, 70},
        {"fractions never add up", {"00:00:00.999", "00:00:00.999", "00:00:00.999"}, 0},
        {"long files", {"01:00:00.500", "100:00:00.750"}, 363600},
        {"none", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t total = 0;
        for (const std::string& length : c.lengths) {
            total = add_merge_length(total, parse_time_text(length));
        }
        EXPECT_EQ(total, c.total_s);
    }
    // The sum saturates. 2147483000 + 2000000 would overflow int32_t, so the total is held at
    // 2147483647.
    EXPECT_EQ(add_merge_length(2147483000, 2000000), 2147483647);  // stays in range
}

}  // namespace
