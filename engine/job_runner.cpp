#include "engine/job_runner.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "engine/conversion_worker.h"
#include "engine/media_job.h"

bool JobResult::all_done() const {
    return !files.empty() && std::all_of(files.begin(), files.end(), [](const FileOutcome& f) {
        return f.status == FileStatus::DONE;
    });
}

void fill_media_job(const JobRequest& request, MediaJob* job) {
    const int n = static_cast<int>(std::min<size_t>(request.inputs.size(), MAX_JOB_FILES));
    job->file_count = n;
    job->listed_file_count = request.merge ? n : 0;
    job->input_paths = make_path_slots(n);
    job->output_paths = make_path_slots(n);
    job->merge_total_s = 0;
    for (int i = 0; i < n; ++i) {
        const JobInput& in = request.inputs[i];
        job->input_paths[i] = in.path;
        job->output_paths[i] = request.output_path;
        job->range_start_s[i] = in.start_s;
        job->range_end_s[i] = in.end_s;
        job->range_length_s[i] = in.end_s - in.start_s;
        // The running total is kept in whole seconds, each file's length in milliseconds.
        const auto length_ms = std::llround((in.end_s - in.start_s) * 1000.0);
        job->merge_total_s = static_cast<int32_t>(job->merge_total_s + length_ms / 1000.0);
    }
    job->merge_mode = request.merge ? 1 : 0;
    job->reencode = request.method == JobMethod::REENCODE ? 1 : 0;
    const OutputProfile& p = request.profile;
    job->video_codec_id = p.video_codec_id;
    job->video_bit_rate = p.video_bit_rate;
    job->out_width = p.width;
    job->out_height = p.height;
    job->out_frame_rate = p.frame_rate;
    job->audio_codec_id = p.audio_codec_id;
    job->audio_bit_rate = p.audio_bit_rate;
    job->audio_sample_rate = p.sample_rate;
    job->audio_channels = p.channels;
    job->current_file = -1;
    job->stop_requested = 0;
    job->percent = 0;
}

struct CJobRunner::State {
    mutable std::mutex mutex;
    std::unique_ptr<MediaJob> job;  // the running job's record; kept until the next start
    bool running = false;
    JobResult last;
};

CJobRunner::CJobRunner() : state_(std::make_shared<State>()) {}

CJobRunner::~CJobRunner() {
    stop();
    wait();
}

void CJobRunner::start(const JobRequest& request, JobEvents events) {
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
            result.stopped = record->stop_requested != 0;
            if (record->reencode)
                result.applied = {
                    record->video_codec_id, record->video_bit_rate,    record->out_width,
                    record->out_height,     record->out_frame_rate,    record->audio_codec_id,
                    record->audio_bit_rate, record->audio_sample_rate, record->audio_channels};
            {
                std::lock_guard lock(state->mutex);
                state->last = result;
                state->running = false;
            }
            if (events.job_finished) events.job_finished(result);
        });
}

void CJobRunner::stop() {
    std::lock_guard lock(state_->mutex);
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
