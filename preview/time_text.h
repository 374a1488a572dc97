// The one text form for points in time: HH:MM:SS.mmm for a signed millisecond count.
#pragma once

#include <cstdint>
#include <string>

// "HH:MM:SS.mmm" for ms (hours grow past two digits as needed); negatives get a leading "-".
std::string format_time_text(int32_t ms);

// Milliseconds a time text stands for; never fails, nothing validated, malformed text reads
// as whatever its pieces give (often 0). A leading "-" negates, so every formatted value
// reads back unchanged.
int32_t parse_time_text(const std::string& text);
