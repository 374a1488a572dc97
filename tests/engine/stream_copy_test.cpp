// Cuts and merges by stream copy, checked with the real tools on the written files.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/engine/still_check.h"
#include "tests/engine/worker_support.h"
#include "tests/support/media_check.h"

using namespace testing_support;
using namespace worker_test;

namespace {

std::unique_ptr<MediaJob> cut(const std::string& source, const std::string& out, double start,
                              double length) {
    auto job = make_job({{source}, out, false, start, length});
    run_to_end(job.get());
    return job;
}

TEST(StreamCopyCut, BFrameMp4CutAtKeyFrameHoldsExactlyTheRange) {
    const std::string src = fixture("h264_aac.mp4");
    const std::string out = temp_dir() + "/cut.mp4";
    auto job = cut(src, out, 10.0, 10.0);
    ASSERT_EQ(job->file_status[0], FILE_DONE);
    EXPECT_EQ(job->current_file, 1);
    EXPECT_EQ(job->percent, 100);
    EXPECT_EQ(decode_errors(out), "");

    const auto source_frames = shown_frames(src);
    const auto frames = shown_frames(out);
    // Ten seconds at 25 fps; reordering may add a picture or two, never take one.
    EXPECT_GE(frames.size(), 250u);
    EXPECT_LE(frames.size(), 252u);
    const int at = find_run(source_frames, frames);
    ASSERT_GE(at, 0) << "the shown pictures are not one unbroken run of the source's";
    EXPECT_NEAR(source_frames[at].time_s, 10.0, 1e-6);

    const auto vpts = packet_pts(out, "v:0");
    std::vector<double> sorted = vpts;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_TRUE(std::adjacent_find(sorted.begin(), sorted.end(), std::greater_equal<double>()) ==
                sorted.end())
        << "presentation times repeat";
    const auto probe = ffprobe(out);
    ASSERT_FALSE(probe.is_null());
    // MP4 takes decoding times below 0 (an edit list), so the output's first shown
    // moment is 0: the picture starts there, or one sound frame later when the sound
    // frame holding the start begins a little before the key frame.
    const double vstart = stream_start(out, "v:0");
    const double astart = stream_start(out, "a:0");
    EXPECT_NEAR(std::min(vstart, astart), 0.0, 0.001);
    EXPECT_GE(vstart, 0.0);
    EXPECT_LT(vstart, 1024.0 / 44100.0 + 0.001);
    EXPECT_NEAR(astart, vstart, 0.1);
    EXPECT_NEAR(astart + stream_duration(out, "a:0"), vstart + stream_duration(out, "v:0"), 0.1);
    auto first_key =
        run_command({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                     "packet=flags", "-of", "csv=p=0", "-read_intervals", "%+#1", out});
    EXPECT_EQ(first_key.out.substr(0, 1), "K");
}

TEST(StreamCopyCut, StartBetweenKeyFramesBeginsAtTheKeyFrameBeforeAndEndsAtTheMarkedEnd) {
    const std::string src = fixture("h264_aac.mp4");
    const std::string out = temp_dir() + "/cut.mp4";
    // Key frames every second: 5.5 s to 10.3 s keeps 5.0 s through 10.28 s.
    auto job = cut(src, out, 5.5, 4.8);
    ASSERT_EQ(job->file_status[0], FILE_DONE);
    EXPECT_EQ(decode_errors(out), "");
    const auto source_frames = shown_frames(src);
    const auto frames = shown_frames(out);
    const int at = find_run(source_frames, frames);
    ASSERT_GE(at, 0);
    EXPECT_NEAR(source_frames[at].time_s, 5.0, 1e-6);
    const double last = source_frames[at + frames.size() - 1].time_s;
    EXPECT_GE(last, 10.3 - 0.04 - 1e-6) << "the end of the marked range is lost";
    EXPECT_LE(last, 10.3 + 2 * 0.04 + 1e-6);
}

struct ContainerCase {
    const char* file;
    double start;
    double length;
};

class StreamCopyContainers : public ::testing::TestWithParam<ContainerCase> {};

// The cut holds the key frame at or before the start through the marked end and
// decodes cleanly, whatever the container.
TEST_P(StreamCopyContainers, CutHoldsKeyFrameBeforeStartThroughEnd) {
    const auto& c = GetParam();
    const std::string src = fixture(c.file);
    const std::string name = c.file;
    const std::string out = temp_dir() + "/cut" + name.substr(name.find_last_of('.'));
    auto job = cut(src, out, c.start, c.length);
    ASSERT_EQ(job->file_status[0], FILE_DONE);
    EXPECT_EQ(decode_errors(out), "");
    const auto source_frames = shown_frames(src);
    const auto frames = shown_frames(out);
    ASSERT_FALSE(frames.empty());
    const int at = find_run(source_frames, frames);
    ASSERT_GE(at, 0) << "not an unbroken run of the source's pictures";
    // Frame times count from the container's start, as the cut range does.
    const double first = source_frames[at].time_s;
    const double last = source_frames[at + frames.size() - 1].time_s;
    const double end = c.start + c.length;
    // The first picture is the key picture at or before the start, as ffprobe's key flags
    // place it. The decoded pictures' times count from the file's start, the packets' from
    // the clock's zero; the two readings round differently by up to a few milliseconds,
    // far less than a picture.
    const double container_start =
        std::stod(ffprobe(src)["format"].value("start_time", std::string("0")));
    EXPECT_NEAR(first, still_check::key_frame_time_at_or_before(src, c.start) - container_start,
                0.03);
    // Every picture shown before the end is there, and not much after it.
    EXPECT_GE(last, end - 0.04 - 1e-3);
    EXPECT_LE(last, end + 0.2);
}

INSTANTIATE_TEST_SUITE_P(Containers, StreamCopyContainers,
                         ::testing::Values(ContainerCase{"mpeg4_mp3.avi", 2.5, 2.0},
                                           ContainerCase{"h264_vorbis.mkv", 2.5, 2.0},
                                           ContainerCase{"mpeg4_aac.mov", 2.5, 2.0},
                                           ContainerCase{"flv1_mp3.flv", 2.5, 2.0},
                                           ContainerCase{"wmv2_wma2.wmv", 2.5, 2.0},
                                           // byte seek from the middle of a transport stream
                                           ContainerCase{"copy_long.ts", 8.0, 4.0}),
                         [](const auto& info) {
                             std::string n = info.param.file;
                             std::replace(n.begin(), n.end(), '.', '_');
                             return n;
                         });

TEST(StreamCopyMerge, TwoCompatibleMp4sJoinWithoutGapOrOverlap) {
    const std::string a = fixture("h264_aac.mp4");
    const std::string b = fixture("copy_h264_aac_next.mp4");
    const std::string out = temp_dir() + "/merged.mp4";
    auto job = make_job({{a, b}, out, true, 0, 0, 30});
    run_to_end(job.get());
    EXPECT_EQ(job->file_status[0], FILE_DONE);
    EXPECT_EQ(job->file_status[1], FILE_DONE);
    EXPECT_EQ(job->current_file, 2);
    EXPECT_EQ(job->percent, 100);
    EXPECT_EQ(decode_errors(out), "");

    const auto probe = ffprobe(out);
    ASSERT_FALSE(probe.is_null());
    EXPECT_NEAR(std::stod(probe["format"]["duration"].get<std::string>()), 30.0, 0.1);

    // Pictures: all of the first file, then all of the second.
    auto fa = shown_frames(a), fb = shown_frames(b), fm = shown_frames(out);
    ASSERT_EQ(fm.size(), fa.size() + fb.size());
    EXPECT_EQ(find_run(fm, fa), 0);
    EXPECT_EQ(find_run(fm, fb), static_cast<int>(fa.size()));

    // Each stream keeps its rhythm across the join: never an overlap, and at most the
    // other stream's overhang (under one sound frame) as a gap.
    for (const char* s : {"v:0", "a:0"}) {
        auto pts = packet_pts(out, s);
        std::sort(pts.begin(), pts.end());
        ASSERT_GT(pts.size(), 2u);
        const double step = pts[2] - pts[1];
        for (size_t i = 1; i < pts.size(); ++i) {
            ASSERT_GE(pts[i] - pts[i - 1], step - 0.003) << s << " overlaps at " << pts[i - 1];
            ASSERT_LE(pts[i] - pts[i - 1], step + 0.024) << s << " has a gap at " << pts[i - 1];
        }
    }
}

}  // namespace
