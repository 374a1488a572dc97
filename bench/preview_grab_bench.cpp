// One preview grab in-process (open, seek, decode, scale, JPEG write), as the window
// does it for every slider step, on 1080p sources at ten positions from start to end.
// The sources come from bench/make_preview_media.sh; VELMORA_BENCH_MEDIA names the folder.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/jpeg_still.h"
#include "engine/preview_grabber.h"

namespace {

std::string media_dir() {
    const char* dir = std::getenv("VELMORA_BENCH_MEDIA");
    return dir ? dir : "build/bench-media";
}

void grab_at_tenths(benchmark::State& state, const char* name) {
    const std::string path = media_dir() + "/" + name;
    const MediaFacts facts = probe_media(path);
    if (!facts.usable() || facts.duration_us <= 0) {
        state.SkipWithError(("cannot probe " + path).c_str());
        return;
    }
    const double position = facts.duration_us / 1e6 * static_cast<double>(state.range(0)) / 9.0;
    const std::string still = "/tmp/velmora_bench_still_" + std::to_string(getpid()) + ".jpg";
    for (auto _ : state) {
        const StillPicture picture = grab_picture(path, position, STILL_WIDTH, STILL_HEIGHT);
        if (!picture.ok() || !write_jpeg_still(still, picture)) {
            state.SkipWithError("no still written");
            break;
        }
    }
    state.SetLabel(std::to_string(position) + " s");
    unlink(still.c_str());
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
