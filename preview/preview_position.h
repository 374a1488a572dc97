// The arithmetic of the preview: slider positions (thousandths of the duration) to
// times and back to range marks.
#pragma once

#include <cstdint>
#include <string>

constexpr int SLIDER_SCALE = 1000;

struct SliderTime {
    double t_s;      // the previewed time in seconds (where the grabber seeks)
    int32_t pos_ms;  // the same, truncated to milliseconds
    int32_t dur_ms;  // the duration, truncated to milliseconds
};

// The time a slider position stands for. The fraction is taken in single precision,
// as the slider's steps always were, so a position maps to the same millisecond as
// before.
SliderTime slider_time(int slider_pos, int64_t duration_us);

// "pos / duration" of the time label.
std::string time_label_text(int32_t pos_ms, int32_t dur_ms);

struct RangeMarks {
    int64_t start;
    int64_t end;
};

// Slider marks of a range in milliseconds, in 64-bit arithmetic (an hour is 3.6e9
// thousandths of a millisecond count). A file shorter than a millisecond has no
// scale; its whole range is the whole slider.
RangeMarks range_marks(int64_t start_ms, int64_t end_ms, int64_t dur_ms);

// A millisecond count as the 32-bit value the time texts take, stopped at the ends
// rather than wrapped.
int32_t clamp_ms32(int64_t ms);
