// Turning a picture upright by its display matrix's quarter turns.
#pragma once

#include <cstddef>
#include <cstdint>

// Copies a w x h plane of `bytes` bytes a sample, turned clockwise by `rotation` degrees
// (0, 90, 180 or 270), into dst: (h x w when the turn is a quarter, w x h otherwise).
void turn_plane(const uint8_t* src, ptrdiff_t src_stride, int w, int h, int bytes, int rotation,
                uint8_t* dst, ptrdiff_t dst_stride);
