// The preview still as a file: a baseline JPEG of quality 80.
#pragma once

#include <string>

#include "engine/preview_grabber.h"

// The size of the still the window and `velmora-cli still` make.
constexpr int STILL_WIDTH = 320;
constexpr int STILL_HEIGHT = 240;
constexpr int STILL_QUALITY = 80;

// What may hold the target's name already.
enum class StillTarget {
    NEW_FILE,      // nothing: a taken name is left as it is
    REPLACE_FILE,  // nothing or a regular file, which a complete new still replaces
};

enum class StillWrite {
    WRITTEN,
    NAME_TAKEN,          // NEW_FILE, and something holds the name
    NOT_A_REGULAR_FILE,  // REPLACE_FILE, and a link, a folder, a device ... holds the name
    FAILED,              // an empty picture, a target that cannot be written, libjpeg failed
};

// Compresses the picture into `path`. The picture goes to a temporary file made
// exclusively beside the target first and takes the target's name only when complete
// (for NEW_FILE without replacing anything, even a file made meanwhile). Unless WRITTEN,
// `path` is left as it was and no temporary file remains.
StillWrite write_jpeg_still(const std::string& path, const StillPicture& picture,
                            StillTarget target);

// REPLACE_FILE; true when written.
bool write_jpeg_still(const std::string& path, const StillPicture& picture);
