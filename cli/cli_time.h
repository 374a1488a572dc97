// Times on the command line, read strictly: a mistyped time is refused rather than read
// as some other time. The window keeps its own lenient reader (preview/time_text.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The latest time the command line takes: 99:59:59.999.
constexpr int64_t CLI_TIME_MAX_MS = 99LL * 3600000 + 59 * 60000 + 59 * 1000 + 999;

// The accepted forms in words, for a refusal.
extern const char* const CLI_TIME_FORMS;

// Milliseconds of HH:MM:SS.mmm, MM:SS.mmm or SS.mmm: the first field any number of digits,
// a field after a colon two digits below 60, and an optional decimal fraction of one to
// three digits (".5" is 500 ms). No sign, no blanks, nothing after CLI_TIME_MAX_MS.
// Nothing when the text is none of these.
std::optional<int64_t> read_cli_time(std::string_view text);
