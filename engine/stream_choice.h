// Which streams of a file a job, the probe, the merge check and the still take.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

// A stream of moving pictures: an attached picture (an album's cover art) is a video
// stream to FFmpeg but not a picture of the file's time line.
inline bool is_picture_stream(const AVStream* st) {
    return st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
           !(st->disposition & AV_DISPOSITION_ATTACHED_PIC);
}
