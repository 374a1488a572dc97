#include "preview/cut_range.h"

#include "preview/preview_position.h"
#include "preview/time_text.h"

namespace {

// Differences of two 32-bit times can leave the 32-bit range; they stop at its ends.
std::string difference_text(int32_t to, int32_t from) {
    return format_time_text(clamp_ms32(static_cast<int64_t>(to) - from));
}

}  // namespace

RangeTexts start_point_texts(int32_t preview_pos_ms, int64_t duration_us) {
    const int32_t dur_ms = clamp_ms32(duration_us / 1000);
    return {true, format_time_text(preview_pos_ms), format_time_text(dur_ms),
            difference_text(dur_ms, preview_pos_ms)};
}

RangeTexts end_point_texts(int32_t preview_pos_ms, const std::string& start_text) {
    const int32_t s = parse_time_text(start_text);
    if (preview_pos_ms > s) {
        return {false, format_time_text(s), format_time_text(preview_pos_ms),
                difference_text(preview_pos_ms, s)};
    }
    return {true, format_time_text(preview_pos_ms), format_time_text(s),
            difference_text(s, preview_pos_ms)};
}

std::string cut_length_text(const std::string& start_text, const std::string& end_text) {
    const int32_t a = parse_time_text(start_text);
    const int32_t b = parse_time_text(end_text);
    return b > a ? difference_text(b, a) : format_time_text(0);
}
