// What a decoder that begins at a later key picture must still be told from the file's
// start. Old x264 builds (before 151) wrote 4:4:4 streams that FFmpeg's decoder reads right
// only after x264's version message, which x264 puts into the first picture alone: from a
// later key picture such a stream decodes as noise. The message, cut out of the first
// packet, goes in front of the first packet the decoder is given after every seek (a
// message in a packet of its own is not carried over to the picture that follows).
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/ff_holders.h"

// The first build whose streams decode alike without the message.
constexpr int X264_BUILD_READ_ALIKE = 151;

// The build number in x264's version text ("x264 - core 142 ...") in data; -1 when none.
int x264_build_in(const uint8_t* data, size_t size);

// Reads the first packet of stream `video` of `fmt` (which stands at the file's start; the
// input is left wherever the reading ends, so callers seek next) and gives a packet of its
// x264 version message alone when an old build wrote the stream; null otherwise.
ff::PacketPtr read_decoder_primer(AVFormatContext* fmt, int video);

// The first packet to give a decoder that was just opened or flushed: `pkt` with the
// primer's message in front. Null when there is no primer: then `pkt` itself goes.
ff::PacketPtr primed_packet(const AVPacket* primer, const AVPacket* pkt);
