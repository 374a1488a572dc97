// One preview grab in-process (open, seek, decode, scale, JPEG write), as the window
// does it for every slider step, on 1080p sources at ten positions from start to end.
// The sources come from bench/make_preview_media.sh; VELMORA_BENCH_MEDIA names the folder.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/media_job.h"
#include "engine/preview_grabber.h"

namespace {

std::string media_dir() {
    const char* dir = std::getenv("VELMORA_BENCH_MEDIA");
    return dir ? dir : "build/bench-media";
}

void grab_at_tenths(benchmark::State& state, const char* name) {
    auto job = std::make_unique<MediaJob>();
    init_media_job(job.get());
    job->probe_path = media_dir() + "/" + name;
    if (probe_input(job.get()) != PROBE_OK || job->duration_us <= 0) {
        state.SkipWithError(("cannot probe " + job->probe_path).c_str());
        return;
    }
    const double duration = job->duration_us / 1e6;
    job->current_file = 0;
    job->range_start_s[0] = duration * static_cast<double>(state.range(0)) / 9.0;
    job->still_path = "/tmp/velmora_bench_still_" + std::to_string(getpid()) + ".jpg";
    for (auto _ : state) {
        if (grab_preview_still(job.get()) != STILL_WRITTEN) {
            state.SkipWithError("no still written");
            break;
        }
    }
    state.SetLabel(std::to_string(job->range_start_s[0]) + " s");
    unlink(job->still_path.c_str());
}

void BM_Grab1080pH264(benchmark::State& state) {
    grab_at_tenths(state, "h264_1080p.mp4");
}
void BM_Grab1080pLongGop(benchmark::State& state) {
    grab_at_tenths(state, "h264_1080p_longgop.mp4");
}

BENCHMARK(BM_Grab1080pH264)
    ->DenseRange(0, 9)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_Grab1080pLongGop)
    ->DenseRange(0, 9)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
