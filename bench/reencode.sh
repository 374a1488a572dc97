#!/usr/bin/env bash
# Re-encoded cut against the ffmpeg CLI with the same settings, side by side in
# interleaved rounds (bench/rounds.sh): one summary line with the wall-time ratio
# velmora/ffmpeg (the median of the rounds' ratios), CPU user time and peak memory.
# Both outputs must hold the same number of pictures of the same size, or it fails.
#   bench/reencode.sh [path/to/velmora-cli]
# VELMORA_BENCH_ROUNDS (default 5) rounds of VELMORA_BENCH_ROUND_RUNS (default 2) runs.
# Needs a Release build:
#   cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF
#   cmake --build build/run
# The test medium (1080p25 H.264/AAC) is made once into the cache folder
# VELMORA_BENCH_CACHE (default build/bench-cache) and never committed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cli=${1:-$root/build/run/velmora-cli}
cache=${VELMORA_BENCH_CACHE:-$root/build/bench-cache}
[ -x "$cli" ] || { echo "no velmora-cli at $cli (build it first)" >&2; exit 1; }
mkdir -p "$cache"

src=$cache/reencode_1080p.mp4
if [ ! -s "$src" ]; then
    echo "making $(basename "$src") (40 s of 1080p)..." >&2
    ffmpeg -nostdin -hide_banner -loglevel error -y \
        -f lavfi -i "testsrc2=size=1920x1080:rate=25:duration=40" \
        -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=40" \
        -c:v libx264 -preset veryfast -crf 23 -g 50 -bf 2 -pix_fmt yuv420p \
        -c:a aac -b:a 128k -ac 2 -shortest "$cache/.tmp.reencode.mp4"
    mv "$cache/.tmp.reencode.mp4" "$src"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 20 s from 5 s in, preset 1 (H.264 + AAC in MP4) at 1280*720; the rest are the cut
# dialog's defaults: 3000 kbps, the source's 25 fps, 128 kbps AAC at 44100 Hz stereo.
ours="$cli cut $src --start 00:00:05.000 --end 00:00:25.000 --out-dir $work/out --name cut
 --reencode --preset 1 --size '1280*720'"
# The same encoder settings for the ffmpeg CLI: libx264 superfast on 2 threads, no
# B-frames, the same rate control and group-of-pictures settings, bicubic scaling.
theirs="ffmpeg -nostdin -v error -y -ss 5 -i $src -t 20 -vf scale=1280:720:flags=bicubic
 -c:v libx264 -preset superfast -threads 2 -bf 0 -b:v 3000k -g 12 -keyint_min 25
 -me_range 16 -qdiff 4 -qmin 10 -qmax 51 -qcomp 0.6 -pix_fmt yuv420p -r 25
 -c:a aac -b:a 128k -ar 44100 -ac 2 $work/out/cut.mp4"
ours=${ours//$'\n'/}
theirs=${theirs//$'\n'/}

# Unequal work would make the ratio meaningless: each command's output (from its single
# run, before the rounds) is counted and measured, and the two must agree.
video_of() {  # pictures counted by decoding, width, height of the output's video
    ffprobe -v error -select_streams v:0 -count_frames \
        -show_entries stream=nb_read_frames,width,height -of csv=p=0 "$work/out/cut.mp4"
}
check_output() {
    local seen
    if ! seen=$(video_of) || [ -z "$seen" ]; then
        echo "reencode: $1 left no readable video" >&2
        exit 1
    fi
    echo "reencode: $1 output (width,height,pictures): $seen" >&2
    if [ "$1" = velmora ]; then
        velmora_video=$seen
    elif [ "$seen" != "$velmora_video" ]; then
        echo "reencode: UNEQUAL WORK: velmora wrote $velmora_video, ffmpeg $seen" \
             "(width,height,pictures); the timing would compare different outputs" >&2
        exit 1
    fi
}

# shellcheck source-path=SCRIPTDIR source=rounds.sh
. "$root/bench/rounds.sh"
rounds_dir=$work
rounds_count=${VELMORA_BENCH_ROUNDS:-5}
rounds_runs=${VELMORA_BENCH_ROUND_RUNS:-2}
rounds_prepare="rm -rf $work/out; mkdir $work/out"
rounds_after_single=check_output
compare_rounds reencode "$ours" "$theirs"
