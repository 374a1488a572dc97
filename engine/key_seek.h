// The one seek of cuts and stills: to the key picture at or before a position, on every
// container. A container's own seek (its index, or a byte position in proportion to the
// time for transport and program streams) is only a first guess: the first key picture
// read from there is checked, and the guess moves back until it is at or before the
// position, from the start of the file as the last resort.
#pragma once

#include <cstdint>

extern "C" {
#include <libavformat/avformat.h>
}

// The key picture at or before a position, as the stream itself tells it.
struct KeyPicture {
    bool found = false;
    int64_t pts = AV_NOPTS_VALUE;  // the video stream's time base, its own clock
    int64_t pos = -1;              // byte offset of its packet, -1 when unknown
};

// Positions `fmt` so that reading on meets the key picture at or before `target` (video
// stream time base, on the stream's own clock) before any later key picture, and returns
// that picture. Packets of other streams read from there may begin a little earlier; the
// caller drops what it does not need. When no key picture at or before the target exists
// (a file that begins with a later one), the input stands at its start and the first key
// picture of the file is returned.
KeyPicture seek_key_at_or_before(AVFormatContext* fmt, int video_index, int64_t target);

// Positions `fmt` right at `key` (the next video packet read is it), as far as the
// container allows: by its byte offset where bytes can be sought, else by its time. Called
// right after seek_key_at_or_before; where bytes are sought and the key picture's offset
// is unknown, the input stays where that search left it (reading on meets the key picture).
bool seek_to_key(AVFormatContext* fmt, int video_index, const KeyPicture& key);

// Whether positions in this input are sought by bytes (time stamps may jump or wrap, and
// transport streams have no index).
bool seeks_by_bytes(const AVFormatContext* fmt);
