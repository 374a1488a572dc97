// What the command line refuses before FFmpeg sees a path.
#pragma once

#include <string>

// Empty when `path` may go to the probe as a source: a regular file (through links), or a
// name that cannot be looked at, whose failure the probe then names. Else why not, e.g.
// "in.mkv is a named pipe, not a regular file". Only the name is looked at: a pipe is never
// opened, so the answer comes at once.
std::string source_refusal(const std::string& path);
