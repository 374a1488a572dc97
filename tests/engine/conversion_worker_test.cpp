// The worker's job-level behaviour: statuses, the visible end, stops, failed files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>

#include "tests/engine/worker_support.h"
#include "tests/support/media_check.h"

using namespace testing_support;
using namespace worker_test;

namespace {

// Waits until the worker has written some of the output (percent moves), at most 30 s.
bool wait_for_progress(const MediaJob& job, int at_least) {
    // The deadline is fixed once before polling, so the loop ends after 30 s even if the worker
    // never reaches the threshold. Every 5 ms it reads job.percent, which the worker thread raises
    // while this thread waits.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (job.percent < at_least && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The condition is tested again instead of reporting a timeout, so a percent reached exactly
    // at the deadline still counts as progress.
    return job.percent >= at_least;
}

// Nothing is "done" without pictures: an empty or reversed range, or a start past the end
// of the file (which no front end lets through: the request builder refuses them), fails
// with its reason.
TEST(ConversionWorker, ACutWithoutPicturesFails) {
    struct Case {
        double start, length;
    };
    // In the first two cases the end falls at or before the start (2+0=2 and 2-3=-1). In the third
    // the start lies beyond the fixture. So no case has a picture inside its range.
    for (const Case c : {Case{2.0, 0.0}, Case{2.0, -3.0}, Case{60.0, 5.0}}) {
        SCOPED_TRACE(testing::Message() << c.start << " + " << c.length);
        const std::string out = temp_dir() + "/empty.mp4";
        JobResult result;
        auto job = make_job({{fixture("h264_aac.mp4")}, out, false, c.start, c.length});
        // The thread is joined before any check, so job and result are read only after the worker
        // has returned. The per-file outcomes arrive through the third argument.
        std::thread worker([&] { conversion_worker(job.get(), nullptr, &result); });
        worker.join();
        EXPECT_EQ(job->file_status[0], FILE_FAILED);
        // current_file still reaches the file count (1) on failure; this is how the end of the job
        // shows.
        EXPECT_EQ(job->current_file, 1);
        ASSERT_EQ(result.files.size(), 1u);
        EXPECT_EQ(result.files[0].status, FileStatus::FAILED);
        EXPECT_EQ(result.files[0].reason.stage, "the range holds no picture that could be written");
    }
}

TEST(ConversionWorker, StopDuringCutFinishesTheOutputWithWhatWasWritten) {
    PipeFeeder feed(fixture("copy_stream.mkv"), 0.6);
    // MP4 keeps its index in the trailer: without it the file would not open at all.
    const std::string out = temp_dir() + "/stopped.mp4";
    auto job = make_job({{feed.path()}, out, false, 0.0, 20.0});
    std::thread worker([&job] { conversion_worker(job.get()); });
    const bool progressed = wait_for_progress(*job, 10);
    // The stop is set before the feed is released, so the worker meets it while only part of the
    // 20 s range has been written.
    job->stop_requested = 1;
    feed.release();
    worker.join();
    // This asserts only after join: leaving early would destroy a still-joinable std::thread,
    // which calls std::terminate.
    ASSERT_TRUE(progressed);
    EXPECT_EQ(job->file_status[0], FILE_PENDING) << "a stopped file is neither done nor failed";
    EXPECT_EQ(job->current_file, 1);
    EXPECT_EQ(decode_errors(out), "");
    // Between 1 and 19 s means part of the 20 s range was kept, not all of it and not nothing.
    const double length = stream_duration(out, "v:0");
    EXPECT_GT(length, 1.0);
    EXPECT_LT(length, 19.0);
}

TEST(ConversionWorker, StopDuringFirstFileOfMergeStillFinishesTheOutput) {
    PipeFeeder feed(fixture("copy_stream.mkv"), 0.6);
    const std::string out = temp_dir() + "/stopped.mp4";
    auto job = make_job({{feed.path(), fixture("copy_stream.mkv")}, out, true, 0, 0, 40});
    std::thread worker([&job] { conversion_worker(job.get()); });
    const bool progressed = wait_for_progress(*job, 5);
    job->stop_requested = 1;
    feed.release();
    worker.join();
    ASSERT_TRUE(progressed);
    EXPECT_EQ(job->file_status[0], FILE_PENDING);
    EXPECT_EQ(job->file_status[1], FILE_PENDING) << "the second file is never started";
    // The job still ends at file_count (2), even though file 1 never began.
    EXPECT_EQ(job->current_file, 2) << "the end of the job must be visible";
    EXPECT_EQ(decode_errors(out), "");
    EXPECT_LT(stream_duration(out, "v:0"), 19.0);
}

TEST(ConversionWorker, MergeGoesOnPastAFileThatCannotBeOpened) {
    const std::string a = fixture("h264_aac.mp4");
    const std::string c = fixture("copy_h264_aac_next.mp4");
    // There are two ways opening can fail: a file that is not media, and a path that does not
    // exist.
    for (const std::string& bad : {fixture("text.txt"), temp_dir() + "/missing.mp4"}) {
        const std::string out = temp_dir() + "/merged.mp4";
        auto job = make_job({{a, bad, c}, out, true, 0, 0, 30});
        run_to_end(job.get());
        EXPECT_EQ(job->file_status[0], FILE_DONE);
        EXPECT_EQ(job->file_status[1], FILE_FAILED);
        EXPECT_EQ(job->file_status[2], FILE_DONE);
        EXPECT_EQ(job->current_file, 3);
        EXPECT_EQ(decode_errors(out), "");
        auto fa = shown_frames(a), fc = shown_frames(c), fm = shown_frames(out);
        // The output must be exactly a's frames followed by c's. For example, if a has 50 frames,
        // c's run must start at index 50, and the failed file adds none.
        ASSERT_EQ(fm.size(), fa.size() + fc.size());
        EXPECT_EQ(find_run(fm, fa), 0);
        EXPECT_EQ(find_run(fm, fc), static_cast<int>(fa.size()));
    }
}

// Jobs that cannot produce anything still end where the interface can see it.
TEST(ConversionWorker, JobsThatCannotStartEndVisibly) {
    struct Case {
        const char* what;
        std::vector<std::string> inputs;
        bool merge;
        std::vector<uint8_t> statuses;
    };
    // An unreadable first file fails every file of its merge. A first file without video fails
    // only itself and leaves the next file pending.
    const std::vector<Case> cases = {
        {"first file without video", {fixture("audio_only.mp3")}, false, {FILE_FAILED}},
        {"first file of a merge unreadable",
         {fixture("random.bin"), fixture("h264_aac.mp4")},
         true,
         {FILE_FAILED, FILE_FAILED}},
        {"first file of a merge without video",
         {fixture("audio_only.mp3"), fixture("h264_aac.mp4")},
         true,
         {FILE_FAILED, FILE_PENDING}},
    };
    for (const auto& c : cases) {
        // The output takes the first input's extension (out.mp3 for the audio-only case), so
        // failure comes from the input, not from an unknown container name.
        const std::string out =
            temp_dir() + "/out" + std::filesystem::path(c.inputs[0]).extension().string();
        auto job = make_job({c.inputs, out, c.merge, 0.0, 5.0, 30});
        run_to_end(job.get());
        // The end is compared with file_count, not a constant, so one loop covers jobs of one and
        // of two files.
        EXPECT_EQ(job->current_file, job->file_count) << c.what;
        for (size_t i = 0; i < c.statuses.size(); ++i)
            EXPECT_EQ(job->file_status[i], c.statuses[i]) << c.what << " file " << i;
        EXPECT_FALSE(std::filesystem::exists(out)) << c.what << ": nothing was written";
    }
}

TEST(ConversionWorker, NoFilesEndsAtOnce) {
    // With no inputs and an empty path, file_count is 0, so current_file stays 0 and percent never
    // moves.
    auto job = make_job({{}, "", false, 0, 0});
    run_to_end(job.get());
    EXPECT_EQ(job->current_file, 0);
    EXPECT_EQ(job->percent, 0);
}

TEST(ConversionWorker, ReencodeWithoutTranscoderFailsInsteadOfCopying) {
    const std::string out = temp_dir() + "/re.mp4";
    auto job = make_job({{fixture("h264_aac.mp4")}, out, false, 0.0, 5.0});
    // With reencode set and no transcoder passed to the worker, the file must fail rather than be
    // stream-copied, and no output file may appear.
    job->reencode = 1;
    run_to_end(job.get());
    EXPECT_EQ(job->file_status[0], FILE_FAILED);
    EXPECT_EQ(job->current_file, 1);
    EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
