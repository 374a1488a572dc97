// Whether files can be joined by stream copy: a joined file decodes with one set of
// codec parameters, so consecutive files must agree on everything that set holds.
#pragma once

#include <string>
#include <vector>

#include "engine/parameter_sets.h"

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
    // When the pair differs in what a decoder is set up with: `field` is "decoding
    // setup", `part` says where, `element` names the value as the codec's standard
    // spells it, and the two values are the files' values of that element.
    bool decoding_setup = false;
    ParameterPart part = ParameterPart::H264_SEQUENCE;
    std::string element;
};

// The words the CLI and the logs use for a part of a decoding setup
// ("H.264 picture parameters").
const char* parameter_part_name(ParameterPart part);

// Compares each file with the one before it: extension (exact, case-sensitive), picture
// size, video codec, profile and pixel format (chroma format included), audio codec,
// profile, sample rate and channel count, then what decoding is set up with: the H.264
// parameter sets and the MPEG-4 Part 2 video object layer (from the codec-private data, or
// from the first key packet when the container has none) and the AAC codec-private data.
// The joined file holds the first file's setup only, so a later file that needs another
// would decode wrongly: such pairs are refused. Streams are the last video and last audio
// stream of each file, the ones the worker copies; a missing audio stream counts as a
// codec of its own ("none").
MergeCheck direct_merge_compatible(const std::vector<std::string>& paths);
