// Slider positions (milliseconds) and picture times, range marks, and the texts of the
// cut range.
#include "preview/preview_position.h"

#include <gtest/gtest.h>

#include <limits>

#include "preview/cut_range.h"

TEST(SliderPositions, OneForEveryMillisecondOfTheFile) {
    EXPECT_EQ(slider_end(90500000), 90500);
    EXPECT_EQ(slider_end(90500999), 90500);
    EXPECT_EQ(slider_end(0), 0);
    EXPECT_EQ(slider_end(-5), 0);
    // Beyond the 32-bit millisecond range the slider stops at its end, without overflow.
    EXPECT_EQ(slider_end(int64_t(1) << 52), std::numeric_limits<int32_t>::max());
}

TEST(SliderPositions, PicturesSitAtTheirTimeRoundedDown) {
    struct Case {
        int64_t time_us;
        int32_t position;
    };
    // 29.97 pictures a second: picture 1 at 33366.67 us; B-frame pictures before the
    // container's start have negative times and round down too.
    for (const Case& c : {Case{0, 0}, Case{33366, 33}, Case{1480000, 1480}, Case{1480999, 1480},
                          Case{-1, -1}, Case{-1000, -1}, Case{-1001, -2}}) {
        EXPECT_EQ(picture_position(c.time_us), c.position) << c.time_us;
    }
}

TEST(SliderPositions, AnEndKeepsThePictureShownAsTheLast) {
    struct Case {
        int64_t time_us, duration_us;
        int32_t end;
    };
    for (const Case& c : {
             Case{4960000, 40000, 5000},  // 25 a second: the next picture's time
             // 29.97 a second: the next picture at 1034.37 ms lies after 1034 and is left out.
             Case{1001000, 33367, 1034},
             // Unknown length, or one under a millisecond: a millisecond after its own.
             Case{4960000, 0, 4961},
             Case{4960200, 300, 4961},
         }) {
        EXPECT_EQ(end_after_picture(c.time_us, c.duration_us), c.end)
            << c.time_us << " + " << c.duration_us;
    }
}

TEST(SliderPositions, PagesAreATenthOfTheFileStoppedAtTheEnds) {
    EXPECT_EQ(page_target(45250, 1, 90500), 54300);
    EXPECT_EQ(page_target(45250, -1, 90500), 36200);
    EXPECT_EQ(page_target(85000, 1, 90500), 90500);
    EXPECT_EQ(page_target(3000, -1, 90500), 0);
    EXPECT_EQ(page_target(3, 1, 5), 4);  // shorter than ten milliseconds: one at a time
}

TEST(TimeLabel, PositionDurationAndKeyMark) {
    EXPECT_EQ(time_label_text(90500, 90500), "00:01:30.500 / 00:01:30.500");
    EXPECT_EQ(time_label_text(0, 0), "00:00:00.000 / 00:00:00.000");
    EXPECT_EQ(time_label_text(4960, 12000, true, "(key picture)"),
              "00:00:04.960 / 00:00:12.000  (key picture)");
    EXPECT_EQ(time_label_text(4960, 12000, false, "(key picture)"), "00:00:04.960 / 00:00:12.000");
}

TEST(RangeMarks, TimesStoppedAtTheSliderEnds) {
    // An hour and more: marks are milliseconds, no scale to overflow.
    EXPECT_EQ(range_marks(900000, 3600000, 3600000).start, 900000);
    EXPECT_EQ(range_marks(900000, 3600000, 3600000).end, 3600000);
    EXPECT_EQ(range_marks(-5, 99999999999, 1000).start, 0);
    EXPECT_EQ(range_marks(-5, 99999999999, 1000).end, 1000);
    EXPECT_EQ(range_marks(0, 0, 0).end, 0);
}

TEST(CutRange, StartPoint) {
    const RangeTexts t = start_point_texts(45250, 90500000);
    EXPECT_TRUE(t.start_changes);
    EXPECT_EQ(t.start, "00:00:45.250");
    EXPECT_EQ(t.end, "00:01:30.500");
    EXPECT_EQ(t.length, "00:00:45.250");
}

TEST(CutRange, EndPoint) {
    // The picture at 45.250 s lasting 40 ms: the range ends where the next begins.
    const RangeTexts after = end_point_texts(45250, 45290, "00:00:10.000");
    EXPECT_FALSE(after.start_changes);
    EXPECT_EQ(after.end, "00:00:45.290");
    EXPECT_EQ(after.length, "00:00:35.290");
    // A picture before the start begins the range; the old start ends it.
    const RangeTexts before = end_point_texts(18100, 18140, "00:00:45.250");
    EXPECT_TRUE(before.start_changes);
    EXPECT_EQ(before.start, "00:00:18.100");
    EXPECT_EQ(before.end, "00:00:45.250");
    EXPECT_EQ(before.length, "00:00:27.150");
    // The picture just before the start: its end is the start itself, not after it.
    const RangeTexts touching = end_point_texts(18060, 18100, "00:00:18.100");
    EXPECT_EQ(touching.start, "00:00:18.060");
    EXPECT_EQ(touching.end, "00:00:18.100");
    EXPECT_EQ(touching.length, "00:00:00.040");
}

TEST(CutRange, TypedLength) {
    EXPECT_EQ(cut_length_text("00:00:10.000", "00:00:40.250"), "00:00:30.250");
    EXPECT_EQ(cut_length_text("00:01:00.000", "00:00:40.250"), "00:00:00.000");
    EXPECT_EQ(cut_length_text("abc", "00:00:40.250"), "00:00:40.250");
    // The difference of two extreme typed times stops at the end of the range.
    EXPECT_EQ(cut_length_text("-596:00:00.000", "596:00:00.000"), "596:31:23.647");
}

// numbered.mp4's key pictures, and one that falls inside a millisecond.
const std::vector<int64_t> KEYS = {0, 1480000, 3080000, 4520000, 5960000, 7400500};

TEST(CopyStart, TheKeyPictureAtOrBeforeTheStartAndTheNextOne) {
    struct Case {
        int32_t start_ms;
        int64_t key_us, next_us, lead_us;
        bool at_start;
    };
    for (const Case& c : {
             Case{5500, 4520000, 5960000, 980000, false},
             Case{4520, 4520000, 5960000, 0, true},  // on a key picture
             Case{4519, 3080000, 4520000, 1439000, false},
             Case{0, 0, 1480000, 0, true},
             Case{9000, 7400500, -1, 1599500, false},  // no key picture after it
             // The copy compares microseconds: 7400 ms is before the key at 7400.5 ms, 7401
             // is after it and counts as its start.
             Case{7400, 5960000, 7400500, 1440000, false},
             Case{7401, 7400500, -1, 500, true},
         }) {
        const CopyStart copy = copy_start_of(c.start_ms, KEYS);
        EXPECT_TRUE(copy.known) << c.start_ms;
        EXPECT_EQ(copy.key_us, c.key_us) << c.start_ms;
        EXPECT_EQ(copy.next_key_us, c.next_us) << c.start_ms;
        EXPECT_EQ(copy.lead_us, c.lead_us) << c.start_ms;
        EXPECT_EQ(copy.at_start(), c.at_start) << c.start_ms;
    }
    // No index yet, or a first key picture after the start: nothing to tell.
    EXPECT_FALSE(copy_start_of(5000, {}).known);
    EXPECT_FALSE(copy_start_of(5000, {6000000}).known);
    EXPECT_EQ(copy_start_of(5000, {6000000}).next_key_us, 6000000);
}

TEST(CopyStart, MovingTheStartOntoAKeyPictureMakesTheCopyBeginThere) {
    for (const int64_t key : KEYS) {
        const CopyStart moved = copy_start_of(start_at_key(key), KEYS);
        EXPECT_EQ(moved.key_us, key);
        EXPECT_TRUE(moved.at_start()) << key;
        // And the position shows that key picture: it is at or after the key's own
        // position, before the next picture's (40 ms on).
        EXPECT_GE(start_at_key(key), picture_position(key));
        EXPECT_LT(start_at_key(key), picture_position(key + 40000));
    }
}

TEST(CopyStart, NoteTexts) {
    const std::string before = "A copy begins at key picture %1 (%2 s before your start).";
    EXPECT_EQ(copy_note_text(copy_start_of(5500, {0, 4960000}), before, "at"),
              "A copy begins at key picture 00:00:04.960 (0.54 s before your start).");
    EXPECT_EQ(copy_note_text(copy_start_of(4960, {0, 4960000}), before, "at"), "at");
    EXPECT_EQ(copy_note_text(copy_start_of(4960, {}), before, "at"), "");
    // The Chinese text puts the two values in its own order around its own words.
    EXPECT_EQ(copy_note_text(copy_start_of(5500, {0, 4960000}), "从关键帧 %1 开始（早 %2 秒）", ""),
              "从关键帧 00:00:04.960 开始（早 0.54 秒）");
}
