#!/usr/bin/env bash
# Makes the 1080p sources of the preview still benchmarks into a cache folder (first
# argument, default build/bench-media), once: they are large and never committed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build/bench-media}
mkdir -p "$out"

make() {
    local name=$1; shift
    [ -s "$out/$name" ] && return 0
    ffmpeg -nostdin -hide_banner -loglevel error -y "$@" "$out/.tmp.$name"
    mv "$out/.tmp.$name" "$out/$name"
}

# A camera-like H.264 file: 2 s between key frames, B-frames, sound.
make h264_1080p.mp4 -f lavfi -i "testsrc2=size=1920x1080:rate=25:duration=40" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=40" \
    -c:v libx264 -preset veryfast -g 50 -bf 2 -pix_fmt yuv420p -c:a aac -b:a 128k -shortest
# Key frames 10 s apart: a seek lands far before the position, but the still is still
# the key frame, so this measures the cost of one large intra picture plus the seek.
make h264_1080p_longgop.mp4 -f lavfi -i "testsrc2=size=1920x1080:rate=25:duration=40" \
    -c:v libx264 -preset veryfast -g 250 -keyint_min 250 -sc_threshold 0 -bf 3 -pix_fmt yuv420p
echo "$out"
