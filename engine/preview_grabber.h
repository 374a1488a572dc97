// The picture of a file at a position: the key frame at or before it, decoded and scaled
// to the size asked for, returned in memory. Writing it somewhere is the caller's step
// (engine/jpeg_still.h for a JPEG).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/media_probe.h"

constexpr int32_t STILL_WRITTEN = 0;
constexpr int32_t STILL_OPEN_FAILED = -1;
constexpr int32_t STILL_NO_STREAM_INFO = -2;
constexpr int32_t STILL_NO_VIDEO = -3;
constexpr int32_t STILL_NO_VIDEO_DECODER = -4;
constexpr int32_t STILL_VIDEO_DECODER_FAILED = -5;
constexpr int32_t STILL_NO_PICTURE = -6;
constexpr int32_t STILL_SCALER_FAILED = -7;
constexpr int32_t STILL_WRITE_FAILED = -8;

// Rows of width * 3 bytes of RGB24, no padding.
struct StillPicture {
    int32_t result = STILL_NO_PICTURE;  // STILL_WRITTEN when the picture is there
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
    bool ok() const { return result == STILL_WRITTEN; }
};

// The key frame at or before position_s (seconds from the file's start), stretched to
// width x height. Everything opened is released before the call returns; any number of
// grabs may run at once on different threads.
StillPicture grab_picture(const std::string& path, double position_s, int width, int height);

// How smoothly a picture is scaled, against how fast.
enum class Scaling {
    SMOOTH,  // bicubic: stills, and pictures made much smaller
    PLAIN,   // bilinear: as good where the size changes less than twofold, far quicker
    FAST,    // rough: a picture shown only while the slider moves
};

// A decoded picture scaled to width x height RGB and turned upright by `rotation`
// (clockwise degrees, engine/stream_choice.h).
struct AVFrame;
StillPicture scale_to_still(const AVFrame* picture, int rotation, int width, int height,
                            Scaling scaling = Scaling::SMOOTH);

// One line of text for a STILL_* result, for the CLI.
const char* still_result_text(int32_t result);

// The open steps fail as the probe's do, with the same numbers.
static_assert(STILL_OPEN_FAILED == PROBE_OPEN_FAILED &&
              STILL_NO_STREAM_INFO == PROBE_NO_STREAM_INFO &&
              STILL_NO_VIDEO_DECODER == PROBE_NO_VIDEO_DECODER &&
              STILL_VIDEO_DECODER_FAILED == PROBE_VIDEO_DECODER_FAILED);
