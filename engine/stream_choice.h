// Which streams of a file a job, the probe, the merge check and the still take.
#pragma once

#include <cmath>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

// A stream of moving pictures: an attached picture (an album's cover art) is a video
// stream to FFmpeg but not a picture of the file's time line.
inline bool is_picture_stream(const AVStream* st) {
    return st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
           !(st->disposition & AV_DISPOSITION_ATTACHED_PIC);
}

// How far the stream's display matrix turns its pictures clockwise to show them upright:
// 0, 90, 180 or 270 degrees (0 without a matrix).
inline int display_rotation(const AVStream* st) {
    size_t size = 0;
    const uint8_t* data = av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!data || size < 9 * sizeof(int32_t)) return 0;
    // FFmpeg gives the angle counter-clockwise.
    const double angle = av_display_rotation_get(reinterpret_cast<const int32_t*>(data));
    if (std::isnan(angle)) return 0;
    const int quarter = static_cast<int>(std::lround(-angle / 90.0));
    return ((quarter % 4) + 4) % 4 * 90;
}
