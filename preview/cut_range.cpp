/*
 * Builds the texts of the cut range's start, end and length edits from picture times and typed
 * times, and works out where a stream copy of the range would begin from a list of key-picture
 * times. The edits hold 32-bit milliseconds and the key list 64-bit microseconds, so differences
 * are taken in 64 bits and brought back into range. copy_start_of feeds copy_note_text, and
 * start_at_key gives the start that makes a copy land on a chosen key picture.
 */
#include "preview/cut_range.h"

#include <algorithm>
#include <cstdio>

#include "preview/preview_position.h"
#include "preview/time_text.h"

namespace {

// Differences of two 32-bit times can leave the 32-bit range; they stop at its ends.
std::string difference_text(int32_t to, int32_t from) {
    return format_time_text(clamp_ms32(static_cast<int64_t>(to) - from));
}

std::string replaced(std::string text, const std::string& mark, const std::string& value) {
    const size_t at = text.find(mark);
    if (at != std::string::npos) text.replace(at, mark.size(), value);
    return text;
}

}  // namespace

RangeTexts start_point_texts(int32_t picture_ms, int64_t duration_us) {
    // The duration is cut to whole milliseconds before it becomes the end, so the range again
    // reaches the file's last millisecond.
    const int32_t dur_ms = clamp_ms32(duration_us / 1000);
    return {true, format_time_text(picture_ms), format_time_text(dur_ms),
            difference_text(dur_ms, picture_ms)};
}

RangeTexts end_point_texts(int32_t picture_ms, int32_t end_ms, const std::string& start_text) {
    const int32_t s = parse_time_text(start_text);
    // With an end after the typed start the start keeps its value, re-shown as parsed; otherwise
    // the two swap roles, e.g. start 5000 and end_ms 3000 give a range from picture_ms to 5000.
    if (end_ms > s) {
        return {false, format_time_text(s), format_time_text(end_ms), difference_text(end_ms, s)};
    }
    return {true, format_time_text(picture_ms), format_time_text(s),
            difference_text(s, picture_ms)};
}

std::string cut_length_text(const std::string& start_text, const std::string& end_text) {
    const int32_t a = parse_time_text(start_text);
    const int32_t b = parse_time_text(end_text);
    return b > a ? difference_text(b, a) : format_time_text(0);
}

CopyStart copy_start_of(int32_t start_ms, const std::vector<int64_t>& key_times_us) {
    CopyStart copy;
    const int64_t start_us = static_cast<int64_t>(start_ms) * 1000;
    // upper_bound needs the key times in ascending order and finds the first key strictly after
    // the start, so a key exactly at the start counts as at or before it: keys {0, 2000000,
    // 4000000} and start 2000 ms give key_us 2000000, lead 0, next 4000000.
    const auto after = std::upper_bound(key_times_us.begin(), key_times_us.end(), start_us);
    if (after != key_times_us.end()) copy.next_key_us = *after;
    // No key at or before the start leaves known false, though next_key_us may still be set.
    if (after == key_times_us.begin()) return copy;
    copy.known = true;
    copy.key_us = *std::prev(after);
    copy.lead_us = start_us - copy.key_us;
    return copy;
}

int32_t start_at_key(int64_t key_us) {
    // Both branches round toward positive infinity: 1234567 us gives 1235 ms, whose 1235000 us is
    // not before the key, so upper_bound still picks that key.
    const int64_t ms = key_us >= 0 ? (key_us + 999) / 1000 : -((-key_us) / 1000);
    return clamp_ms32(ms);
}

std::string copy_note_text(const CopyStart& copy, const std::string& before,
                           const std::string& at_start) {
    if (!copy.known) return {};
    if (copy.at_start()) return at_start;
    char seconds[32];
    // The lead in seconds with two decimals, e.g. 1500000 us gives "1.50".
    std::snprintf(seconds, sizeof seconds, "%.2f", copy.lead_us / 1e6);
    return replaced(with_value(before, format_time_text(picture_position(copy.key_us))), "%2",
                    seconds);
}

std::string with_value(const std::string& text, const std::string& value) {
    return replaced(text, "%1", value);
}
