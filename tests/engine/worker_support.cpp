#include "tests/engine/worker_support.h"

namespace worker_test {

std::unique_ptr<MediaJob> make_job(const JobSpec& spec) {
    auto job = std::make_unique<MediaJob>();
    init_media_job(job.get());
    const int n = static_cast<int>(spec.inputs.size());
    job->file_count = n;
    job->listed_file_count = spec.merge ? n : 0;
    job->input_paths = make_path_slots(n);
    job->output_paths = make_path_slots(n);
    for (int i = 0; i < n; ++i) {
        job->input_paths[i] = spec.inputs[i];
        job->output_paths[i] = spec.output;
    }
    job->range_start_s[0] = spec.start_s;
    job->range_end_s[0] = spec.start_s + spec.length_s;
    job->range_length_s[0] = spec.length_s;
    job->merge_total_s = spec.merge_total_s;
    job->merge_mode = spec.merge ? 1 : 0;
    job->reencode = 0;
    job->current_file = -1;
    job->stop_requested = 0;
    job->percent = 0;
    return job;
}

void run_to_end(MediaJob* job) {
    std::thread worker = start_conversion_worker(job);
    worker.join();
}

}  // namespace worker_test
