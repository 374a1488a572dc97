// Whether files can be joined by stream copy: a joined file decodes with one set of
// codec parameters, so consecutive files must agree on everything that set holds.
#pragma once

#include <string>
#include <vector>

struct MergeCheck {
    bool compatible = true;
    // When not compatible: the first field that differs ("extension", "picture size", "rotation",
    // "video codec", "video profile", "pixel format", "audio codec", "audio profile",
    // "sample rate", "channel count") or "unreadable" for a file that cannot be read,
    // and the index of the later file of the pair (the unreadable file's own index).
    std::string field;
    size_t index = 0;
    std::string first_value;   // the earlier file's value
    std::string second_value;  // the later file's value
};

// Compares each file with the one before it: extension (exact, case-sensitive), picture
// size, video codec, profile and pixel format (chroma format included), audio codec,
// profile, sample rate and channel count. Streams are the last video and last audio
// stream of each file, the ones the worker copies; a missing audio stream counts as a
// codec of its own ("none").
MergeCheck direct_merge_compatible(const std::vector<std::string>& paths);
