// The runner as front ends use it: requests in, events out, two jobs side by side, and a
// runner that goes away in the middle of a job.
#include "engine/job_runner.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "tests/engine/worker_support.h"
#include "tests/support/media_check.h"

using namespace testing_support;
using namespace worker_test;

namespace {

// Everything a job told, in order, as lines; waits for the job's end.
class EventLog {
public:
    EventLog() { set_ffmpeg_log_verbose(false); }
    JobEvents events() {
        JobEvents e;
        e.file_started = [this](int i) { add("started " + std::to_string(i)); };
        e.progress = [this](const JobProgress& p) {
            std::lock_guard lock(mutex_);
            progress_.push_back(p);
            cv_.notify_all();
        };
        e.file_finished = [this](const FileOutcome& f) {
            const char* status = f.status == FileStatus::DONE     ? "done"
                                 : f.status == FileStatus::FAILED ? "failed"
                                                                  : "stopped";
            add("finished " + std::to_string(f.index) + " " + status);
            std::lock_guard lock(mutex_);
            outcomes_.push_back(f);
        };
        e.job_finished = [this](const JobResult& r) {
            add("job finished");
            std::lock_guard lock(mutex_);
            result_ = r;
            ended_ = true;
            cv_.notify_all();
        };
        return e;
    }
    bool wait_end(std::chrono::seconds limit = std::chrono::seconds(120)) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, limit, [this] { return ended_; });
    }
    bool wait_percent(int at_least, std::chrono::seconds limit = std::chrono::seconds(60)) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, limit, [&] {
            return !progress_.empty() && progress_.back().percent >= at_least;
        });
    }
    std::vector<std::string> lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    std::vector<JobProgress> progress() {
        std::lock_guard lock(mutex_);
        return progress_;
    }
    std::vector<FileOutcome> outcomes() {
        std::lock_guard lock(mutex_);
        return outcomes_;
    }
    JobResult result() {
        std::lock_guard lock(mutex_);
        return result_;
    }

private:
    void add(const std::string& line) {
        std::lock_guard lock(mutex_);
        lines_.push_back(line);
    }
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::string> lines_;
    std::vector<JobProgress> progress_;
    std::vector<FileOutcome> outcomes_;
    JobResult result_;
    bool ended_ = false;
};

JobRequest merge_request(const std::vector<std::string>& paths, const std::string& output) {
    JobRequest r;
    r.merge = true;
    for (const auto& p : paths) {
        const MediaFacts f = probe_media(p);
        r.inputs.push_back({p, 0.0, f.usable() ? f.duration_us / 1e6 : 0.0});
    }
    r.output_path = output;
    return r;
}

int frame_count(const std::string& path) {
    return static_cast<int>(shown_frames(path).size());
}

// A copy cut held in the middle of its source while a whole re-encoded merge runs on a
// second runner: both outputs must be complete and hold the right pictures.
TEST(JobRunner, TwoJobsRunSideBySideInOneProcess) {
    const std::string dir = temp_dir();
    const std::string source = fixture("copy_stream.mkv");
    PipeFeeder feed(source, 0.5);
    JobRequest cut;
    cut.inputs = {{feed.path(), 0.0, 12.0}};
    cut.output_path = dir + "/cut.mkv";

    JobRequest merge =
        merge_request({fixture("tc_part_a.mp4"), fixture("tc_part_b.mkv")}, dir + "/merged.mp4");
    merge.method = JobMethod::REENCODE;
    merge.profile = {AV_CODEC_ID_H264, 1000000, 320, 240, 25.0, AV_CODEC_ID_AAC, 128000, 44100, 2};

    CJobRunner cut_runner, merge_runner;
    EventLog cut_log, merge_log;
    cut_runner.start(cut, cut_log.events());
    ASSERT_TRUE(cut_log.wait_percent(10)) << "the cut never got going";
    merge_runner.start(merge, merge_log.events());
    ASSERT_TRUE(merge_log.wait_end()) << "the merge did not end while the cut waited";
    EXPECT_TRUE(cut_runner.running()) << "the cut must still be in its middle";
    feed.release();
    ASSERT_TRUE(cut_log.wait_end());

    const JobResult cut_result = cut_log.result();
    const JobResult merge_result = merge_log.result();
    EXPECT_TRUE(cut_result.all_done());
    EXPECT_TRUE(merge_result.all_done());
    EXPECT_EQ(merge_result.output_path, dir + "/merged.mp4");

    // The cut: the first 12 s of the source's pictures, unbroken, decoding cleanly.
    EXPECT_EQ(decode_errors(dir + "/cut.mkv"), "");
    const auto source_frames = shown_frames(source);
    const auto cut_frames = shown_frames(dir + "/cut.mkv");
    EXPECT_EQ(find_run(source_frames, cut_frames), 0);
    EXPECT_NEAR(static_cast<double>(cut_frames.size()), 12.0 * 25, 3);

    // The merge: both files' two seconds at 25 fps, picture and sound, decoding cleanly.
    const auto probe = ffprobe(dir + "/merged.mp4");
    ASSERT_FALSE(probe.is_null());
    ASSERT_EQ(probe["streams"].size(), 2u);
    EXPECT_EQ(probe["streams"][0]["codec_name"], "h264");
    EXPECT_EQ(probe["streams"][1]["codec_name"], "aac");
    EXPECT_EQ(decode_errors(dir + "/merged.mp4"), "");
    EXPECT_NEAR(frame_count(dir + "/merged.mp4"), 100, 2);
}

// Events of a three-file merge whose middle file cannot be read come in the order the
// files are worked on, the failed file with its reason, and the job's end last.
TEST(JobRunner, EventsOfAMergeWithAnUnreadableMiddleFile) {
    const std::string dir = temp_dir();
    const std::string a = fixture("h264_aac.mp4"), c = fixture("copy_h264_aac_next.mp4");
    JobRequest r = merge_request({a, fixture("text.txt"), c}, dir + "/merged.mp4");
    CJobRunner runner;
    EventLog log;
    runner.start(r, log.events());
    ASSERT_TRUE(log.wait_end());
    runner.wait();

    const std::vector<std::string> expected = {
        "started 0", "finished 0 done", "started 1",   "finished 1 failed",
        "started 2", "finished 2 done", "job finished"};
    EXPECT_EQ(log.lines(), expected);

    const auto outcomes = log.outcomes();
    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_EQ(outcomes[1].reason.stage, "opening the input");
    EXPECT_EQ(outcomes[1].reason.error, "Invalid data found when processing input");
    EXPECT_TRUE(outcomes[0].reason.text().empty());

    // Progress belongs to the file in work and never runs backwards within it.
    int last_index = 0, last_percent = 0;
    for (const JobProgress& p : log.progress()) {
        EXPECT_TRUE(p.index == 0 || p.index == 2) << p.index;
        if (p.index != last_index) last_percent = 0;
        EXPECT_GE(p.percent, last_percent);
        last_index = p.index;
        last_percent = p.percent;
    }
    EXPECT_FALSE(log.progress().empty());

    const JobResult result = runner.last_result();
    ASSERT_EQ(result.files.size(), 3u);
    EXPECT_FALSE(result.all_done());
    EXPECT_FALSE(result.stopped);
    EXPECT_EQ(result.files[1].status, FileStatus::FAILED);
    EXPECT_EQ(result.files[1].reason.text(),
              "opening the input: Invalid data found when processing input");
    // The two good files are joined: their pictures follow one another.
    EXPECT_EQ(decode_errors(dir + "/merged.mp4"), "");
    const auto joined = shown_frames(dir + "/merged.mp4");
    const auto first = shown_frames(a), second = shown_frames(c);
    ASSERT_EQ(joined.size(), first.size() + second.size());
    EXPECT_EQ(find_run(joined, first), 0);
    EXPECT_EQ(find_run(joined, second), static_cast<int>(first.size()));
}

// A job that cannot start says why for every file, and still ends with job_finished.
TEST(JobRunner, JobsThatCannotStartGiveTheirReasons) {
    const std::string dir = temp_dir();
    struct Case {
        const char* what;
        JobRequest request;
        std::vector<std::string> stages;
    };
    JobRequest no_video =
        merge_request({fixture("audio_only.mp3"), fixture("h264_aac.mp4")}, dir + "/a.mp4");
    JobRequest bad_name = merge_request({fixture("h264_aac.mp4")}, dir + "/out.unknownext");
    bad_name.merge = false;
    JobRequest no_folder = bad_name;
    no_folder.output_path = dir + "/missing/out.mp4";
    const Case cases[] = {
        {"first file without video",
         no_video,
         {"the first file has no video", "the first file has no video"}},
        {"unknown container", bad_name, {"choosing the output container by its name"}},
        {"missing folder", no_folder, {"writing the output's header"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CJobRunner runner;
        EventLog log;
        runner.start(c.request, log.events());
        ASSERT_TRUE(log.wait_end());
        const JobResult result = log.result();
        ASSERT_EQ(result.files.size(), c.stages.size());
        for (size_t i = 0; i < c.stages.size(); ++i) {
            EXPECT_EQ(result.files[i].status, FileStatus::FAILED);
            EXPECT_EQ(result.files[i].reason.stage, c.stages[i]);
        }
        EXPECT_EQ(log.lines().back(), "job finished");
    }
    // The missing folder is FFmpeg's own complaint.
    CJobRunner runner;
    runner.start(no_folder, {});
    runner.wait();
    EXPECT_EQ(runner.last_result().files[0].reason.error, "No such file or directory");
}

// Destroying the runner in the middle of a job stops the job, waits for it and leaves a
// finished, playable output holding what was written.
TEST(JobRunner, DestroyedInTheMiddleOfAJob) {
    const std::string dir = temp_dir();
    PipeFeeder feed(fixture("copy_stream.mkv"), 0.6);
    JobRequest cut;
    cut.inputs = {{feed.path(), 0.0, 20.0}};
    cut.output_path = dir + "/stopped.mp4";
    EventLog log;
    {
        auto runner = std::make_unique<CJobRunner>();
        runner->start(cut, log.events());
        ASSERT_TRUE(log.wait_percent(10));
        feed.release();
        runner.reset();
    }
    // The runner's end waited for the worker: everything was told before it returned.
    const auto lines = log.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "job finished");
    const JobResult result = log.result();
    EXPECT_TRUE(result.stopped);
    ASSERT_EQ(result.files.size(), 1u);
    EXPECT_EQ(result.files[0].status, FileStatus::STOPPED);
    EXPECT_EQ(decode_errors(dir + "/stopped.mp4"), "");
    const double length = stream_duration(dir + "/stopped.mp4", "v:0");
    EXPECT_GT(length, 1.0);
    EXPECT_LT(length, 19.0);
}

}  // namespace
