/*
 * Runs one job request at a time on a jthread. start builds a MediaJob record from the request and
 * stores it in the shared State under the mutex. It then launches a worker that runs
 * conversion_worker, pads the outcomes, and publishes the JobResult before calling job_finished.
 * stop, running and last_result touch State only under that same mutex. The worker lambda holds
 * its own shared_ptr copy of State, so the State lives as long as the thread does.
 */
#include "engine/job_runner.h"

#include <algorithm>
#include <mutex>

#include "engine/conversion_worker.h"
#include "engine/media_job.h"

// A job with no outcomes at all counts as not done, not as vacuously done.
bool JobResult::all_done() const {
    return !files.empty() && std::all_of(files.begin(), files.end(), [](const FileOutcome& f) {
        return f.status == FileStatus::DONE;
    });
}

struct CJobRunner::State {
    mutable std::mutex mutex;
    std::unique_ptr<MediaJob> job;  // the running job's record; kept until the next start
    bool running = false;
    JobResult last;
};

CJobRunner::CJobRunner() : state_(std::make_shared<State>()) {}

// The worker takes no stop_token, so stop() is what makes it end; join only after that.
CJobRunner::~CJobRunner() {
    stop();
    wait();
}

void CJobRunner::start(const JobRequest& request, JobEvents events) {
    // The old worker still reads the old record, and replacing state_->job below frees it, so the
    // join must come first.
    wait();
    auto job = std::make_unique<MediaJob>();
    init_media_job(job.get());
    fill_media_job(request, job.get());
    MediaJob* record = job.get();
    {
        std::lock_guard lock(state_->mutex);
        state_->job = std::move(job);
        state_->running = true;
    }
    const size_t asked = request.inputs.size();
    worker_ = std::jthread(
        [state = state_, record, events = std::move(events), asked, output = request.output_path] {
            JobResult result;
            result.output_path = output;
            conversion_worker(record, &events, &result);
            // Inputs beyond what one job holds are never started.
            for (size_t i = result.files.size(); i < asked; ++i)
                result.files.push_back(
                    {static_cast<int>(i),
                     FileStatus::FAILED,
                     {"a job takes at most " + std::to_string(MAX_JOB_FILES) + " files", {}}});
            // Read after conversion_worker has returned, so it reflects any stop that arrived
            // during the job.
            result.stopped = record->stop_requested != 0;
            if (record->reencode)
                result.applied = {
                    record->video_codec_id, record->video_bit_rate,    record->out_width,
                    record->out_height,     record->out_frame_rate,    record->audio_codec_id,
                    record->audio_bit_rate, record->audio_sample_rate, record->audio_channels};
            {
                std::lock_guard lock(state->mutex);
                state->last = result;
                // Cleared before job_finished runs, so a handler calling running() already sees
                // false.
                state->running = false;
            }
            if (events.job_finished) events.job_finished(result);
        });
}

void CJobRunner::stop() {
    std::lock_guard lock(state_->mutex);
    // Only while a job runs, so a finished record kept until the next start is never flagged.
    if (state_->job && state_->running) state_->job->stop_requested = 1;
}

void CJobRunner::wait() {
    if (worker_.joinable()) worker_.join();
}

bool CJobRunner::running() const {
    std::lock_guard lock(state_->mutex);
    return state_->running;
}

JobResult CJobRunner::last_result() const {
    std::lock_guard lock(state_->mutex);
    return state_->last;
}
