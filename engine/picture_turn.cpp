#include "engine/picture_turn.h"

void turn_plane(const uint8_t* src, ptrdiff_t src_stride, int w, int h, int bytes, int rotation,
                uint8_t* dst, ptrdiff_t dst_stride) {
    const bool sideways = rotation == 90 || rotation == 270;
    const int out_w = sideways ? h : w;
    const int out_h = sideways ? w : h;
    const ptrdiff_t px = bytes;
    for (int y = 0; y < out_h; ++y) {
        // Each output row walks the source in a straight line: where it starts, and how
        // far one output sample moves in the source.
        const uint8_t* from = nullptr;
        ptrdiff_t step = 0;
        switch (rotation) {
            case 90:  // output (x, y) is source (y, h - 1 - x)
                from = src + (h - 1) * src_stride + y * px;
                step = -src_stride;
                break;
            case 270:  // output (x, y) is source (w - 1 - y, x)
                from = src + (w - 1 - y) * px;
                step = src_stride;
                break;
            case 180:  // output (x, y) is source (w - 1 - x, h - 1 - y)
                from = src + (h - 1 - y) * src_stride + (w - 1) * px;
                step = -px;
                break;
            default:
                from = src + y * src_stride;
                step = px;
        }
        uint8_t* to = dst + y * dst_stride;
        for (int x = 0; x < out_w; ++x, from += step, to += px)
            for (int b = 0; b < bytes; ++b) to[b] = from[b];
    }
}
