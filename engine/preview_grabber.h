// The preview still of the position the window shows: one picture of the file named
// by probe_path, at the position in the range_start_s slot of current_file, written
// as a JPEG at still_path.
#pragma once

#include <cstdint>

#include "engine/media_job.h"

constexpr int32_t STILL_WRITTEN = 0;
constexpr int32_t STILL_OPEN_FAILED = -1;
constexpr int32_t STILL_NO_STREAM_INFO = -2;
constexpr int32_t STILL_NO_VIDEO = -3;
constexpr int32_t STILL_NO_VIDEO_DECODER = -4;
constexpr int32_t STILL_VIDEO_DECODER_FAILED = -5;
constexpr int32_t STILL_NO_PICTURE = -6;
constexpr int32_t STILL_SCALER_FAILED = -7;
constexpr int32_t STILL_WRITE_FAILED = -8;

// Writes the key frame at or before the position, stretched to 320 x 240, over the
// still. Any failure writes nothing, so the previous still stays as it was. Everything
// opened is released before the call returns; the record's working pointers are left
// cleared. The window ignores the result; the CLI reports it.
int32_t grab_preview_still(MediaJob* job);

// One line of text for a STILL_* result, for the CLI.
const char* still_result_text(int32_t result);

// The open steps fail as the probe's do, with the same numbers.
static_assert(STILL_OPEN_FAILED == PROBE_OPEN_FAILED &&
              STILL_NO_STREAM_INFO == PROBE_NO_STREAM_INFO &&
              STILL_NO_VIDEO_DECODER == PROBE_NO_VIDEO_DECODER &&
              STILL_VIDEO_DECODER_FAILED == PROBE_VIDEO_DECODER_FAILED);
