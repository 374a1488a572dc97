// What the command line takes and refuses before any work: times read strictly, sources
// that are not regular files, and command lines it cannot read. Refusals exit 2.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <numeric>

#include "tests/support/media_check.h"

using namespace testing_support;

namespace {

// The text a refused time names the accepted forms with.
constexpr char FORMS[] = "use HH:MM:SS.mmm, MM:SS.mmm or SS.mmm";

struct TimeCase {
    const char* text;
    const char* read_as;  // the start as the program shows it back; nullptr: refused
};

// h264_aac.mp4 is 24 s long (its recipe). A cut whose end (0) lies before its start is
// refused with the start as read; a start at or past 24 s with the start as read too.
const TimeCase TIME_CASES[] = {
    {"00:00:10.36", "00:00:10.360"},  // a decimal fraction: 36 hundredths
    {"00:00:10.036", "00:00:10.036"},
    {"5.5", "00:00:05.500"},
    {"00:05.5", "00:00:05.500"},  // MM:SS.mmm, not hours and minutes
    {"1:00:00.250", "01:00:00.250"},
    {"02:03", "00:02:03.000"},
    {"90:00", "01:30:00.000"},  // the first field may pass 59
    {"75", "00:01:15.000"},
    {"0", "00:00:00.000"},
    {"99:59:59.999", "99:59:59.999"},
    {"359999.999", "99:59:59.999"},
    {"abc", nullptr},
    {"", nullptr},
    {"-1", nullptr},
    {"+5", nullptr},
    {" 5", nullptr},
    {"5 ", nullptr},
    {"5.", nullptr},
    {".5", nullptr},
    {"5.1234", nullptr},  // more than milliseconds
    {"5,5", nullptr},
    {"1e3", nullptr},
    {"00:61:00.000", nullptr},  // minutes after hours stay below 60
    {"00:00:60", nullptr},
    {"01:60", nullptr},
    {"1:2:3", nullptr},  // a field after a colon has two digits
    {"1:02:3", nullptr},
    {"1:002:03", nullptr},
    {"1::03", nullptr},
    {"1:02:03:04", nullptr},
    {"100:00:00", nullptr},  // past the latest time taken
    {"360000", nullptr},
    {"99999999999999999999", nullptr},
    {"0x10", nullptr},
    {"\xd9\xa5", nullptr},  // an Arabic-Indic five is no digit here
};

TEST(CliTime, StartTextsAreReadStrictly) {
    const std::string dir = temp_dir();
    for (const TimeCase& c : TIME_CASES) {
        SCOPED_TRACE(std::string("'") + c.text + "'");
        const auto r = run_command({cli_path(), "cut", fixture("h264_aac.mp4"), "--start", c.text,
                                    "--end", "0", "--out-dir", dir});
        EXPECT_EQ(r.exit_code, 2) << r.err;
        if (c.read_as) {
            EXPECT_NE(r.err.find(std::string("the start (") + c.read_as + ")"), std::string::npos)
                << r.err;
        } else {
            EXPECT_NE(r.err.find(std::string("--start '") + c.text + "' is not a time"),
                      std::string::npos)
                << r.err;
            EXPECT_NE(r.err.find(FORMS), std::string::npos) << r.err;
        }
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir));
}

// The end and the still's position go through the same reading.
TEST(CliTime, EndAndStillPositionAreReadTheSameWay) {
    const std::string dir = temp_dir();
    auto r = run_command({cli_path(), "cut", fixture("h264_aac.mp4"), "--start", "1", "--end",
                          "0.5", "--out-dir", dir});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find("the end (00:00:00.500) must lie after the start (00:00:01.000)"),
              std::string::npos)
        << r.err;
    r = run_command(
        {cli_path(), "cut", fixture("h264_aac.mp4"), "--end", "1.2.3", "--out-dir", dir});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find("--end '1.2.3' is not a time"), std::string::npos) << r.err;
    for (const char* at : {"1.5.", "00:61:00.000", "-0.5"}) {
        SCOPED_TRACE(at);
        r = run_command({cli_path(), "still", fixture("numbered.mp4"), "--at", at, "--out",
                         dir + "/still.jpg"});
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_NE(r.err.find(FORMS), std::string::npos) << r.err;
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir));

    // numbered.mp4 shows picture n at n/25 s and has key pictures at 3.08 s and 4.52 s
    // (ffprobe): "4.52" must be 4520 ms, key picture 113; read as 4.052 s it would be 77.
    r = run_command({cli_path(), "still", fixture("numbered.mp4"), "--at", "4.52", "--out",
                     dir + "/still.jpg"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(picture_numbers(dir + "/still.jpg"), std::vector<int>{113});
}

// A re-encoded cut begins exactly at its start: "1.36" to "00:02.2" are pictures 34 (1.36 s
// at 25 fps) to 54 of numbered.mp4.
TEST(CliTime, ACutTakesTheRangeAsWritten) {
    const auto r = run_command({cli_path(), "cut", fixture("numbered.mp4"), "--start", "1.36",
                                "--end", "00:02.2", "--reencode", "--out-dir", temp_dir()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::vector<int> expected(21);
    std::iota(expected.begin(), expected.end(), 34);
    EXPECT_EQ(picture_numbers(r.out.substr(0, r.out.find('\n'))), expected);
}

// A named pipe, a folder and a device are refused at once by every command, before
// anything opens them (a pipe without a writer would block whoever opens it).
TEST(CliSource, AnythingButARegularFileIsRefusedAtOnce) {
    const std::string dir = temp_dir();
    const std::string pipe = dir + "/pipe.mp4";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string folder = dir + "/folder.mp4";
    std::filesystem::create_directory(folder);
    const std::string out = temp_dir();
    const std::string good = fixture("h264_aac.mp4");
    const struct {
        std::string path;
        const char* kind;
    } sources[] = {
        {pipe, "is a named pipe"}, {folder, "is a folder"}, {"/dev/null", "is a device"}};
    for (const auto& s : sources) {
        const std::vector<std::vector<std::string>> commands = {
            {"probe", s.path},
            {"probe", "--json", good, s.path},
            {"cut", s.path, "--out-dir", out},
            {"merge", good, s.path, "--out-dir", out},
            {"still", s.path, "--out", out + "/still.jpg"},
        };
        for (auto args : commands) {
            SCOPED_TRACE(args[0] + " " + s.path);
            args.insert(args.begin(), cli_path());
            const auto start = std::chrono::steady_clock::now();
            const auto r = run_command(args);
            const auto took = std::chrono::steady_clock::now() - start;
            EXPECT_EQ(r.exit_code, 2) << r.err;
            EXPECT_LT(took, std::chrono::seconds(1));
            EXPECT_NE(r.err.find(s.path + " " + s.kind + ", not a regular file"), std::string::npos)
                << r.err;
            EXPECT_EQ(r.out, "") << "nothing is probed when one source is refused";
        }
    }
    EXPECT_TRUE(std::filesystem::is_empty(out));
}

// Command lines that cannot be read are refused like any input; --verbose goes anywhere.
TEST(CliUsage, UnreadableCommandLinesExitTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"probe"},
        {"frobnicate"},
        {"cut", fixture("h264_aac.mp4")},  // no --out-dir
        {"cut", fixture("h264_aac.mp4"), "--out-dir", temp_dir(), "--bogus"},
        {"still", fixture("h264_aac.mp4")},  // no --out
    };
    for (auto args : cases) {
        SCOPED_TRACE(args.empty() ? std::string("(nothing)") : args[0]);
        args.insert(args.begin(), cli_path());
        const auto r = run_command(args);
        EXPECT_EQ(r.exit_code, 2) << r.err;
        EXPECT_FALSE(r.err.empty());
    }
    EXPECT_EQ(run_command({cli_path(), "--help"}).exit_code, 0);

    // FFmpeg's own complaint shows with --verbose, before or after the subcommand.
    for (const auto& args :
         {std::vector<std::string>{cli_path(), "--verbose", "probe", fixture("truncated.mp4")},
          std::vector<std::string>{cli_path(), "probe", fixture("truncated.mp4"), "--verbose"}}) {
        const auto verbose = run_command(args);
        EXPECT_EQ(verbose.exit_code, 2);
        EXPECT_NE(verbose.err.find("moov atom not found"), std::string::npos) << verbose.err;
    }
    const auto quiet = run_command({cli_path(), "probe", fixture("truncated.mp4")});
    EXPECT_EQ(quiet.err, "");
}

}  // namespace
