// Checks on re-encoded outputs shared by the transcoding tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace transcode_checks {

// Where a stream's packets start and where the last one ends (seconds), by ffprobe.
struct Span {
    double first = 0.0;
    double end = 0.0;
    int packets = 0;
    double length() const { return end - first; }
};
Span stream_span(const std::string& path, const std::string& stream);

// One picture as small grey pixels: the picture shown at `at_s` of a source (exact
// seek), or the first picture of a file when at_s is negative.
std::vector<uint8_t> grey_picture(const std::string& path, double at_s, int w = 64, int h = 48);

// Mean absolute difference of two grey pictures (255 when they cannot be compared).
double picture_difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

// All decoded samples of the first audio stream as mono floats at its own rate.
std::vector<float> decoded_sound(const std::string& path);

double rms(const std::vector<float>& s, size_t from, size_t to);

}  // namespace transcode_checks
