#!/usr/bin/env bash
# Direct cut and merge against the ffmpeg CLI, side by side in interleaved rounds
# (bench/rounds.sh): one summary line each with the wall-time ratio velmora/ffmpeg (the
# median of the rounds' ratios), CPU user time and peak memory.
#   bench/stream_copy.sh [path/to/velmora-cli]
# VELMORA_BENCH_ROUNDS (default 9) rounds of VELMORA_BENCH_ROUND_RUNS (default 3) runs: the
# commands are short, so more rounds cost little and steady the median.
# Needs a Release build:
#   cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF
#   cmake --build build/run
# The test media (1080p H.264/AAC, a few minutes) are made once into the cache folder
# VELMORA_BENCH_CACHE (default build/bench-cache) and never committed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cli=${1:-$root/build/run/velmora-cli}
cache=${VELMORA_BENCH_CACHE:-$root/build/bench-cache}
[ -x "$cli" ] || { echo "no velmora-cli at $cli (build it first)" >&2; exit 1; }
mkdir -p "$cache"

# shellcheck source-path=SCRIPTDIR source=media.sh
. "$root/bench/media.sh"
make_media long_a.mp4 240 testsrc2
make_media long_b.mp4 120 testsrc

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
a=$cache/long_a.mp4
b=$cache/long_b.mp4
printf "file '%s'\nfile '%s'\n" "$a" "$b" > "$work/list.txt"

# shellcheck source-path=SCRIPTDIR source=rounds.sh
. "$root/bench/rounds.sh"
rounds_dir=$work
rounds_count=${VELMORA_BENCH_ROUNDS:-9}
rounds_runs=${VELMORA_BENCH_ROUND_RUNS:-3}
rounds_rewarm=1
# Both commands write into $work/out, emptied before every run (the paths hold no blanks).
rounds_prepare="rm -rf $work/out; mkdir $work/out"

# A one-minute cut from the middle, starting on a key frame as ffmpeg's copy does too.
compare_rounds cut \
    "$cli cut $a --start 00:01:00.000 --end 00:02:00.000 --out-dir $work/out --name cut" \
    "ffmpeg -nostdin -v error -y -ss 60 -i $a -t 60 -c copy $work/out/cut.mp4"
compare_rounds merge \
    "$cli merge $a $b --out-dir $work/out --name merged" \
    "ffmpeg -nostdin -v error -y -f concat -safe 0 -i $work/list.txt -c copy $work/out/merged.mp4"
