#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/media_check.h"

using testing_support::cli_path;
using testing_support::fixture;
using testing_support::run_command;

namespace {

// Key pictures as ffprobe lists them: the packets of the first video stream flagged K, at
// their presentation time (the decoding time where a packet has none, as in program
// streams), less the container's start, in milliseconds, ascending, each once.
std::vector<int64_t> ffprobe_key_ms(const std::string& path) {
    const auto r = run_command({"ffprobe", "-v", "error", "-select_streams", "v:0",
                                "-show_entries", "packet=pts_time,dts_time,flags", "-of",
                                "csv=p=0", path});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const auto info = testing_support::ffprobe(path);
    double start = 0;
    if (!info.is_null() && info["format"].contains("start_time"))
        start = std::stod(info["format"]["start_time"].get<std::string>());
    std::vector<int64_t> keys;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string x; std::getline(fields, x, ',');) f.push_back(x);
        if (f.size() < 3 || f[2].find('K') == std::string::npos) continue;
        const std::string& t = f[0] != "N/A" ? f[0] : f[1];
        if (t == "N/A") continue;
        keys.push_back(std::llround((std::stod(t) - start) * 1000));
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

std::vector<int64_t> json_key_ms(const nlohmann::json& j) {
    std::vector<int64_t> keys;
    for (const auto& k : j["key_frames"]) keys.push_back(std::llround(k.get<double>() * 1000));
    return keys;
}


// The same key pictures as ffprobe's packet flags, within 2 ms, in every container the
// program opens: indexed ones (MP4 and MOV sample tables, Matroska and WebM cues, AVI's
// index) and scanned ones (transport and program streams, FLV, ASF, Matroska without cues),
// clocks that begin late or wrap. The line form says the same times.
TEST(CliKeyframes, ListsTheKeyPicturesFfprobeFlags) {
    for (const char* name :
         {"numbered.mp4", "numbered.mov", "numbered.mkv", "numbered.webm", "numbered.avi",
          "numbered.flv", "numbered.wmv", "numbered_vbr_h264.ts", "numbered_vbr_mpeg2.ts",
          "numbered_vbr.mpg", "numbered_late.ts", "numbered_wrap.ts", "numbered_one_key.mkv",
          "sync.mp4", "h264_aac.mp4", "mpeg2.ts"}) {
        SCOPED_TRACE(name);
        const std::string path = fixture(name);
        const std::vector<int64_t> expected = ffprobe_key_ms(path);
        ASSERT_FALSE(expected.empty());

        const auto r = run_command({cli_path(), "keyframes", path, "--json"});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        const auto j = nlohmann::json::parse(r.out);
        EXPECT_EQ(j["path"], path);
        const std::vector<int64_t> got = json_key_ms(j);
        ASSERT_EQ(got.size(), expected.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_LE(std::abs(got[i] - expected[i]), 2) << "key " << i;

        const auto lines = run_command({cli_path(), "keyframes", path});
        ASSERT_EQ(lines.exit_code, 0) << lines.err;
        // The lines round down where the JSON keeps the microseconds: within 1 ms.
        std::istringstream in(lines.out);
        size_t i = 0;
        for (std::string line; std::getline(in, line); ++i) {
            ASSERT_LT(i, got.size()) << line;
            EXPECT_TRUE(line == testing_support::hms_text(got[i]) ||
                        line == testing_support::hms_text(got[i] - 1))
                << line;
        }
        EXPECT_EQ(i, got.size());
    }
}

// The recipe of numbered.mp4 forces its key pictures at these times. Its sample table
// lists them by decoding time, two B-frames earlier (the first at -0.080 s): what counts is
// when each is shown.
TEST(CliKeyframes, MovKeyTimesAreWhenThePicturesAreShown) {
    const auto r = run_command({cli_path(), "keyframes", fixture("numbered.mp4"), "--json"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(json_key_ms(nlohmann::json::parse(r.out)),
              (std::vector<int64_t>{0, 1480, 3080, 4520, 5960, 7400, 9000, 10440}));
}

TEST(CliKeyframes, FilesWithoutKeyPicturesSayWhy) {
    const struct {
        std::string source;
        int exit_code;
        std::string reason;
    } cases[] = {
        {fixture("audio_only.mp3"), 1, "no video stream"},
        {fixture("text.txt"), 1, "cannot be opened"},
        {fixture("no_such_file.mp4"), 1, "cannot be opened"},
        {testing_support::temp_dir(), 2, "not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        for (const bool json : {false, true}) {
            std::vector<std::string> argv{cli_path(), "keyframes", c.source};
            if (json) argv.push_back("--json");
            const auto r = run_command(argv);
            EXPECT_EQ(r.exit_code, c.exit_code);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
            EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        }
    }
}

}  // namespace
