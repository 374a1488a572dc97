// Opening a file for its pictures, as the still, the key-picture index and the picture
// reader all do: the last picture stream, its decoder, and the clock that positions are
// counted on.
#pragma once

#include <cstdint>
#include <string>

#include "engine/ff_holders.h"

struct PictureInput {
    ff::InputPtr format;
    ff::CodecCtxPtr decoder;  // absent when opened without one
    int video_index = -1;
    int64_t start_us = 0;  // the container's start: positions count from here
    int rotation = 0;      // display_rotation of the picture stream
    // Goes in front of the first packet after every flush (engine/decoder_primer.h);
    // mostly null. Read at the first seek (it reads the file's first packets).
    ff::PacketPtr primer;
    bool primer_read = false;
};

enum class PictureDecoding {
    NONE,        // demuxing only
    ONE_PICTURE, // slice threads: one picture wanted, none held back per thread
    MANY,        // frame and slice threads: runs of pictures
};

// Opens path into `in` (STILL_WRITTEN or a negative STILL_* result of the step that
// failed). Reading the stream information is skipped when the header tells enough. Only
// the picture stream's packets are read from the input. `interrupt`, when given, is asked
// during every blocking step, the opening included.
int32_t open_picture_input(const std::string& path, PictureDecoding decoding, PictureInput& in,
                           const AVIOInterruptCB* interrupt = nullptr);

// Reads in.primer once, where the input is about to be sought anyway: reading it moves
// the input on from the file's start. Decoding from the start needs none.
void read_primer_before_seek(PictureInput& in);

// The last moving-picture stream (cover art is none), -1 when there is none.
int last_picture_stream(const AVFormatContext* fmt);

// The container's start in microseconds: what reading the stream information finds, from
// the streams' own starts when it was not read; 0 when nothing tells.
int64_t container_start_us(const AVFormatContext* fmt);
