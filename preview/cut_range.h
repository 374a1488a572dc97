// The texts of the cut range: the start and end time edits and the length label, and
// where a copy of the range would begin. The edits are the range that counts; the slider
// marks only draw it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RangeTexts {
    // False when the start edit keeps its text as it stands.
    bool start_changes;
    std::string start;
    std::string end;
    std::string length;
};

// Start Point: the time of the picture shown starts the range, which then runs to the end
// of the file again.
RangeTexts start_point_texts(int32_t picture_ms, int64_t duration_us);

// End Point: the range ends at end_ms (just after the picture shown, which starts at
// picture_ms). When that is not after the start, the picture starts the range and the old
// start ends it.
RangeTexts end_point_texts(int32_t picture_ms, int32_t end_ms, const std::string& start_text);

// end - start of two typed times; 0 when the end is not after the start.
std::string cut_length_text(const std::string& start_text, const std::string& end_text);

// Where a copy of a range starting at start_ms begins: at the key picture at or before
// the start, compared in microseconds as the copy itself seeks.
struct CopyStart {
    bool known = false;        // false: no key picture at or before the start is known
    int64_t key_us = 0;        // the key picture the copy begins at
    int64_t next_key_us = -1;  // the first key picture after the start; -1: none
    int64_t lead_us = 0;       // how long before the start the copy begins
    bool at_start() const { return known && lead_us < 1000; }
};
CopyStart copy_start_of(int32_t start_ms, const std::vector<int64_t>& key_times_us);

// The start (in milliseconds) that makes a copy begin at the key picture at key_us and
// shows that picture: its time rounded up, since the copy compares microseconds.
int32_t start_at_key(int64_t key_us);

// The note beside the range. `before` holds %1 (the key picture's time) and %2 (seconds
// before the start, two decimals); `at_start` is the text when the start is a key
// picture. Empty when nothing is known.
std::string copy_note_text(const CopyStart& copy, const std::string& before,
                           const std::string& at_start);

// Replaces %1 in `text` by `value`.
std::string with_value(const std::string& text, const std::string& value);
