/*
 * Helpers the still tests use to inspect a written JPEG and to build reference pictures. read_jpeg
 * walks the file's raw segments for the frame marker, then decodes it with libjpeg into RGB,
 * recording the size, the components and the first two quantisation tables. expected_quant
 * rebuilds the tables that libjpeg's quality scaling gives, for comparison.
 * key_frame_time_at_or_before and ffmpeg_picture_at run the ffprobe and ffmpeg programs on the
 * last video stream. psnr compares two RGB buffers in decibels.
 */
#include "tests/engine/still_check.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tests/support/media_check.h"

extern "C" {
#include <jpeglib.h>
}

namespace still_check {

namespace {

// libjpeg's error manager followed by a jump buffer. Because std is the first member, the
// cinfo->err pointer libjpeg holds can be cast back to the whole struct.
struct ReadError {
    jpeg_error_mgr std;
    std::jmp_buf jump;
};

// Replaces libjpeg's default error_exit, which ends the process, with a longjmp back to decode's
// setjmp, so a bad file just reads as unreadable.
void read_error_exit(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<ReadError*>(cinfo->err)->jump, 1);
}

// The start-of-frame marker, found by walking the segments from SOI.
int frame_marker_of(const std::string& data) {
    // Anything not starting with SOI (FF D8) gives 0.
    if (data.size() < 4 || uint8_t(data[0]) != 0xFF || uint8_t(data[1]) != 0xD8) return 0;
    size_t i = 2;
    while (i + 4 <= data.size()) {
        if (uint8_t(data[i]) != 0xFF) return 0;
        const int marker = uint8_t(data[i + 1]);
        // C0 to CF are start-of-frame markers except C4, C8 and CC, which are other segment kinds;
        // a baseline file gives C0.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return marker;
        if (marker == 0xDA) return 0;  // scan before any frame header
        // The big-endian length counts its own two bytes but not the marker, so the next marker is
        // 2 + len further on: len 16 at i = 2 moves i to 20.
        const size_t len = (uint8_t(data[i + 2]) << 8) | uint8_t(data[i + 3]);
        i += 2 + len;
    }
    return 0;
}

// Keeps cinfo and its error manager together, so read_jpeg can still destroy cinfo after decode
// has jumped out.
struct Decompression {
    jpeg_decompress_struct cinfo{};
    ReadError err{};
};

bool decode(Decompression& d, FILE* in, JpegFacts& facts) {
    d.cinfo.err = jpeg_std_error(&d.err.std);
    d.err.std.error_exit = read_error_exit;
    // setjmp returns nonzero when read_error_exit jumps back here from any libjpeg failure below;
    // facts filled so far stay, but decode returns false.
    if (setjmp(d.err.jump)) return false;
    jpeg_create_decompress(&d.cinfo);
    jpeg_stdio_src(&d.cinfo, in);
    jpeg_read_header(&d.cinfo, TRUE);
    facts.width = static_cast<int>(d.cinfo.image_width);
    facts.height = static_cast<int>(d.cinfo.image_height);
    facts.components = d.cinfo.num_components;
    // Tables 0 and 1 are taken as luma and chroma; a table that is missing leaves its vector
    // empty.
    for (int t = 0; t < 2; ++t) {
        const JQUANT_TBL* q = d.cinfo.quant_tbl_ptrs[t];
        auto& out = t == 0 ? facts.luma_quant : facts.chroma_quant;
        if (q) out.assign(q->quantval, q->quantval + DCTSIZE2);
    }
    // Asking for RGB output makes libjpeg convert the colours, so rgb holds 3 bytes per pixel for
    // a colour file.
    d.cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&d.cinfo);
    // Each scanline is written at its own row offset: for 320 x 240 RGB, row_bytes is 960 and the
    // buffer is 230400 bytes.
    const size_t row_bytes = size_t(d.cinfo.output_width) * d.cinfo.output_components;
    facts.rgb.resize(row_bytes * d.cinfo.output_height);
    while (d.cinfo.output_scanline < d.cinfo.output_height) {
        JSAMPROW row = facts.rgb.data() + d.cinfo.output_scanline * row_bytes;
        jpeg_read_scanlines(&d.cinfo, &row, 1);
    }
    jpeg_finish_decompress(&d.cinfo);
    return true;
}

}  // namespace

// Returns an empty string when the file cannot be opened, so a missing file and an empty file read
// the same.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The marker comes from the raw bytes. A file that cannot be opened returns with readable left as
// JpegFacts sets it. jpeg_destroy_decompress runs whether decode finished or jumped out.
JpegFacts read_jpeg(const std::string& path) {
    JpegFacts facts;
    facts.frame_marker = frame_marker_of(read_file(path));
    FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) return facts;
    Decompression d;
    facts.readable = decode(d, in, facts);
    jpeg_destroy_decompress(&d.cinfo);
    std::fclose(in);
    return facts;
}

std::vector<uint16_t> expected_quant(bool luma, int quality) {
    static const uint16_t luma_base[64] = {
        16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
        14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
        18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
        49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
    static const uint16_t chroma_base[64] = {
        17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
        99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
        99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
    // A quality below 50 scales by 5000 / quality, otherwise by 200 - 2 * quality. At 80 the scale
    // is 40, so a base value of 16 gives (16 * 40 + 50) / 100 = 6.
    const int scale = quality < 50 ? 5000 / quality : 200 - quality * 2;
    std::vector<uint16_t> out;
    for (int i = 0; i < 64; ++i) {
        long v = ((luma ? luma_base[i] : chroma_base[i]) * long(scale) + 50) / 100;
        // Each value is clamped to 1..255, the range of baseline tables.
        out.push_back(static_cast<uint16_t>(std::clamp(v, 1L, 255L)));
    }
    return out;
}

// Returns the index of the last stream ffprobe lists as video, or -1 when there is none or ffprobe
// gave nothing.
int last_video_index(const nlohmann::json& info) {
    int video = -1;
    if (info.is_null()) return video;
    for (const auto& s : info["streams"])
        if (s["codec_type"] == "video") video = s["index"].get<int>();
    return video;
}

double key_frame_time_at_or_before(const std::string& path, double position) {
    using testing_support::run_command;
    const auto info = testing_support::ffprobe(path);
    const int video = last_video_index(info);
    if (video < 0) return -1;
    double start = 0;
    // Packet times include the container's start time, so the position is shifted by it; the added
    // 1e-6 lets a key frame exactly at the position count.
    if (info["format"].contains("start_time"))
        start = std::stod(info["format"]["start_time"].get<std::string>());
    const double target = start + position + 1e-6;

    const auto r =
        run_command({"ffprobe", "-v", "error", "-select_streams", std::to_string(video),
                     "-show_entries", "packet=pts_time,dts_time,flags", "-of", "csv=p=0", path});
    double best = -1, first = -1;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> f;
        std::istringstream cells(line);
        for (std::string c; std::getline(cells, c, ',');) f.push_back(c);
        // Each CSV line is read as pts_time, dts_time, flags; only packets whose flags start with
        // K, the key flag, are kept.
        if (f.size() < 3 || f.back().empty() || f.back()[0] != 'K') continue;
        // pts is used where known, else dts; packets with neither are skipped.
        const std::string& t = f[0] != "N/A" ? f[0] : f[1];
        if (t == "N/A") continue;
        const double pts = std::stod(t);
        if (first < 0 || pts < first) first = pts;
        if (pts <= target && pts > best) best = pts;
    }
    // With no key frame at or before the target, the earliest key frame is returned; -1 comes back
    // only when there is none.
    return best >= 0 ? best : first;
}

std::vector<uint8_t> ffmpeg_picture_at(const std::string& path, double pts,
                                       const std::string& shape, size_t bytes) {
    const int video = last_video_index(testing_support::ffprobe(path));
    if (video < 0) return {};
    char select[64];
    // select keeps frames from pts on, starting half a millisecond early so rounding cannot skip
    // the frame at pts. The comma inside gte is escaped so the filter graph does not split there.
    // -copyts keeps the source's timestamps, putting pts on the same clock as ffprobe's times.
    std::snprintf(select, sizeof select, "select=gte(t\\,%.6f),", pts - 0.0005);
    const std::string filters = select + shape + ",format=rgb24";
    const auto r = testing_support::run_command({"ffmpeg", "-nostdin", "-v", "error", "-copyts",
                                                 "-i", path, "-map", "0:" + std::to_string(video),
                                                 "-vf", filters, "-vsync", "passthrough",
                                                 "-frames:v", "1", "-f", "rawvideo", "-"});
    // A failed run, or output of any size other than bytes, gives an empty vector, which psnr
    // scores as 0.
    if (r.exit_code != 0 || r.out.size() != bytes) return {};
    return {r.out.begin(), r.out.end()};
}

double psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    // Different sizes or empty input score 0 dB, below every threshold the tests use.
    if (a.size() != b.size() || a.empty()) return 0;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double d = double(a[i]) - double(b[i]);
        sum += d * d;
    }
    const double mse = sum / double(a.size());
    // Identical buffers score a fixed 99 dB; otherwise the score is 10 log10(255² / mse), so an
    // mse of 65.025 gives 30 dB.
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace still_check
