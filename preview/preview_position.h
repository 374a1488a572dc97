// The arithmetic of the preview. Slider positions are milliseconds from the container's
// start, 0 to the duration, so that every picture has a position of its own; a picture's
// position is its time rounded down to the millisecond (the time the window shows for it,
// and a position that shows that very picture).
#pragma once

#include <cstdint>
#include <string>

// The slider's last position: the duration in whole milliseconds, within 32 bits.
int32_t slider_end(int64_t duration_us);

// The position of a picture shown at time_us: rounded down, also before 0.
int32_t picture_position(int64_t time_us);

// The end of a range that keeps the picture shown at time_us for duration_us as its last
// picture: the millisecond its successor's time falls in, so that successor (at or after
// the end) is left out. A picture of unknown length ends a millisecond after its own.
int32_t end_after_picture(int64_t time_us, int64_t duration_us);

// PageUp (direction -1) and PageDown (+1): a tenth of the file back or on from `from_ms`,
// stopped at either end.
int32_t page_target(int32_t from_ms, int direction, int32_t end_ms);

// "pos / duration" of the time label; a key picture's label ends with key_text.
std::string time_label_text(int32_t pos_ms, int32_t dur_ms, bool key = false,
                            const std::string& key_text = {});

struct RangeMarks {
    int32_t start;
    int32_t end;
};

// Slider marks of a range: its times, stopped at the slider's ends.
RangeMarks range_marks(int64_t start_ms, int64_t end_ms, int32_t end_pos);

// A millisecond count as the 32-bit value the time texts take, stopped at the ends
// rather than wrapped.
int32_t clamp_ms32(int64_t ms);
