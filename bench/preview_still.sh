#!/usr/bin/env bash
# Preview still speed, in Release: the in-process grab on 1080p sources (Google Benchmark,
# ten positions each), then `velmora-cli still` against the ffmpeg CLI side by side
# (hyperfine) and the peak memory of each (/usr/bin/time -v).
# Usage: bench/preview_still.sh   (VELMORA_BENCH_MEDIA, VELMORA_BENCH_BUILD may move folders)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMORA_BENCH_BUILD:-$root/build/bench}
media=$("$root/bench/make_preview_media.sh" "${VELMORA_BENCH_MEDIA:-$root/build/bench-media}")
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_BENCH=ON \
      -DVELMORA_TESTS=OFF -DVELMORA_SANITIZE=OFF >/dev/null
cmake --build "$build" -j2 --target velmora_preview_grab_bench velmora-cli >/dev/null

echo "== in-process grab (open, seek, decode, scale, JPEG write)"
VELMORA_BENCH_MEDIA=$media "$build/velmora_preview_grab_bench" --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true --benchmark_min_time=0.3 \
    --benchmark_out="$build/preview_grab.json" --benchmark_out_format=json \
    | grep -E "_median|Benchmark|^-"
python3 - "$build/preview_grab.json" <<'PY'
import json, statistics, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
for name in ("BM_Grab1080pH264", "BM_Grab1080pLongGop"):
    med = [r["real_time"] for r in runs
           if r["name"].startswith(name + "/") and r.get("aggregate_name") == "median"]
    if med:
        print(f"{name}: median over the ten positions {statistics.median(med):.1f} ms "
              f"(slowest position {max(med):.1f} ms)")
PY

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
in=$media/h264_1080p.mp4
for at in 00:00:00.000 00:00:13.333 00:00:31.100; do
    secs=$(awk -F: '{ printf "%.3f", $1 * 3600 + $2 * 60 + $3 }' <<<"$at")
    echo "== velmora-cli still vs ffmpeg, 1080p H.264 at $at"
    hyperfine -N --warmup 3 --runs 30 --export-markdown "$tmp/table.md" \
        -n velmora-cli "$build/velmora-cli still $in --at $at --out $tmp/velmora.jpg" \
        -n ffmpeg "ffmpeg -nostdin -loglevel error -y -ss $secs -i $in -frames:v 1 -s 320x240 $tmp/ffmpeg.jpg" \
        | grep -vE "^\s*$"
done

echo "== peak memory (maximum resident set size)"
for cmd in "$build/velmora-cli still $in --at 00:00:13.333 --out $tmp/velmora.jpg" \
           "ffmpeg -nostdin -loglevel error -y -ss 13.333 -i $in -frames:v 1 -s 320x240 $tmp/ffmpeg.jpg"; do
    kb=$( { /usr/bin/time -v $cmd >/dev/null; } 2>&1 | awk -F: '/Maximum resident/ { gsub(/ /, "", $2); print $2 }')
    echo "${cmd%% *}: ${kb} kB"
done
