/*
 * Builds the add-files filter text and splits such texts back into name and pattern pairs, repairs
 * doubled separators in picked paths, and turns a file's path, duration, picture size and frame
 * rate into the texts of the list's columns. The functions keep no state: each takes plain values
 * and returns a new string or vector.
 */
#include "app/file_list.h"

#include <cstdio>
#include <limits>

#include "app/app_paths.h"
#include "preview/time_text.h"

namespace {

// The pattern part of the media filter, semicolon-separated, placed between the media name and the
// all-files entry.
constexpr char MEDIA_PATTERNS[] =
    "*.rm;*.rmvb;*.flv;*.swf;*.f4v;*.mov;*.qt;*.avi;*.mpg;*.mpeg;*.mod;*.tod;*.mts;*.ts;*.nut;"
    "*.h264;*.nsv;*.dv;*.m2t;*.vob;*.dat;*.mkv;*.mp4;*.m4v;*.3gp;*.3g2;*.3gpp;*.asf;*.wmv;*.wm";

// Milliseconds as the 32-bit count the time texts take; out-of-range values stop at
// the ends instead of wrapping.
int32_t to_ms32(int64_t ms) {
    // Thirty days is 2,592,000,000 ms, above the maximum of 2,147,483,647, so it shows as that
    // maximum and not as a negative time.
    if (ms > std::numeric_limits<int32_t>::max()) {
        return std::numeric_limits<int32_t>::max();
    }
    if (ms < std::numeric_limits<int32_t>::min()) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(ms);
}

}  // namespace

std::string add_files_filter_text(const std::string& media_name, const std::string& all_name) {
    // The trailing bar closes the last pattern, which parse_filter_text needs because it only
    // keeps text that a bar ends.
    return media_name + "|" + MEDIA_PATTERNS + "|" + all_name + "|*.*|";
}

std::vector<FileFilter> parse_filter_text(const std::string& text) {
    std::vector<std::string> parts;
    std::string::size_type from = 0;
    // Only text ended by a bar becomes a part; anything after the last bar is ignored. For
    // example, "A|p|B|q|" gives the parts A, p, B and q.
    for (auto bar = text.find('|'); bar != std::string::npos; bar = text.find('|', from)) {
        parts.push_back(text.substr(from, bar - from));
        from = bar + 1;
    }
    std::vector<FileFilter> filters;
    // Requiring i + 1 < size keeps the pairs whole: five parts give two filters and the fifth part
    // is dropped.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        filters.push_back({parts[i], parts[i + 1]});
    }
    return filters;
}

std::string repair_separators(const std::string& path) {
    const auto first = path.find(PATH_SEPARATOR);
    // A path with no separator at all, or one starting with two separators (the network form),
    // comes back unchanged.
    if (first == std::string::npos ||
        (path.size() > 1 && path[0] == PATH_SEPARATOR && path[1] == PATH_SEPARATOR)) {
        return path;
    }
    std::string repaired;
    repaired.reserve(path.size());
    // For example, "/a//b" becomes "/a/b".
    for (std::size_t i = 0; i < path.size(); ++i) {
        repaired += path[i];
        if (path[i] == PATH_SEPARATOR && i + 1 < path.size() && path[i + 1] == PATH_SEPARATOR) {
            ++i;  // pairs, as they come: three separators leave two
        }
    }
    return repaired;
}

std::string file_extension_text(const std::string& path) {
    // The search runs over the whole path, not only the file name. A trailing dot, as in
    // "/movie.", gives an empty text.
    const auto dot = path.rfind('.');
    return dot == std::string::npos ? path : path.substr(dot + 1);
}

std::string duration_column_text(int64_t duration_us) {
    // Integer division truncates microseconds to milliseconds: 1,999,999 us gives 1999 ms, which
    // is then clamped to 32 bits before formatting.
    return format_time_text(to_ms32(duration_us / 1000));
}

std::string size_column_text(int32_t width, int32_t height) {
    // Width and height joined by '*': 1920 and 1080 give "1920*1080".
    return std::to_string(width) + "*" + std::to_string(height);
}

std::string rate_column_text(int32_t num, int32_t den) {
    if (den == 0) return "0.00fps";  // no usable rate: a plain zero, never inf or nan
    const double rate = static_cast<double>(num) / den;
    char text[64];
    // Width 5 with two decimals: 30000/1001 gives "29.97" and 25/1 gives "25.00", while a rate
    // below 10 gets a leading space, as in " 5.00".
    std::snprintf(text, sizeof text, "%5.2f", rate);
    return std::string(text) + "fps";
}
