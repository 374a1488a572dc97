// The extension a direct job's output takes from its source.
#pragma once

#include <string>

// The source's own extension (from the last "." of its file name, dot included). A file
// name without "." gets the usual extension of the container the file holds (".mkv"
// for Matroska, ".mp4" for an MP4 file, ".mov" for QuickTime ...), so the output's
// container still follows from its name; "" when the file cannot be opened.
std::string direct_output_extension(const std::string& source_path);
