// Reading a written still back: its JPEG markers and tables, its pixels, and how close
// it is to a picture the ffmpeg CLI extracts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace still_check {

struct JpegFacts {
    bool readable = false;
    int width = 0;
    int height = 0;
    int components = 0;
    int frame_marker = 0;                // 0xC0 baseline, 0xC1 extended, 0xC2 progressive...
    std::vector<uint16_t> luma_quant;    // natural order, 64 values
    std::vector<uint16_t> chroma_quant;  // natural order, 64 values
    std::vector<uint8_t> rgb;            // decoded pixels, rows of width x 3
};

JpegFacts read_jpeg(const std::string& path);

// libjpeg's scaling of the standard tables (Annex K) for `quality`, baseline limits.
std::vector<uint16_t> expected_quant(bool luma, int quality);

// Presentation time (seconds, the container's own clock) of the last key frame of the
// file's last video stream at or before start_time + position; the first key frame when
// none is. -1 when ffprobe cannot tell.
double key_frame_time_at_or_before(const std::string& path, double position);

// The picture with presentation time `pts` scaled to 320 x 240 RGB24 by the ffmpeg CLI
// (bicubic, stretched, or as `shape` says), decoded from the start of the file; empty on failure.
// Chroma is interpolated as libjpeg does when it decodes a still: the CLI's fast default repeats
// chroma samples, which on saturated test patterns alone costs some 10 dB.
inline const std::string SCALE_FLAGS = "flags=bicubic+accurate_rnd+full_chroma_int+full_chroma_inp";
std::vector<uint8_t> ffmpeg_picture_at(const std::string& path, double pts,
                                       const std::string& shape = "scale=320:240:" + SCALE_FLAGS,
                                       size_t bytes = 320u * 240u * 3u);

// Peak signal-to-noise ratio of two pictures of equal size, in dB.
double psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

std::string read_file(const std::string& path);

}  // namespace still_check
