// Running a job on the worker thread the way a launcher does, for the engine tests.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/conversion_worker.h"
#include "engine/media_job.h"

namespace worker_test {

struct JobSpec {
    std::vector<std::string> inputs;
    std::string output;
    bool merge = false;
    double start_s = 0;
    double length_s = 0;
    int merge_total_s = 0;
};

// A record filled as the launchers fill it (every output slot holds the same path).
std::unique_ptr<MediaJob> make_job(const JobSpec& spec);

// Starts the worker and waits for it.
void run_to_end(MediaJob* job);

}  // namespace worker_test
