#include "engine/jpeg_still.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "tests/engine/still_check.h"
#include "tests/support/media_check.h"

namespace fs = std::filesystem;

namespace {

constexpr int STILL_ROW_BYTES = STILL_WIDTH * 3;

StillPicture picture_of(const std::vector<uint8_t>& rgb, int width = STILL_WIDTH,
                        int height = STILL_HEIGHT) {
    StillPicture p;
    p.result = STILL_WRITTEN;
    p.width = width;
    p.height = height;
    p.rgb = rgb;
    return p;
}

std::vector<uint8_t> gradient() {
    std::vector<uint8_t> rgb(STILL_ROW_BYTES * STILL_HEIGHT);
    for (int y = 0; y < STILL_HEIGHT; ++y)
        for (int x = 0; x < STILL_WIDTH; ++x) {
            uint8_t* p = &rgb[y * STILL_ROW_BYTES + x * 3];
            p[0] = static_cast<uint8_t>(x * 255 / 319);
            p[1] = static_cast<uint8_t>(y * 255 / 239);
            p[2] = 128;
        }
    return rgb;
}

std::vector<uint8_t> noise() {
    std::vector<uint8_t> rgb(STILL_ROW_BYTES * STILL_HEIGHT);
    std::mt19937 gen(7);
    for (auto& b : rgb) b = static_cast<uint8_t>(gen());
    return rgb;
}

// Runs `body` in a child process and returns its exit status (-1 when it did not exit
// normally: a crash or an abort is exactly what these tests look for).
template <typename F>
int in_child(F body) {
    const pid_t pid = fork();
    if (pid == 0) _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(JpegStill, WritesA320x240BaselineJpegOfQuality80) {
    const std::string path = testing_support::temp_dir() + "/image.jpg";
    const auto rgb = gradient();
    ASSERT_TRUE(write_jpeg_still(path, picture_of(rgb)));
    const auto jpeg = still_check::read_jpeg(path);
    ASSERT_TRUE(jpeg.readable);
    EXPECT_EQ(jpeg.width, 320);
    EXPECT_EQ(jpeg.height, 240);
    EXPECT_EQ(jpeg.components, 3);
    EXPECT_EQ(jpeg.frame_marker, 0xC0);
    EXPECT_EQ(jpeg.luma_quant, still_check::expected_quant(true, 80));
    EXPECT_EQ(jpeg.chroma_quant, still_check::expected_quant(false, 80));
    // Rows are read 960 bytes apart: a wrong stride would shear the gradient.
    EXPECT_GT(still_check::psnr(jpeg.rgb, rgb), 35.0);
    // Replaced as an ordinary file of the user's, not left private to the temporary name.
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

// A failure part way (here: the file may not grow past 2000 bytes, which libjpeg's output
// runs into) returns false instead of ending the program, and the earlier still stays whole.
TEST(JpegStill, FailedCompressionKeepsTheEarlierStill) {
    const std::string dir = testing_support::temp_dir();
    const std::string path = dir + "/image.jpg";
    ASSERT_TRUE(write_jpeg_still(path, picture_of(gradient())));
    const std::string earlier = still_check::read_file(path);
    const auto pixels = noise();

    const int status = in_child([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{2000, 2000};
        setrlimit(RLIMIT_FSIZE, &limit);
        return write_jpeg_still(path, picture_of(pixels)) ? 1 : 0;
    });
    EXPECT_EQ(status, 0) << "1: reported success; -1: the process died";
    EXPECT_TRUE(still_check::read_file(path) == earlier) << "the earlier still changed";
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"image.jpg"});
}

// A folder or a still the user may not write stays as it is. Root may write anything,
// so the writer runs in a child that has become an ordinary user; when that is not
// possible the test fails: it must never pass without having checked.
TEST(JpegStill, UnwritableTargetsAreLeftAlone) {
    std::string base = (fs::temp_directory_path() / "velmora-still-XXXXXX").string();
    ASSERT_NE(mkdtemp(base.data()), nullptr);
    chmod(base.c_str(), 0755);
    const std::string locked = base + "/locked", open_dir = base + "/open";
    // Whatever happens below, nothing read-only is left behind.
    struct Cleanup {
        std::string base, locked;
        ~Cleanup() {
            chmod(locked.c_str(), 0755);
            fs::remove_all(base);
        }
    } cleanup{base, locked};
    fs::create_directories(locked);
    fs::create_directories(open_dir);
    const auto rgb = gradient();
    ASSERT_TRUE(write_jpeg_still(locked + "/image.jpg", picture_of(rgb)));
    ASSERT_TRUE(write_jpeg_still(open_dir + "/image.jpg", picture_of(rgb)));
    chmod(locked.c_str(), 0555);
    chmod(open_dir.c_str(), 0777);
    chmod((open_dir + "/image.jpg").c_str(), 0444);
    const std::string earlier = still_check::read_file(locked + "/image.jpg");
    const auto pixels = noise();

    for (const std::string& path : {locked + "/image.jpg", open_dir + "/image.jpg"}) {
        SCOPED_TRACE(path);
        const int status = in_child([&] {
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 3;
            return write_jpeg_still(path, picture_of(pixels)) ? 1 : 0;
        });
        ASSERT_NE(status, 3) << "could not become an ordinary user to check write refusals";
        EXPECT_EQ(status, 0) << "1: reported success; -1: the process died";
        EXPECT_TRUE(still_check::read_file(path) == earlier) << "the earlier still changed";
        EXPECT_EQ(names_in(fs::path(path).parent_path()), std::vector<std::string>{"image.jpg"});
    }
}

// What may hold the target's name: for a new file nothing, for a replacement nothing or a
// regular file. Whatever is refused stays exactly as it was, and no temporary file remains.
TEST(JpegStill, ReplacesOnlyWhatTheTargetAllows) {
    const std::string dir = testing_support::temp_dir();
    const std::string file = dir + "/file.jpg";
    const std::string link = dir + "/link.jpg";
    const std::string folder = dir + "/folder.jpg";
    const auto rgb = gradient();
    const struct {
        const char* what;
        std::string path;
        StillTarget target;
        StillWrite result;
    } cases[] = {
        {"new file, free name", dir + "/new.jpg", StillTarget::NEW_FILE, StillWrite::WRITTEN},
        {"new file, a file there", file, StillTarget::NEW_FILE, StillWrite::NAME_TAKEN},
        {"new file, a link there", link, StillTarget::NEW_FILE, StillWrite::NAME_TAKEN},
        {"new file, a folder there", folder, StillTarget::NEW_FILE, StillWrite::NAME_TAKEN},
        {"replace, a link there", link, StillTarget::REPLACE_FILE, StillWrite::NOT_A_REGULAR_FILE},
        {"replace, a folder there", folder, StillTarget::REPLACE_FILE,
         StillWrite::NOT_A_REGULAR_FILE},
        {"replace, a file there", file, StillTarget::REPLACE_FILE, StillWrite::WRITTEN},
        {"replace, free name", dir + "/other.jpg", StillTarget::REPLACE_FILE, StillWrite::WRITTEN},
    };
    { std::ofstream(file) << "the user's file"; }
    fs::create_symlink(file, link);
    fs::create_directory(folder);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file_before = still_check::read_file(file);
        EXPECT_EQ(write_jpeg_still(c.path, picture_of(rgb), c.target), c.result);
        if (c.result == StillWrite::WRITTEN) {
            const auto jpeg = still_check::read_jpeg(c.path);
            EXPECT_TRUE(jpeg.readable);
            EXPECT_GT(still_check::psnr(jpeg.rgb, rgb), 35.0);
        } else {
            EXPECT_EQ(still_check::read_file(file), file_before);
        }
    }
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::is_empty(folder));
    const std::vector<std::string> expected = {"file.jpg", "folder.jpg", "link.jpg", "new.jpg",
                                               "other.jpg"};
    EXPECT_EQ(names_in(dir), expected);
}

// Any size is written as given; a picture whose bytes do not fill its size, or a failed
// grab, writes nothing.
TEST(JpegStill, WritesTheSizeGivenAndRefusesAnInconsistentPicture) {
    const std::string dir = testing_support::temp_dir();
    std::vector<uint8_t> rgb(64 * 36 * 3, 200);
    ASSERT_TRUE(write_jpeg_still(dir + "/small.jpg", picture_of(rgb, 64, 36)));
    const auto jpeg = still_check::read_jpeg(dir + "/small.jpg");
    EXPECT_EQ(jpeg.width, 64);
    EXPECT_EQ(jpeg.height, 36);
    EXPECT_FALSE(write_jpeg_still(dir + "/short.jpg", picture_of(rgb, 64, 37)));
    StillPicture failed = picture_of(rgb, 64, 36);
    failed.result = STILL_NO_PICTURE;
    EXPECT_FALSE(write_jpeg_still(dir + "/failed.jpg", failed));
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"small.jpg"});
}

}  // namespace
