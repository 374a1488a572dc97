// The re-encoding method inside the conversion worker: statuses, stops and failed files.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/engine/transcode_checks.h"
#include "tests/engine/worker_support.h"
#include "tests/support/media_check.h"

using namespace testing_support;
using namespace transcode_checks;
using namespace worker_test;

namespace {

// Preset 1 (H.264 and AAC) at 320*240, 25 fps, 44100 Hz stereo.
void choose_h264_profile(MediaJob* job) {
    job->reencode = 1;
    job->video_codec_id = AV_CODEC_ID_H264;
    job->audio_codec_id = AV_CODEC_ID_AAC;
    job->video_bit_rate = 1000000;
    job->out_width = 320;
    job->out_height = 240;
    job->out_frame_rate = 25.0;
    job->audio_bit_rate = 128000;
    job->audio_sample_rate = 44100;
    job->audio_channels = 2;
}

}  // namespace

// A stop keeps what was encoded: the encoders are drained and the trailer written.
TEST(ReencodeWorker, StopFinishesAPlayableOutput) {
    const std::string out = temp_dir() + "/stopped.mp4";
    auto job = make_job({{fixture("h264_aac.mp4")}, out, false, 1.0, 22.0});
    choose_h264_profile(job.get());
    std::thread worker([&job] { conversion_worker(job.get()); });
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (job->percent < 20 && job->current_file < 1 && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    job->stop_requested = 1;
    worker.join();
    ASSERT_LT(job->percent, 100) << "the job ended before the stop";
    EXPECT_EQ(job->file_status[0], FILE_PENDING);
    EXPECT_EQ(job->current_file, 1);
    EXPECT_EQ(decode_errors(out), "");
    const Span vs = stream_span(out, "v:0");
    EXPECT_GT(vs.length(), 1.0);
    EXPECT_LT(vs.length(), 21.0);
}

// The second of three files cannot be opened: the output holds the first and the third,
// one after the other.
TEST(ReencodeWorker, MergeGoesOnPastAFailedFile) {
    const std::string out = temp_dir() + "/merged.mp4";
    auto job =
        make_job({{fixture("tc_part_a.mp4"), fixture("random.bin"), fixture("tc_part_c.avi")},
                  out,
                  true,
                  0,
                  0,
                  6});
    choose_h264_profile(job.get());
    run_to_end(job.get());
    EXPECT_EQ(job->file_status[0], FILE_DONE);
    EXPECT_EQ(job->file_status[1], FILE_FAILED);
    EXPECT_EQ(job->file_status[2], FILE_DONE);
    EXPECT_EQ(job->current_file, 3);
    EXPECT_EQ(decode_errors(out), "");
    EXPECT_NEAR(stream_span(out, "v:0").length(), 4.0, 0.2);
    EXPECT_NEAR(stream_span(out, "a:0").length(), 4.0, 0.2);
    // The third file's picture follows the first file's directly.
    const auto shown = grey_picture(out, 2.5);
    EXPECT_LT(picture_difference(shown, grey_picture(fixture("tc_part_c.avi"), 0.5)),
              picture_difference(shown, grey_picture(fixture("tc_part_a.mp4"), 1.9)));
}

// A cut ends at its marked end and reports the whole range written.
TEST(ReencodeWorker, CutReachesItsEnd) {
    const std::string out = temp_dir() + "/cut.mp4";
    auto job = make_job({{fixture("h264_aac.mp4")}, out, false, 3.3, 2.5});
    choose_h264_profile(job.get());
    run_to_end(job.get());
    EXPECT_EQ(job->file_status[0], FILE_DONE);
    EXPECT_EQ(job->percent, 100);
    EXPECT_NEAR(stream_span(out, "v:0").length(), 2.5, 0.05);
    // AAC's start-up frame and the silence-filled last frame lie outside the range.
    EXPECT_NEAR(stream_span(out, "a:0").length(), 2.5, 0.1);
    EXPECT_EQ(decode_errors(out), "");
}
