#include "engine/picture_turn.h"

#include <cstring>

void turn_plane(const uint8_t* src, ptrdiff_t src_stride, int w, int h, int bytes, int rotation,
                uint8_t* dst, ptrdiff_t dst_stride) {
    const bool sideways = rotation == 90 || rotation == 270;
    const int out_w = sideways ? h : w;
    const int out_h = sideways ? w : h;
    for (int y = 0; y < out_h; ++y) {
        for (int x = 0; x < out_w; ++x) {
            int sx = x, sy = y;
            if (rotation == 90) {
                sx = y;
                sy = h - 1 - x;
            } else if (rotation == 270) {
                sx = w - 1 - y;
                sy = x;
            } else if (rotation == 180) {
                sx = w - 1 - x;
                sy = h - 1 - y;
            }
            std::memcpy(dst + y * dst_stride + static_cast<ptrdiff_t>(x) * bytes,
                        src + sy * src_stride + static_cast<ptrdiff_t>(sx) * bytes,
                        static_cast<size_t>(bytes));
        }
    }
}
