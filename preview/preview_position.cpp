/*
 * Converts between microsecond picture times and the slider's 32-bit millisecond positions. Times
 * are rounded toward negative infinity, and results are clamped rather than wrapped at the 32-bit
 * ends.
 */
#include "preview/preview_position.h"

#include <algorithm>
#include <limits>

#include "preview/time_text.h"

namespace {

int64_t floor_div_1000(int64_t us) {
    // Plain division truncates toward zero; this one rounds down: -1 µs gives -1 ms, -1000 gives
    // -1, -1001 gives -2. Adding 1 before negating keeps the most negative value from overflowing.
    return us >= 0 ? us / 1000 : -((-(us + 1)) / 1000) - 1;
}

}  // namespace

int32_t slider_end(int64_t duration_us) {
    return clamp_ms32(std::max<int64_t>(duration_us, 0) / 1000);
}

int32_t picture_position(int64_t time_us) {
    return clamp_ms32(floor_div_1000(time_us));
}

int32_t end_after_picture(int64_t time_us, int64_t duration_us) {
    const int64_t own = floor_div_1000(time_us);
    const int64_t next = floor_div_1000(time_us + std::max<int64_t>(duration_us, 0));
    // own + 1 covers a zero or unknown duration: time 5,400 µs with duration 0 gives own 5 and
    // next 5, so the end is 6.
    return clamp_ms32(std::max(next, own + 1));
}

int32_t page_target(int32_t from_ms, int direction, int32_t end_ms) {
    // A file shorter than ten milliseconds still pages by one.
    const int64_t tenth = std::max<int64_t>(end_ms / 10, 1);
    // An end of 95 ms gives a tenth of 9; from 90 ms, PageDown goes to 99, clamped to 95.
    const int64_t to = static_cast<int64_t>(from_ms) + (direction < 0 ? -tenth : tenth);
    return static_cast<int32_t>(std::clamp<int64_t>(to, 0, std::max(end_ms, 0)));
}

std::string time_label_text(int32_t pos_ms, int32_t dur_ms, bool key, const std::string& key_text) {
    std::string text = format_time_text(pos_ms) + " / " + format_time_text(dur_ms);
    if (key && !key_text.empty()) text += "  " + key_text;
    return text;
}

RangeMarks range_marks(int64_t start_ms, int64_t end_ms, int32_t end_pos) {
    // A negative end position is treated as 0, so both marks then become 0.
    const int64_t last = std::max(end_pos, 0);
    return {static_cast<int32_t>(std::clamp<int64_t>(start_ms, 0, last)),
            static_cast<int32_t>(std::clamp<int64_t>(end_ms, 0, last))};
}

int32_t clamp_ms32(int64_t ms) {
    if (ms > std::numeric_limits<int32_t>::max()) {
        return std::numeric_limits<int32_t>::max();
    }
    if (ms < std::numeric_limits<int32_t>::min()) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(ms);
}
