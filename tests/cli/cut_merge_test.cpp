// velmora-cli cut and merge as a user runs them: exit codes, the output path on
// stdout, free output names, refusals with a reason, and Ctrl-C.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <filesystem>

#include "tests/cli/cli_child.h"
#include "tests/support/media_check.h"

using namespace testing_support;

namespace {

std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

double duration_of(const std::string& path) {
    const auto j = ffprobe(path);
    if (j.is_null() || !j["format"].contains("duration")) return -1;
    return std::stod(j["format"]["duration"].get<std::string>());
}

TEST(CliCut, CutsTheRangeAndNeverOverwrites) {
    const std::string dir = temp_dir();
    const std::string src = fixture("h264_aac.mp4");
    auto r = run_command({cli_path(), "cut", src, "--start", "00:00:10.000", "--end",
                          "00:00:20.000", "--out-dir", dir});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(trimmed(r.out), dir + "/h264_aac.mp4");
    EXPECT_EQ(r.err, "") << "no progress line when stderr is not a terminal";
    EXPECT_NEAR(duration_of(dir + "/h264_aac.mp4"), 10.1, 0.15);
    EXPECT_EQ(decode_errors(dir + "/h264_aac.mp4"), "");

    // Defaults: the whole file; the same name again gets a number.
    r = run_command({cli_path(), "cut", src, "--out-dir", dir});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(trimmed(r.out), dir + "/h264_aac(0).mp4");
    EXPECT_NEAR(duration_of(dir + "/h264_aac(0).mp4"), 24.0, 0.15);
    EXPECT_NEAR(duration_of(dir + "/h264_aac.mp4"), 10.1, 0.15) << "the first output was touched";
}

TEST(CliCut, NameIsCleanedAndKeepsTheSourceExtension) {
    const std::string dir = temp_dir();
    auto r = run_command({cli_path(), "cut", fixture("h264_vorbis.mkv"), "--end", "00:00:02.000",
                          "--out-dir", dir, "--name", "my:clip*?"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(trimmed(r.out), dir + "/myclip.mkv");
    EXPECT_EQ(decode_errors(dir + "/myclip.mkv"), "");
}

TEST(CliCut, RefusesInputItCannotUse) {
    const std::string dir = temp_dir();
    struct Case {
        std::vector<std::string> args;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {{"cut", fixture("random.bin"), "--out-dir", dir}, "cannot read"},
        {{"cut", dir + "/missing.mp4", "--out-dir", dir}, "cannot read"},
        {{"cut", fixture("audio_only.mp3"), "--out-dir", dir}, "no video"},
        // Cover art is a picture of the album, not a video of the file's time line.
        {{"cut", fixture("cover_art.mp3"), "--out-dir", dir}, "no video"},
        {{"cut", fixture("h264_aac.mp4"), "--out-dir", dir + "/nowhere"}, "does not exist"},
        {{"cut", fixture("h264_aac.mp4"), "--start", "00:00:05.000", "--end", "00:00:02.000",
          "--out-dir", dir},
         "must lie after"},
        {{"cut", fixture("h264_aac.mp4"), "--start", "00:01:00.000", "--out-dir", dir},
         "must lie before the end"},
        {{"cut", fixture("h264_aac.mp4"), "--out-dir", "/proc"}, "cannot be written"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv{cli_path()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        auto r = run_command(argv);
        EXPECT_EQ(r.exit_code, 2) << c.reason;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir)) << "a refused job writes nothing";
}

// A file that fails in the middle of the work says why: the stage and FFmpeg's words.
TEST(CliCut, AFailedFileGivesItsReason) {
    const std::string dir = temp_dir();
    // A direct cut keeps the source's extension, and no container goes by this one.
    const std::string source = temp_dir() + "/clip.unknownext";
    std::filesystem::copy_file(fixture("h264_aac.mp4"), source);
    auto r = run_command({cli_path(), "cut", source, "--end", "00:00:01.000", "--out-dir", dir});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("file 1 of 1 failed: " + source +
                         " (choosing the output container by its name)"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(std::filesystem::is_empty(dir));
}

TEST(CliMerge, JoinsCompatibleFilesAndReportsEachFile) {
    const std::string dir = temp_dir();
    const std::string a = fixture("h264_aac.mp4"), b = fixture("copy_h264_aac_next.mp4");
    auto r = run_command({cli_path(), "merge", a, b, "--out-dir", dir});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(trimmed(r.out), dir + "/merged.mp4");
    EXPECT_NE(r.err.find("file 1 of 2 done"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("file 2 of 2 done"), std::string::npos) << r.err;
    EXPECT_NEAR(duration_of(dir + "/merged.mp4"), 30.0, 0.1);
    EXPECT_EQ(decode_errors(dir + "/merged.mp4"), "");
}

TEST(CliMerge, RefusesIncompatibleOrUnreadableFilesWithTheReason) {
    const std::string dir = temp_dir();
    struct Case {
        std::vector<std::string> files;
        int exit_code;
        const char* reason;  // part of the message; empty: CLI11's usage text
    };
    const std::string a = fixture("h264_aac.mp4");
    const Case cases[] = {
        {{a, fixture("copy_h264_444.mp4")}, 2, "video profile differs"},
        {{a, fixture("copy_h264_aac_48k.mp4")}, 2, "sample rate differs"},
        {{a, fixture("text.txt")}, 2, "cannot read"},
        // One file is no merge: a usage error, refused like any input (2), not a crash.
        {{a}, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files.back());
        std::vector<std::string> argv{cli_path(), "merge"};
        argv.insert(argv.end(), c.files.begin(), c.files.end());
        argv.insert(argv.end(), {"--out-dir", dir});
        const auto r = run_command(argv);
        EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir));
}

// Ctrl-C while the job is known to be in its middle (held still there until the signal
// is on its way): the job stops, the output is finished and takes its name.
TEST(CliCut, CtrlCStopsTheJobFinishesTheOutputAndExits130) {
    const std::string dir = temp_dir();
    cli_child::CCliChild child({"cut", fixture("h264_aac.mp4"), "--end", "00:00:20.000",
                                "--reencode", "--preset", "1", "--out-dir", dir});
    ASSERT_TRUE(child.started());
    // About two seconds of this output (some 150 kB a second).
    ASSERT_TRUE(child.pause_mid_job(dir, 320 * 1024))
        << "the job ended before it could be caught: " << child.err();
    child.send(SIGINT);
    child.send(SIGCONT);
    const int status = child.wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130) << child.err();

    const std::string path = trimmed(child.out());
    EXPECT_EQ(path, dir + "/h264_aac.mp4");
    EXPECT_EQ(decode_errors(path), "");
    const double length = duration_of(path);
    EXPECT_GT(length, 1.0);
    EXPECT_LT(length, 19.0) << "the stop came too late to stop anything";
    EXPECT_TRUE(cli_child::temp_files(dir).empty());
}

}  // namespace
