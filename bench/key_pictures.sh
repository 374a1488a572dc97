#!/usr/bin/env bash
# The key-picture index and the exact picture, in Release, side by side with ffprobe and
# the ffmpeg CLI in interleaved rounds (bench/rounds.sh):
#   - `velmora-cli keyframes` of a 5-minute 1080p MP4 against ffprobe listing its packets'
#     times and flags (the same answer: both lists of key times are compared first);
#   - the same pictures in MPEG-TS, whose index is a scan: MB/s from a warm cache;
#   - `still --exact` against ffmpeg's accurate seek to the same picture at 320x240 (both
#     decode from the key picture before the position; the two stills are compared);
#   - one step to the next and to the previous picture on one open reader, in ms.
# Usage: bench/key_pictures.sh   (VELMORA_BENCH_CACHE, VELMORA_BENCH_MEDIA and
# VELMORA_BENCH_BUILD move folders; VELMORA_BENCH_ROUNDS, default 7, rounds of
# VELMORA_BENCH_ROUND_RUNS, default 3, runs)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMORA_BENCH_BUILD:-$root/build/bench}
cache=${VELMORA_BENCH_CACHE:-$root/build/bench-cache}
mkdir -p "$cache"
# shellcheck source-path=SCRIPTDIR source=media.sh
. "$root/bench/media.sh"
make_media key_5min.mp4 300 testsrc2
if [ ! -s "$cache/key_5min.ts" ]; then
    ffmpeg -nostdin -hide_banner -loglevel error -y -i "$cache/key_5min.mp4" -map 0 -c copy \
        -f mpegts "$cache/.tmp.key_5min.ts"
    mv "$cache/.tmp.key_5min.ts" "$cache/key_5min.ts"
fi
media=$("$root/bench/make_preview_media.sh" "${VELMORA_BENCH_MEDIA:-$root/build/bench-media}")
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_BENCH=ON \
      -DVELMORA_TESTS=OFF -DVELMORA_SANITIZE=OFF >/dev/null
cmake --build "$build" -j2 --target velmora_picture_step_bench velmora-cli >/dev/null
cli=$build/velmora-cli

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# shellcheck source-path=SCRIPTDIR source=rounds.sh
. "$root/bench/rounds.sh"
rounds_dir=$tmp
rounds_count=${VELMORA_BENCH_ROUNDS:-7}
rounds_runs=${VELMORA_BENCH_ROUND_RUNS:-3}
rounds_warmup=2
rounds_rewarm=1

# The key times of both tools in ms, one a line, for the comparison before timing.
ours_keys() {
    "$cli" keyframes "$1" --json | jq -r '.key_frames[] | . * 1000 | round'
}
ffprobe_keys() {
    local start
    start=$(ffprobe -v error -show_entries format=start_time -of csv=p=0 "$1")
    ffprobe -v error -select_streams v:0 -show_entries packet=pts_time,flags -of csv=p=0 "$1" |
        awk -F, -v s="$start" '$2 ~ /K/ { printf "%d\n", ($1 - s) * 1000 + 0.5 }' | sort -n | uniq
}
for f in "$cache/key_5min.mp4" "$cache/key_5min.ts"; do
    if ! diff <(ours_keys "$f") <(ffprobe_keys "$f") >/dev/null; then
        echo "keyframes: $f: the key times differ from ffprobe's" >&2
        exit 1
    fi
    echo "keyframes: $(ours_keys "$f" | wc -l) key times of $(basename "$f") agree with ffprobe's" >&2
done

echo "== key-picture index of a 5-minute 1080p MP4 against ffprobe listing its packets"
compare_rounds "keyframes-mp4" \
    "$cli keyframes $cache/key_5min.mp4 --json >/dev/null" \
    "ffprobe -v error -show_entries packet=pts_time,flags $cache/key_5min.mp4 >/dev/null"

echo "== key-picture index of MPEG-TS (a scan), warm cache"
ts=$cache/key_5min.ts
hyperfine --style basic --warmup 3 --runs 10 -N --export-json "$tmp/ts.json" \
    "$cli keyframes $ts" >&2
bytes=$(stat -c %s "$ts")
jq -r --argjson b "$bytes" \
    '.results[0] | "TS index: \($b / 1e6 | floor) MB in \(.median * 1000 | floor) ms (median): \($b / 1e6 / .median | floor) MB/s"' \
    "$tmp/ts.json"

echo "== still --exact against ffmpeg's accurate seek, 1080p H.264 (key pictures 2 s apart)"
in=$media/h264_1080p.mp4
# The positions lie on pictures' times (25 per second), where "the picture shown at T"
# and ffmpeg's "the first picture from T on" are the same picture; 13.32 s and 31.88 s
# are 1.32 s and 1.88 s after the key picture before them.
check_exact() {
    [ "$1" = ffmpeg ] || return 0
    local psnr
    psnr=$(ffmpeg -nostdin -hide_banner -i "$tmp/velmora.jpg" -i "$tmp/ffmpeg.jpg" \
               -lavfi "[0][1]psnr" -f null - 2>&1 | sed -n 's/.*PSNR.* average:\([^ ]*\).*/\1/p')
    echo "still --exact: velmora and ffmpeg pictures agree at $psnr dB" >&2
    if ! awk -v p="$psnr" 'BEGIN { exit !(p == "inf" || (p ~ /^[0-9.]+$/ && p + 0 >= 30)) }'; then
        echo "still --exact: UNEQUAL WORK: the two commands wrote different pictures" >&2
        exit 1
    fi
}
rounds_shell=0
rounds_after_single=check_exact
for at in 13.320 31.880; do
    compare_rounds "exact@$at" \
        "$cli still $in --at $at --exact --overwrite --out $tmp/velmora.jpg" \
        "ffmpeg -nostdin -loglevel error -y -ss $at -i $in -frames:v 1 -s 320x240 $tmp/ffmpeg.jpg"
done

echo "== steps on one open reader, 1080p H.264 (key pictures 2 s apart)"
"$build/velmora_picture_step_bench" "$in"
