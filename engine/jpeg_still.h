// The preview still as a file: a baseline JPEG of quality 80.
#pragma once

#include <string>

#include "engine/preview_grabber.h"

// The size of the still the window and `velmora-cli still` make.
constexpr int STILL_WIDTH = 320;
constexpr int STILL_HEIGHT = 240;
constexpr int STILL_QUALITY = 80;

// Compresses the picture into `path`. The old file there is replaced only by a complete
// new one: the picture goes to a temporary file beside it first. Returns false (and
// leaves `path` as it was) when the picture is empty, the target cannot be written or
// libjpeg fails.
bool write_jpeg_still(const std::string& path, const StillPicture& picture);
