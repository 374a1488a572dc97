#!/usr/bin/env bash
# Re-encoded cut against the ffmpeg CLI with the same settings, side by side in one
# hyperfine run: prints the wall-time ratio (velmora / ffmpeg) and both peak memories.
#   bench/reencode.sh [path/to/velmora-cli]
# Needs a Release build:
#   cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF
#   cmake --build build/run
# The test medium (1080p25 H.264/AAC) is made once into the cache folder
# VELMORA_BENCH_CACHE (default build/bench-cache) and never committed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cli=${1:-$root/build/run/velmora-cli}
cache=${VELMORA_BENCH_CACHE:-$root/build/bench-cache}
runs=${VELMORA_BENCH_RUNS:-5}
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

hyperfine --style basic --warmup 1 --runs "$runs" --prepare "rm -rf $work/out; mkdir $work/out" \
    --export-json "$work/reencode.json" -n velmora "$ours" -n ffmpeg "$theirs" >&2

peak_kb() {  # peak resident memory of one run of the command, in kB
    rm -rf "$work/out"
    mkdir "$work/out"
    /usr/bin/time -v sh -c "$1" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ {print $2}'
}
mv=$(jq '.results[0].mean' "$work/reencode.json")
mf=$(jq '.results[1].mean' "$work/reencode.json")
pv=$(peak_kb "$ours")
pf=$(peak_kb "$theirs")
printf 'reencode wall velmora %.3f s  ffmpeg %.3f s  ratio %.3f   peak memory velmora %s kB  ffmpeg %s kB\n' \
    "$mv" "$mf" "$(echo "$mv / $mf" | bc -l)" "$pv" "$pf"
