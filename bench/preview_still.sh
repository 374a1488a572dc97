#!/usr/bin/env bash
# Preview still speed, in Release: the in-process grab on 1080p sources (Google Benchmark,
# ten positions each), then `velmora-cli still` against the ffmpeg CLI side by side in
# interleaved rounds (bench/rounds.sh): one summary line per position with the wall-time
# ratio velmora/ffmpeg (the median of the rounds' ratios), CPU user time and peak memory.
# Usage: bench/preview_still.sh   (VELMORA_BENCH_MEDIA, VELMORA_BENCH_BUILD may move folders;
# VELMORA_BENCH_ROUNDS, default 10, rounds of VELMORA_BENCH_ROUND_RUNS, default 3, runs)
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

# Equal work on both sides. Our still is the key picture at or before the position,
# decoded alone, scaled to 320x240 (bicubic) and written as one JPEG of quality 80. An
# exact seek would make ffmpeg decode up to a whole group of pictures to reach the
# position, so it is told not to (-noaccurate_seek) and to pass the first picture on as it
# is (-fps_mode passthrough: the image writer's default constant rate otherwise drops the
# pictures before the position and writes a later one after all). Its JPEG is 320x240 by
# the same bicubic scaling, at -q:v 3, about the size of ours (8.0 to 8.5 kB both).
# Checked by hand on h264_1080p.mp4 (key pictures every 2 s) with ffmpeg's psnr filter,
# these very commands: our still and ffmpeg's agree at 39.4 dB (0 s), 39.1 dB
# (13.333 s) and 39.0 dB (31.1 s); each agrees at 40.6 to 42.3 dB with the exact
# picture at the key time (0, 12, 30 s), and at only 22.6 to 25.8 dB with the picture
# after it or the one at the position, so the same picture is written on both sides.
# Without -fps_mode passthrough ffmpeg's picture at 13.333 s was another one (25.3 dB).
# check_still below repeats the comparison on every run of this script. Both sides replace
# the still of the round before (ffmpeg -y, velmora-cli --overwrite).
still_min_psnr=33

check_still() {
    local jpg=$tmp/$1.jpg size
    size=$(ffprobe -v error -show_entries stream=width,height -of csv=p=0 "$jpg") || size=none
    if [ "$size" != "320,240" ]; then
        echo "still: $1 wrote no 320x240 picture ($size)" >&2
        exit 1
    fi
    [ "$1" = ffmpeg ] || return 0
    local psnr
    psnr=$(ffmpeg -nostdin -hide_banner -i "$tmp/velmora.jpg" -i "$jpg" -lavfi "[0][1]psnr" \
               -f null - 2>&1 | sed -n 's/.*PSNR.* average:\([^ ]*\).*/\1/p')
    echo "still: velmora and ffmpeg pictures agree at $psnr dB" >&2
    if ! awk -v p="$psnr" -v min="$still_min_psnr" \
            'BEGIN { exit !(p == "inf" || (p ~ /^[0-9.]+$/ && p + 0 >= min)) }'; then
        echo "still: UNEQUAL WORK: the two commands wrote different pictures" \
             "(PSNR $psnr dB, below $still_min_psnr)" >&2
        exit 1
    fi
}

# shellcheck source-path=SCRIPTDIR source=rounds.sh
. "$root/bench/rounds.sh"
rounds_dir=$tmp
rounds_count=${VELMORA_BENCH_ROUNDS:-10}
rounds_runs=${VELMORA_BENCH_ROUND_RUNS:-3}
rounds_warmup=3
rounds_rewarm=1
rounds_shell=0
rounds_after_single=check_still

echo "== velmora-cli still vs ffmpeg, 1080p H.264"
for at in 00:00:00.000 00:00:13.333 00:00:31.100; do
    secs=$(awk -F: '{ printf "%.3f", $1 * 3600 + $2 * 60 + $3 }' <<<"$at")
    rm -f "$tmp/velmora.jpg" "$tmp/ffmpeg.jpg"
    compare_rounds "still@$at" \
        "$build/velmora-cli still $in --at $at --overwrite --out $tmp/velmora.jpg" \
        "ffmpeg -nostdin -loglevel error -y -noaccurate_seek -ss $secs -i $in -an -frames:v 1 -fps_mode passthrough -vf scale=320:240:flags=bicubic -q:v 3 $tmp/ffmpeg.jpg"
done
