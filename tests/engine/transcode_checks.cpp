/*
 * Runs the ffprobe and ffmpeg command-line tools on written files and turns their standard output
 * into numbers the tests compare: where a stream's packets begin and end, small grey pictures, and
 * mono float sound. Each reader runs one command through run_command and parses only its output
 * text or raw bytes. picture_difference and rms then measure what grey_picture and decoded_sound
 * return.
 */
#include "tests/engine/transcode_checks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

#include "tests/support/media_check.h"

namespace transcode_checks {

using testing_support::run_command;

Span stream_span(const std::string& path, const std::string& stream) {
    // With csv=p=0 each packet prints as one line "pts_time,duration_time", and either field may
    // read N/A.
    auto r = run_command({"ffprobe", "-v", "error", "-select_streams", stream, "-show_entries",
                          "packet=pts_time,duration_time", "-of", "csv=p=0", path});
    std::vector<std::pair<double, double>> packets;  // pts, duration (-1 unknown)
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        const auto comma = line.find(',');
        const std::string pts = line.substr(0, comma);
        const std::string dur = comma == std::string::npos ? "" : line.substr(comma + 1);
        // A packet without a readable time is skipped, so it neither sets the start nor counts in
        // packets.
        if (pts.empty() || pts == "N/A") continue;
        packets.emplace_back(std::stod(pts), dur.empty() || dur == "N/A" ? -1.0 : std::stod(dur));
    }
    Span span;
    if (packets.empty()) return span;
    // Sorting by time turns decoding order into presentation order, which the gaps below need.
    std::sort(packets.begin(), packets.end());
    // A packet without a duration lasts as long as the typical gap between packets.
    double step = 0.0;
    if (packets.size() > 1) {
        std::vector<double> gaps;
        for (size_t i = 1; i < packets.size(); ++i)
            gaps.push_back(packets[i].first - packets[i - 1].first);
        // The median gap stands for the typical step: gaps 0.04, 0.04 and 0.08 give 0.04. With a
        // single packet the step stays 0, so that packet's missing duration adds nothing.
        std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
        step = gaps[gaps.size() / 2];
    }
    span.first = packets.front().first;
    for (const auto& [pts, dur] : packets)
        span.end = std::max(span.end, pts + (dur > 0 ? dur : step));
    span.packets = static_cast<int>(packets.size());
    return span;
}

std::vector<uint8_t> grey_picture(const std::string& path, double at_s, int w, int h) {
    std::vector<std::string> args{"ffmpeg", "-nostdin", "-v", "error"};
    // A negative time leaves out -ss and takes the first picture; -ss placed before -i seeks the
    // input.
    if (at_s >= 0) {
        args.push_back("-ss");
        args.push_back(std::to_string(at_s));
    }
    // Area scaling averages each block of source pixels into one grey value.
    const std::string filter =
        "scale=" + std::to_string(w) + ":" + std::to_string(h) + ":flags=area,format=gray";
    for (const char* a :
         {"-i", path.c_str(), "-frames:v", "1", "-vf", filter.c_str(), "-f", "rawvideo", "-"})
        args.emplace_back(a);
    auto r = run_command(args);
    return std::vector<uint8_t>(r.out.begin(), r.out.end());
}

double picture_difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    // 255 is the largest possible mean difference, so empty or mismatched pictures compare as far
    // apart as possible.
    if (a.empty() || a.size() != b.size()) return 255.0;
    double sum = 0.0;
    for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
    return sum / static_cast<double>(a.size());
}

std::vector<float> decoded_sound(const std::string& path) {
    auto r = run_command({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map", "0:a:0", "-ac",
                          "1", "-f", "f32le", "-"});
    // -ac 1 mixes down to mono; trailing bytes that make no whole float are dropped.
    std::vector<float> samples(r.out.size() / sizeof(float));
    if (!samples.empty()) std::memcpy(samples.data(), r.out.data(), samples.size() * sizeof(float));
    return samples;
}

double rms(const std::vector<float>& s, size_t from, size_t to) {
    to = std::min(to, s.size());
    // The end is clamped to the samples, and an empty range gives 0 instead of dividing by zero.
    if (from >= to) return 0.0;
    double sum = 0.0;
    for (size_t i = from; i < to; ++i) sum += double(s[i]) * s[i];
    return std::sqrt(sum / static_cast<double>(to - from));
}

}  // namespace transcode_checks
