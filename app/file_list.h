// Rules of adding files and of the file list's row texts, apart from any window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/platform_services.h"
#include "jobs/output_naming.h"

// "media name|*.rm;...;*.wm|all name|*.*|": the media filter first, then all files.
std::string add_files_filter_text(const std::string& media_name, const std::string& all_name);
// The name and pattern pairs of a filter text; a trailing unpaired name is dropped.
std::vector<FileFilter> parse_filter_text(const std::string& text);

// A file picked together with others straight below a root can arrive with a doubled
// separator; every pair of separators becomes one. A path that starts with two
// separators is a network path ("//server/share/...") and stays as it is.
std::string repair_separators(const std::string& path);

// file_name_of (the text after the last separator; the whole path without one) is the
// job rules' own, shared with the launchers.

// The text after the last "." of the whole path (so "/my.films/movie" gives
// "films/movie"); the whole path when it holds no ".".
std::string file_extension_text(const std::string& path);

// The row texts of the length, picture size and frame rate columns.
std::string duration_column_text(int64_t duration_us);
std::string size_column_text(int32_t width, int32_t height);
// "%5.2f" of num / den, then "fps". A zero denominator has no rate to show: it reads
// as 0, padded like every other rate.
std::string rate_column_text(int32_t num, int32_t den);
