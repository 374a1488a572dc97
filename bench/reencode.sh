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

# The machine may be shared: short side-by-side rounds keep a change of load from
# falling on one command only; the ratio reported is the median of the rounds' ratios.
rounds=$(( (runs + 1) / 2 ))
ratios=()
for r in $(seq 1 "$rounds"); do
    warm=0
    [ "$r" -eq 1 ] && warm=1
    hyperfine --style basic --warmup "$warm" --runs 2 \
        --prepare "rm -rf $work/out; mkdir $work/out" \
        --export-json "$work/round$r.json" -n velmora "$ours" -n ffmpeg "$theirs" >&2
    ratios+=("$(jq '.results[0].mean / .results[1].mean' "$work/round$r.json")")
done
median=$(printf '%s\n' "${ratios[@]}" | sort -g | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}')
mean_of() {  # mean over the rounds of one field of one command's result
    jq -s "[.[].results[$1].$2] | add / length" "$work"/round*.json
}

peak_kb() {  # peak resident memory of one run of the command, in kB
    rm -rf "$work/out"
    mkdir "$work/out"
    /usr/bin/time -v sh -c "$1" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ {print $2}'
}
pv=$(peak_kb "$ours")
pf=$(peak_kb "$theirs")
printf 'reencode rounds %d x 2 runs: wall velmora %.3f s  ffmpeg %.3f s  ratio (median of rounds) %.3f  [%s]\n' \
    "$rounds" "$(mean_of 0 mean)" "$(mean_of 1 mean)" "$median" "${ratios[*]}"
printf 'reencode cpu user velmora %.3f s  ffmpeg %.3f s   peak memory velmora %s kB  ffmpeg %s kB\n' \
    "$(mean_of 0 user)" "$(mean_of 1 user)" "$pv" "$pf"
