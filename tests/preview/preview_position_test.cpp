// Slider positions to times, range marks, and the texts of the cut range.
#include "preview/preview_position.h"

#include <gtest/gtest.h>

#include <limits>

#include "preview/cut_range.h"

TEST(SliderTime, PositionsOfA90SecondFile) {
    struct Case {
        int pos;
        int32_t pos_ms;
    };
    // The fraction is single precision: 0.635f lies just below 0.635.
    for (const Case& c : {Case{0, 0}, Case{500, 45250}, Case{635, 57467}, Case{1000, 90500}}) {
        const SliderTime at = slider_time(c.pos, 90500000);
        EXPECT_EQ(at.pos_ms, c.pos_ms) << c.pos;
        EXPECT_EQ(at.dur_ms, 90500);
    }
    EXPECT_EQ(time_label_text(90500, 90500), "00:01:30.500 / 00:01:30.500");
}

TEST(SliderTime, ZeroAndHugeDurations) {
    const SliderTime zero = slider_time(700, 0);
    EXPECT_EQ(zero.pos_ms, 0);
    EXPECT_EQ(zero.dur_ms, 0);
    EXPECT_EQ(time_label_text(zero.pos_ms, zero.dur_ms), "00:00:00.000 / 00:00:00.000");
    // Beyond the 32-bit millisecond range the texts stop at its end, without overflow.
    const SliderTime huge = slider_time(1000, int64_t(1) << 52);
    EXPECT_EQ(huge.dur_ms, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(huge.pos_ms, std::numeric_limits<int32_t>::max());
}

TEST(RangeMarks, SixtyFourBitArithmetic) {
    // An hour: 3 600 000 000 does not fit 32 bits.
    EXPECT_EQ(range_marks(0, 3600000, 3600000).end, 1000);
    EXPECT_EQ(range_marks(900000, 3600000, 3600000).start, 250);
    EXPECT_EQ(range_marks(1, 999, 1000).start, 1);
    EXPECT_EQ(range_marks(1, 999, 1000).end, 999);
    // Shorter than a millisecond: the whole slider.
    EXPECT_EQ(range_marks(0, 0, 0).start, 0);
    EXPECT_EQ(range_marks(0, 0, 0).end, 1000);
}

TEST(CutRange, StartPoint) {
    const RangeTexts t = start_point_texts(45250, 90500000);
    EXPECT_TRUE(t.start_changes);
    EXPECT_EQ(t.start, "00:00:45.250");
    EXPECT_EQ(t.end, "00:01:30.500");
    EXPECT_EQ(t.length, "00:00:45.250");
    // A previewed time of an earlier, longer file: the length turns negative.
    EXPECT_EQ(start_point_texts(45250, 2000000).length, "-00:00:43.250");
}

TEST(CutRange, EndPoint) {
    const RangeTexts after = end_point_texts(45250, "00:00:10.000");
    EXPECT_FALSE(after.start_changes);
    EXPECT_EQ(after.end, "00:00:45.250");
    EXPECT_EQ(after.length, "00:00:35.250");
    const RangeTexts before = end_point_texts(18100, "00:00:45.250");
    EXPECT_TRUE(before.start_changes);
    EXPECT_EQ(before.start, "00:00:18.100");
    EXPECT_EQ(before.end, "00:00:45.250");
    EXPECT_EQ(before.length, "00:00:27.150");
    const RangeTexts same = end_point_texts(18100, "00:00:18.100");
    EXPECT_EQ(same.start, "00:00:18.100");
    EXPECT_EQ(same.end, "00:00:18.100");
    EXPECT_EQ(same.length, "00:00:00.000");
}

TEST(CutRange, TypedLength) {
    EXPECT_EQ(cut_length_text("00:00:10.000", "00:00:40.250"), "00:00:30.250");
    EXPECT_EQ(cut_length_text("00:01:00.000", "00:00:40.250"), "00:00:00.000");
    EXPECT_EQ(cut_length_text("abc", "00:00:40.250"), "00:00:40.250");
    // The difference of two extreme typed times stops at the end of the range.
    EXPECT_EQ(cut_length_text("-596:00:00.000", "596:00:00.000"), "596:31:23.647");
}
