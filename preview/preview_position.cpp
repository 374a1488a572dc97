#include "preview/preview_position.h"

#include <cmath>
#include <limits>

#include "preview/time_text.h"

namespace {

int32_t truncate_ms(double ms) {
    if (!(ms == ms)) {
        return 0;
    }
    if (ms >= std::numeric_limits<int32_t>::max()) {
        return std::numeric_limits<int32_t>::max();
    }
    if (ms <= std::numeric_limits<int32_t>::min()) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(ms);
}

}  // namespace

SliderTime slider_time(int slider_pos, int64_t duration_us) {
    const float f = static_cast<float>(slider_pos) / SLIDER_SCALE;
    const double d = static_cast<double>(duration_us) / 1000000;
    const double t = f * d;
    return {t, truncate_ms(t * 1000), truncate_ms(d * 1000)};
}

std::string time_label_text(int32_t pos_ms, int32_t dur_ms) {
    return format_time_text(pos_ms) + " / " + format_time_text(dur_ms);
}

RangeMarks range_marks(int64_t start_ms, int64_t end_ms, int64_t dur_ms) {
    if (dur_ms <= 0) {
        return {0, SLIDER_SCALE};
    }
    return {start_ms * SLIDER_SCALE / dur_ms, end_ms * SLIDER_SCALE / dur_ms};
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
