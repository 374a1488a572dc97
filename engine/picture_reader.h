// The picture shown at a position, and the pictures next to it, from one open demuxer and
// decoder per file: a step to the next picture decodes one picture, not a group.
//
// Which picture a position shows: positions and picture times count in whole milliseconds
// from the container's start (a picture's time rounded down, as the window shows it), and
// a position shows the last picture whose time is at or before it; before the first
// picture, the first. So the time shown for a picture, given back as a position, shows
// that very picture.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/preview_grabber.h"

struct AVFrame;

struct ShownPicture {
    int32_t result = STILL_NO_PICTURE;  // STILL_WRITTEN when there is a picture
    int64_t time_us = 0;      // presentation time from the container's start
    int64_t duration_us = 0;  // until the next picture (its own length for the last); 0: unknown
    bool key = false;         // a key picture: a copy cut can begin here
    int rotation = 0;         // clockwise degrees that turn it upright
    // The shape of one stored sample (container's word first, then the stream's); 0/1 when
    // neither tells, which counts as square.
    int sample_aspect_num = 0;
    int sample_aspect_den = 1;
    // As decoded; owned by the reader and valid until its next call.
    const AVFrame* frame = nullptr;
    bool ok() const { return result == STILL_WRITTEN; }
};

class CPictureReader {
public:
    CPictureReader();
    ~CPictureReader();
    CPictureReader(const CPictureReader&) = delete;
    CPictureReader& operator=(const CPictureReader&) = delete;

    // Opens path (closing the file open before): STILL_WRITTEN or the STILL_* result of
    // the step that failed. `keep_back_bytes` bounds the decoded pictures kept before the
    // one shown, so that steps back are served without decoding; 0 keeps none.
    int32_t open(const std::string& path, size_t keep_back_bytes = DEFAULT_KEEP_BACK_BYTES);
    bool is_open() const;

    // The picture shown at position_ms. From the picture shown before, decoding goes on
    // forward when that is nearer than the key picture before the position.
    ShownPicture picture_at(int64_t position_ms);
    // The picture after / before the one last returned; STILL_NO_PICTURE at either end of
    // the file (the picture shown stays the same).
    ShownPicture next_picture();
    ShownPicture previous_picture();
    // The key picture at or before position_ms, decoded on its own: what a drag shows at
    // once. A step from it decodes its group again from the start.
    ShownPicture key_picture_at(int64_t position_ms);

    static constexpr size_t DEFAULT_KEEP_BACK_BYTES = 64u << 20;

private:
    friend StillPicture grab_exact_picture(const std::string&, int64_t, int, int);
    struct State;
    std::unique_ptr<State> s;
};

// The picture shown at position_ms stretched to width x height, from a reader of its own
// that is closed before the call returns.
StillPicture grab_exact_picture(const std::string& path, int64_t position_ms, int width,
                                int height);
