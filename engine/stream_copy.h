// The direct method: packets of the input go to the output unchanged, only their time
// stamps are moved onto the output's time line.
#pragma once

#include <memory>

#include "engine/file_method.h"

// Stream copy of the file open in job->input_ctx into `out`. A cut begins at the key
// frame at or before the window's start and ends at the window's end in decoding
// order, so the shown pictures are one unbroken run of the source's and every picture
// before the end is there with the pictures it needs; sound follows the picture.
std::unique_ptr<CFileMethod> make_stream_copy(MediaJob* job, CJobOutput& out,
                                              const CutWindow& window);

// Start seek of a cut: to where reading meets the key picture at or before the start
// before any later one, on every container (engine/key_seek.h). Nothing happens for a
// start of 0 or less.
void seek_to_cut_start(MediaJob* job, double start_s);
