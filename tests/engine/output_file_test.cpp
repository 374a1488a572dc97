// Files written under a temporary name and given their final one without replacing
// anything, and a job whose output name is taken while it runs.
#include "engine/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "tests/engine/worker_support.h"
#include "tests/support/media_check.h"

namespace fs = std::filesystem;
using namespace testing_support;
using namespace worker_test;

namespace {

std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

std::string bytes_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write_text(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

bool write_fd(int fd, const std::string& text) {
    return write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

TEST(TempOutputFile, IsMadeHiddenBesideItsNameAndTakesItWithTheModeOfANewFile) {
    const std::string dir = temp_dir();
    CTempOutputFile file;
    ASSERT_EQ(file.create(dir + "/clip.mp4"), 0);
    const std::string temp = fs::path(file.temp_path()).filename();
    EXPECT_EQ(fs::path(file.temp_path()).parent_path(), dir);
    EXPECT_EQ(temp.rfind(".clip.mp4.velmora-", 0), 0u) << temp;
    EXPECT_EQ(temp.size(), std::string(".clip.mp4.velmora-12345678.part").size()) << temp;
    EXPECT_FALSE(fs::exists(dir + "/clip.mp4")) << "nothing under the final name before the end";
    ASSERT_TRUE(write_fd(file.fd(), "picture data"));

    std::string used;
    ASSERT_EQ(file.publish_numbered(used), 0);
    EXPECT_EQ(used, dir + "/clip.mp4");
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"clip.mp4"});
    EXPECT_EQ(bytes_of(used), "picture data");
    struct stat st {};
    ASSERT_EQ(stat(used.c_str(), &st), 0);
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

// Whatever holds a name stays as it is: the next numbered name is taken instead, or for an
// exact name the publish fails and the temporary file waits to be discarded.
TEST(TempOutputFile, NeverReplacesWhatHoldsAName) {
    const std::string dir = temp_dir();
    write_text(dir + "/clip.mp4", "first");
    write_text(dir + "/clip(0).mp4", "second");
    fs::create_directory(dir + "/clip(1).mp4");
    fs::create_symlink(dir + "/nowhere", dir + "/clip(2).mp4");  // a dangling link too
    {
        CTempOutputFile file;
        ASSERT_EQ(file.create(dir + "/clip.mp4"), 0);
        ASSERT_TRUE(write_fd(file.fd(), "third"));
        std::string used;
        ASSERT_EQ(file.publish_numbered(used), 0);
        EXPECT_EQ(used, dir + "/clip(3).mp4");
        EXPECT_EQ(bytes_of(used), "third");
    }
    {
        CTempOutputFile file;
        ASSERT_EQ(file.create(dir + "/clip.mp4"), 0);
        ASSERT_TRUE(write_fd(file.fd(), "fourth"));
        EXPECT_EQ(file.publish(dir + "/clip.mp4"), -EEXIST);
        EXPECT_TRUE(fs::exists(file.temp_path()));
    }
    // The refused file went with its holder; everything else is as it was.
    const std::vector<std::string> expected = {"clip(0).mp4", "clip(1).mp4", "clip(2).mp4",
                                               "clip(3).mp4", "clip.mp4"};
    EXPECT_EQ(names_in(dir), expected);
    EXPECT_EQ(bytes_of(dir + "/clip.mp4"), "first");
    EXPECT_EQ(bytes_of(dir + "/clip(0).mp4"), "second");
    EXPECT_TRUE(fs::is_symlink(dir + "/clip(2).mp4"));
    EXPECT_FALSE(fs::exists(dir + "/nowhere"));
}

// Replacing is for regular files only: never a link (nor what it points to) or a folder.
TEST(TempOutputFile, ReplacesOnlyARegularFile) {
    const std::string dir = temp_dir();
    write_text(dir + "/target.jpg", "target");
    fs::create_symlink(dir + "/target.jpg", dir + "/link.jpg");
    fs::create_directory(dir + "/folder.jpg");
    write_text(dir + "/plain.jpg", "old");
    const struct {
        const char* name;
        int result;
    } cases[] = {{"link.jpg", -EEXIST}, {"folder.jpg", -EEXIST}, {"plain.jpg", 0}, {"free.jpg", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTempOutputFile file;
        ASSERT_EQ(file.create(dir + "/" + c.name), 0);
        ASSERT_TRUE(write_fd(file.fd(), "new"));
        EXPECT_EQ(file.publish_replacing(), c.result);
    }
    EXPECT_EQ(bytes_of(dir + "/target.jpg"), "target");
    EXPECT_TRUE(fs::is_symlink(dir + "/link.jpg"));
    EXPECT_TRUE(fs::is_empty(dir + "/folder.jpg"));
    EXPECT_EQ(bytes_of(dir + "/plain.jpg"), "new");
    EXPECT_EQ(bytes_of(dir + "/free.jpg"), "new");
    EXPECT_EQ(names_in(dir).size(), 5u) << "a temporary file was left behind";
}

TEST(TempOutputFile, FailuresAndDiscardsLeaveNothing) {
    const std::string dir = temp_dir();
    CTempOutputFile missing;
    EXPECT_EQ(missing.create(dir + "/no_folder/clip.mp4"), -ENOENT);
    EXPECT_FALSE(missing.exists());
    {
        CTempOutputFile dropped;
        ASSERT_EQ(dropped.create(dir + "/clip.mp4"), 0);
        ASSERT_TRUE(write_fd(dropped.fd(), "data"));
    }
    CTempOutputFile discarded;
    ASSERT_EQ(discarded.create(dir + "/clip.mp4"), 0);
    discarded.discard();
    EXPECT_TRUE(fs::is_empty(dir));
}

// A final name as long as a file name may be, in two-byte characters after one of one
// byte: the temporary name is shortened, never inside a character, and the file still
// takes its whole name.
TEST(TempOutputFile, TakesAFinalNameOfTheLongestLength) {
    const std::string dir = temp_dir();
    std::string name = "x";
    while (name.size() + 2 + 4 <= 255) name += "\xc3\xa9";  // é
    name += ".mp4";
    ASSERT_EQ(name.size(), 255u);
    CTempOutputFile file;
    ASSERT_EQ(file.create(dir + "/" + name), 0);
    const std::string temp = fs::path(file.temp_path()).filename();
    EXPECT_LE(temp.size(), 255u);
    const std::string kept = temp.substr(1, temp.find(".velmora-") - 1);
    ASSERT_LT(kept.size(), name.size());
    EXPECT_EQ(name.rfind(kept, 0), 0u);
    const auto next = static_cast<unsigned char>(name[kept.size()]);
    EXPECT_NE(next & 0xC0, 0x80) << "a character was cut in two";
    std::string used;
    ASSERT_EQ(file.publish_numbered(used), 0);
    EXPECT_EQ(used, dir + "/" + name);
}

// A job whose output name someone takes while it runs: the output takes the next free
// name, the record says which, and the other file is left byte for byte.
TEST(JobOutputName, ANameTakenWhileTheJobRunsGetsTheNextFreeName) {
    const std::string dir = temp_dir();
    PipeFeeder feed(fixture("copy_stream.mkv"), 0.5);
    const std::string out = dir + "/cut.mkv";
    auto job = make_job({{feed.path()}, out, false, 0.0, 12.0});
    std::thread worker([&job] { conversion_worker(job.get()); });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (job->percent < 10 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const bool in_the_middle = job->percent >= 10;
    write_text(out, "someone else's");
    feed.release();
    worker.join();
    ASSERT_TRUE(in_the_middle) << "the job never got going";
    EXPECT_EQ(job->file_status[0], FILE_DONE);
    EXPECT_EQ(bytes_of(out), "someone else's");
    EXPECT_EQ(job->output_paths[0], dir + "/cut(0).mkv");
    EXPECT_EQ(decode_errors(dir + "/cut(0).mkv"), "");
    EXPECT_NEAR(static_cast<double>(shown_frames(dir + "/cut(0).mkv").size()), 12.0 * 25, 3);
    const std::vector<std::string> expected = {"cut(0).mkv", "cut.mkv"};
    EXPECT_EQ(names_in(dir), expected);
}

}  // namespace
