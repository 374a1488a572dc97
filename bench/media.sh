# The long 1080p media of the benchmarks, made once into a cache folder and never
# committed (sourced, not run). The sourcing script sets `cache` first.
#
# make_media NAME SECONDS PATTERN: 1080p25 H.264 with B-frames and a key frame every 2 s,
# AAC sound, PATTERN one of ffmpeg's test sources (testsrc, testsrc2).
make_media() {
    local name=$1 seconds=$2 pattern=$3
    [ -s "$cache/$name" ] && return 0
    echo "making $name ($seconds s of 1080p)..." >&2
    ffmpeg -nostdin -hide_banner -loglevel error -y \
        -f lavfi -i "$pattern=size=1920x1080:rate=25:duration=$seconds" \
        -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$seconds" \
        -c:v libx264 -preset ultrafast -crf 26 -g 50 -keyint_min 50 -sc_threshold 0 -bf 2 \
        -pix_fmt yuv420p -c:a aac -b:a 128k -ac 2 -shortest "$cache/.tmp.$name"
    mv "$cache/.tmp.$name" "$cache/$name"
}
