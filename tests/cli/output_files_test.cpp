// What a cut or a merge leaves in its folder when things go wrong: a write that fails
// (a file size limit stands in for a full disk), a job killed in its middle, a name taken
// by someone else while the job runs. Nothing already there is ever touched, and nothing
// half-written ever carries the output's name.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "tests/cli/cli_child.h"
#include "tests/support/media_check.h"

using namespace testing_support;
using namespace cli_child;

namespace {

std::string first_line(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

double duration_of(const std::string& path) {
    const auto j = ffprobe(path);
    if (j.is_null() || !j["format"].contains("duration")) return -1;
    return std::stod(j["format"]["duration"].get<std::string>());
}

// A folder that already holds a file of the user's and an earlier output under the name
// the job would take first.
std::string folder_with_earlier_files(const std::string& earlier_output) {
    const std::string dir = temp_dir();
    std::ofstream(dir + "/notes.txt") << "the user's own file\n";
    std::ofstream(dir + "/" + earlier_output) << "an earlier output\n";
    return dir;
}

CommandResult cli_with_size_limit(long bytes, std::vector<std::string> args) {
    // No SIGXFSZ handling here: the program itself must turn the limit into a write error.
    args.insert(args.begin(), {"prlimit", "--fsize=" + std::to_string(bytes), cli_path()});
    return run_command(args);
}

struct WriteCase {
    const char* what;
    std::vector<std::string> args;  // without --out-dir
    const char* output_name;        // the name the job takes first
};

std::vector<WriteCase> write_cases() {
    const std::string a = fixture("h264_aac.mp4"), b = fixture("copy_h264_aac_next.mp4");
    return {
        {"copy cut", {"cut", a, "--start", "10", "--end", "20"}, "h264_aac.mp4"},
        {"re-encoded cut",
         {"cut", a, "--start", "10", "--end", "20", "--reencode", "--preset", "1"},
         "h264_aac.mp4"},
        {"copy merge", {"merge", a, b}, "merged.mp4"},
    };
}

// The write that fails in the middle of the job: every output here is several times
// larger than 100000 bytes (a 10 s cut of h264_aac.mp4 alone is about 500 kB).
TEST(CliWriteFailure, FailsWithTheReasonAndLeavesTheFolderAsItWas) {
    for (const WriteCase& c : write_cases()) {
        SCOPED_TRACE(c.what);
        const std::string dir = folder_with_earlier_files(c.output_name);
        const auto before = folder_contents(dir);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--out-dir", dir});
        const auto r = cli_with_size_limit(100000, args);
        EXPECT_EQ(r.exit_code, 1) << r.err;
        EXPECT_NE(r.err.find("file 1 of "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(" failed: " + c.args[1] + " (writing the output: File too large)"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.out, "") << "no output to name";
        EXPECT_EQ(folder_contents(dir), before);
    }
}

// The write that fails last: the limit one byte below the whole output, so that everything
// but the end of the container's trailer fits.
TEST(CliWriteFailure, ATrailerThatCannotBeWrittenFailsTheJob) {
    for (const WriteCase& c : write_cases()) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = c.args;
        const std::string scratch = temp_dir();
        args.insert(args.end(), {"--out-dir", scratch});
        const auto whole = run_command([&] {
            std::vector<std::string> v{cli_path()};
            v.insert(v.end(), args.begin(), args.end());
            return v;
        }());
        ASSERT_EQ(whole.exit_code, 0) << whole.err;
        const auto size = std::filesystem::file_size(first_line(whole.out));

        const std::string dir = folder_with_earlier_files(c.output_name);
        const auto before = folder_contents(dir);
        args = c.args;
        args.insert(args.end(), {"--out-dir", dir});
        const auto r = cli_with_size_limit(static_cast<long>(size) - 1, args);
        EXPECT_EQ(r.exit_code, 1) << r.err;
        EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(folder_contents(dir), before);
    }
}

// kill -9 in the middle of a job: the final name is never used by a half-written file;
// only the hidden temporary file may remain.
TEST(CliKilledJob, LeavesNothingUnderTheFinalNameAndTheFolderUntouched) {
    const std::string dir = folder_with_earlier_files("h264_aac.mp4");
    const auto before = folder_contents(dir);
    CCliChild child(
        {"cut", fixture("h264_aac.mp4"), "--reencode", "--preset", "1", "--out-dir", dir});
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.pause_mid_job(dir))
        << "the job ended before it could be caught: " << child.err();
    EXPECT_FALSE(std::filesystem::exists(dir + "/h264_aac(0).mp4")) << "written before the end";
    child.send(SIGKILL);
    const int status = child.wait();
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);

    auto after = folder_contents(dir);
    EXPECT_EQ(after.count("h264_aac(0).mp4"), 0u);
    // The temporary file the killed job could not remove, and nothing else new.
    const auto temps = temp_files(dir);
    ASSERT_EQ(temps.size(), 1u);
    EXPECT_EQ(temps[0].rfind(".h264_aac(0).mp4.velmora-", 0), 0u) << temps[0];
    after.erase(temps[0]);
    EXPECT_EQ(after, before);
}

// Someone takes the output's name while the job runs: the output takes the next free
// name, and the other file stays byte for byte as it was.
TEST(CliOutputName, ANameTakenDuringTheJobGetsTheNextFreeName) {
    const std::string dir = temp_dir();
    CCliChild child({"cut", fixture("h264_aac.mp4"), "--start", "2", "--end", "12", "--reencode",
                     "--preset", "1", "--out-dir", dir});
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.pause_mid_job(dir))
        << "the job ended before it could be caught: " << child.err();
    const std::string taken = dir + "/h264_aac.mp4";
    const std::string theirs = "someone else's file, written while the job ran\n";
    std::ofstream(taken) << theirs;
    child.send(SIGCONT);
    const int status = child.wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << child.err();

    EXPECT_EQ(file_bytes(taken), theirs);
    const std::string ours = dir + "/h264_aac(0).mp4";
    EXPECT_EQ(decode_errors(ours), "");
    EXPECT_NEAR(duration_of(ours), 10.0, 0.1);
    EXPECT_TRUE(temp_files(dir).empty());
    EXPECT_EQ(first_line(child.out()), ours) << "the job must name the file it wrote";
}

// The outputs are ordinary files of the user's, not private to their temporary name.
TEST(CliOutputName, AnOutputGetsTheModeOfANewFile) {
    const std::string dir = temp_dir();
    const auto r =
        run_command({cli_path(), "cut", fixture("h264_aac.mp4"), "--end", "2", "--out-dir", dir});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    struct stat st {};
    ASSERT_EQ(stat(first_line(r.out).c_str(), &st), 0);
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
    EXPECT_TRUE(temp_files(dir).empty());
}

}  // namespace
