// Opening an input the way the probe and the worker both do: last video and last
// audio stream win, the video decoder must open, the audio decoder may fail.
#pragma once

#include <cstdint>

#include "engine/ff_holders.h"
#include "engine/media_job.h"

struct OpenedInput {
    ff::InputPtr format;
    ff::CodecCtxPtr video_dec;
    ff::CodecCtxPtr audio_dec;
    int error = 0;  // FFmpeg's result of the step that failed; 0 when none did
};

// Opens path into `in` and points the record's input_ctx, decoder contexts, decoders
// and stream indices at it. Returns PROBE_OK or the negative PROBE_* result; on any
// result the record's pointers agree with what `in` holds.
int32_t open_input_and_decoders(MediaJob* job, const char* path, OpenedInput& in);

// Picture size and base frame rate of the chosen video stream, with the correction of
// rates read above 1000 fps to n/1001 (written back into the open input's stream so
// every later use of the rate sees it).
void read_video_rate_facts(MediaJob* job);

// duration_us and the previewed range (the whole file).
void read_time_facts(MediaJob* job);

// Releases what `in` holds and clears the record's pointers into it.
void close_opened_input(MediaJob* job, OpenedInput& in);
