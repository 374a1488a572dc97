// velmora-cli merge of files that look alike but need other decoder setups: refused with
// the two files and what differs, nothing written; a pair apart only in what decoding
// does not read joins, and every joined picture is its source's.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "tests/support/media_check.h"

using namespace testing_support;

namespace {

// The hash of every decoded picture of the first video stream, in decoding output order.
std::vector<std::string> picture_hashes(const std::string& path) {
    const auto r = run_command({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map", "0:v:0",
                                "-fps_mode", "passthrough", "-f", "framemd5", "-"});
    std::vector<std::string> hashes;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#') continue;
        hashes.push_back(line.substr(line.find_last_of(' ') + 1));
    }
    return hashes;
}

TEST(CliMergeSets, RefusesFilesWhoseDecoderSetupsDifferAndWritesNothing) {
    struct Case {
        const char* first;
        const char* second;
        const char* reason;  // what follows "differ in the "
    };
    const Case cases[] = {
        {"ms_h264_cabac.mp4", "ms_h264_cavlc.mp4",
         "H.264 picture parameters: entropy_coding_mode_flag (CABAC / CAVLC)"},
        {"ms_h264_ref1.mp4", "ms_h264_ref3.mp4",
         "H.264 sequence parameters: max_num_ref_frames (1 / 3)"},
        {"ms_h264_cabac.ts", "ms_h264_cavlc.ts",
         "H.264 picture parameters: entropy_coding_mode_flag (CABAC / CAVLC)"},
        {"ms_h264_cabac.mp4", "ms_h264_adts.mp4",
         "audio codec-private data: AudioSpecificConfig (12 10 56 e5 00 / 12 10)"},
        {"ms_mpeg4_asp.avi", "ms_mpeg4_qpel.avi",
         "MPEG-4 video object layer header: quarter_sample (0 / 1)"},
        {"ms_mpeg4_asp.avi", "ms_mpeg4_bframes.avi",
         "MPEG-4 video object layer header: low_delay (1: no B-VOPs / 0: B-VOPs)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second);
        const std::string dir = temp_dir();
        const std::string a = fixture(c.first), b = fixture(c.second);
        const auto r = run_command({cli_path(), "merge", a, b, "--out-dir", dir});
        EXPECT_EQ(r.exit_code, 2) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "velmora-cli: cannot merge directly: " + a + " and " + b +
                             " differ in the " + c.reason + "\n");
        EXPECT_TRUE(std::filesystem::is_empty(dir)) << "a refused merge writes nothing";
    }
}

// Apart in the timing of the sequence's usability data only: the join is direct, decodes
// without a word from the decoder, and holds each source's pictures as they decode alone.
TEST(CliMergeSets, PairApartOnlyInTimingJoinsWithEveryPictureAsInItsSource) {
    const std::string dir = temp_dir();
    const std::string a = fixture("ms_h264_cabac.mp4"), b = fixture("ms_h264_timescale.mp4");
    const auto r = run_command({cli_path(), "merge", a, b, "--out-dir", dir});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string out = dir + "/merged.mp4";
    EXPECT_EQ(decode_errors(out), "");
    std::vector<std::string> expected = picture_hashes(a);
    const std::vector<std::string> second = picture_hashes(b);
    ASSERT_EQ(expected.size(), 50u);
    ASSERT_EQ(second.size(), 50u);
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(picture_hashes(out), expected);
}

}  // namespace
