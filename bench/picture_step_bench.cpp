// One step to the next picture (Right) and one step back (Left) from the exact picture at
// a position, as the window does them, in-process on one open reader. The positions are
// spread over the file at odd offsets from its key pictures; each step is timed alone
// after the position was shown (untimed). Prints the median, the 90th percentile and the
// slowest step of each kind, and the same for a step back from a key picture itself,
// where the group before has to be decoded.
//   velmora_picture_step_bench FILE [POSITIONS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/key_index.h"
#include "engine/picture_reader.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

void report(const char* what, std::vector<double> ms) {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) { return ms[std::min(ms.size() - 1, size_t(q * ms.size()))]; };
    std::printf("%s: median %.1f ms  p90 %.1f ms  slowest %.1f ms  (%zu steps)\n", what,
                ms.size() % 2 ? ms[ms.size() / 2] : (ms[ms.size() / 2 - 1] + ms[ms.size() / 2]) / 2,
                at(0.9), ms.back(), ms.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [POSITIONS]\n", argv[0]);
        return 2;
    }
    const std::string path = argv[1];
    const int count = argc > 2 ? std::atoi(argv[2]) : 41;
    const KeyIndex keys = read_key_index(path);
    if (!keys.ok() || keys.key_times_us.size() < 2) {
        std::fprintf(stderr, "%s: no key pictures\n", path.c_str());
        return 1;
    }
    const int64_t last_key_ms = keys.key_times_us.back() / 1000;

    CPictureReader reader;
    if (reader.open(path) != STILL_WRITTEN) {
        std::fprintf(stderr, "%s: cannot be opened\n", path.c_str());
        return 1;
    }
    std::vector<double> next, previous, previous_at_key;
    for (int i = 0; i < count; ++i) {
        // From the end backwards and forwards in turn, so that positions are both sought
        // and read on to; 7 ms off a 40 ms grid never lands on a picture's time.
        const int64_t spread = last_key_ms * (i % 2 ? i : count - i) / count;
        const int64_t at = spread + 7;
        if (!reader.picture_at(at).ok()) return 1;
        auto t0 = Clock::now();
        if (!reader.next_picture().ok()) return 1;
        next.push_back(ms_since(t0));

        if (!reader.picture_at(at).ok()) return 1;
        t0 = Clock::now();
        if (!reader.previous_picture().ok()) return 1;
        previous.push_back(ms_since(t0));
    }
    // A key picture shown after a jump has nothing decoded before it.
    for (size_t k = 1; k < keys.key_times_us.size(); k += std::max<size_t>(1, keys.key_times_us.size() / 15)) {
        if (!reader.picture_at(keys.key_times_us[k] / 1000).ok()) return 1;
        const auto t0 = Clock::now();
        if (!reader.previous_picture().ok()) return 1;
        previous_at_key.push_back(ms_since(t0));
    }
    std::printf("%s\n", path.c_str());
    report("next picture (Right)", next);
    report("previous picture (Left)", previous);
    report("previous picture from a key picture just jumped to", previous_at_key);
    return 0;
}
