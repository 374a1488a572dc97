// The preview still: a 320 x 240 baseline JPEG of quality 80.
#pragma once

#include <cstdint>
#include <string>

constexpr int STILL_WIDTH = 320;
constexpr int STILL_HEIGHT = 240;
constexpr int STILL_ROW_BYTES = STILL_WIDTH * 3;  // RGB24, no padding
constexpr int STILL_QUALITY = 80;

// Compresses STILL_HEIGHT rows of STILL_ROW_BYTES RGB24 bytes each into `path`.
// The old still is replaced only by a complete new one: the picture goes to a
// temporary file beside it first. Returns false (and leaves `path` as it was) when the
// target cannot be written or libjpeg fails.
bool write_jpeg_still(const std::string& path, const uint8_t* rgb24);
