#include "preview/time_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "preview/lenient_number.h"

namespace {

struct FormatCase {
    int32_t ms;
    const char* text;
};

TEST(FormatTimeText, WritesHoursMinutesSecondsMillis) {
    const FormatCase cases[] = {
        {0, "00:00:00.000"},
        {7, "00:00:00.007"},
        {42, "00:00:00.042"},
        {999, "00:00:00.999"},
        {61005, "00:01:01.005"},
        {3723456, "01:02:03.456"},
        {35999999, "09:59:59.999"},
        {36000000, "10:00:00.000"},
        {360000000, "100:00:00.000"},
        {123 * 3600000 + 4 * 60000 + 5 * 1000 + 6, "123:04:05.006"},
        {std::numeric_limits<int32_t>::max(), "596:31:23.647"},
        // Negatives: a minus sign before the text of the magnitude.
        {-1, "-00:00:00.001"},
        {-61005, "-00:01:01.005"},
        {-3723456, "-01:02:03.456"},
        {std::numeric_limits<int32_t>::min(), "-596:31:23.648"},
    };
    for (const FormatCase& c : cases) {
        EXPECT_EQ(format_time_text(c.ms), c.text) << c.ms;
    }
}

struct ParseCase {
    const char* text;
    int32_t ms;
};

TEST(ParseTimeText, ReadsPiecesWithoutValidating) {
    const ParseCase cases[] = {
        {"00:00:00.000", 0},
        {"01:02:03.456", 3723456},
        {"100:00:00.000", 360000000},
        // Minutes are the two characters after the first ":", whatever the hours' width.
        {"1:15:00.000", 4500000},
        {"123:04:05.006", 443045006},
        // Only two characters: a three-digit minutes field reads as its first two digits.
        {"0:123:00.000", 720000},
        // Milliseconds digits count as they stand.
        {"00:00:01.5", 1005},
        {"00:00:01.50", 1050},
        {"00:00:01.500", 1500},
        // Not validated.
        {"00:75:99.000", 4599000},
        {"", 0},
        // No ":" and no ".": seconds and milliseconds both read the whole text.
        {"90", 90090},
        // No ".": the milliseconds piece is the whole text, which stops at its first ":".
        {"00:01:02", 62000},
        {"01:00:00", 3600000 + 1},
        // A single-digit minute: the piece "5:" reads as 5.
        {"0:5:07.000", 307000},
        // Leading white space is skipped in each piece; letters read as 0.
        {" 01: 2: 03. 004", 3723004},
        {"abc", 0},
        {"xx:yy:zz.www", 0},
        {"::.", 0},
        {"12.5", 12005},
        // Past the 32-bit range the arithmetic wraps: some number, no crash.
        {"596:31:23.647", std::numeric_limits<int32_t>::max()},
        {"596:31:23.648", std::numeric_limits<int32_t>::min()},
        // Negative texts as format_time_text writes them.
        {"-00:00:01.500", -1500},
        {"-01:02:03.456", -3723456},
        {"-5", -5005},
    };
    for (const ParseCase& c : cases) {
        EXPECT_EQ(parse_time_text(c.text), c.ms) << '"' << c.text << '"';
    }
}

TEST(ParseTimeText, ReadsBackEveryFormattedValue) {
    const int32_t values[] = {0,
                              1,
                              9,
                              10,
                              99,
                              100,
                              59999,
                              60000,
                              3599999,
                              3600000,
                              35999999,
                              36000000,
                              359999999,
                              360000000,
                              443045006,
                              1000000007,
                              std::numeric_limits<int32_t>::max(),
                              -1,
                              -1500,
                              -360000000,
                              std::numeric_limits<int32_t>::min() + 1,
                              std::numeric_limits<int32_t>::min()};
    for (int32_t value : values) {
        EXPECT_EQ(parse_time_text(format_time_text(value)), value) << format_time_text(value);
    }
    // A sweep across hour boundaries with odd milliseconds, hours of 100 and more included.
    for (int64_t v = 0; v <= std::numeric_limits<int32_t>::max(); v += 9876541) {
        const int32_t value = static_cast<int32_t>(v);
        ASSERT_EQ(parse_time_text(format_time_text(value)), value) << format_time_text(value);
    }
}

TEST(LenientNumber, ReadsLeadingNumbersLikeTheCLibrary) {
    EXPECT_EQ(read_leading_int("  42abc"), 42);
    EXPECT_EQ(read_leading_int("-17"), -17);
    EXPECT_EQ(read_leading_int("+8"), 8);
    EXPECT_EQ(read_leading_int("- 8"), 0);
    EXPECT_EQ(read_leading_int(""), 0);
    EXPECT_EQ(read_leading_int("x1"), 0);
    EXPECT_EQ(read_leading_int("99999999999999999999999"), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(read_leading_int("-99999999999999999999999"), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(read_leading_int("-2147483648"), std::numeric_limits<int32_t>::min());

    EXPECT_DOUBLE_EQ(read_leading_double(" 2.5 kbps"), 2.5);
    EXPECT_DOUBLE_EQ(read_leading_double("-0.25"), -0.25);
    EXPECT_DOUBLE_EQ(read_leading_double(".5"), 0.5);
    EXPECT_DOUBLE_EQ(read_leading_double("1e3x"), 1000.0);
    EXPECT_DOUBLE_EQ(read_leading_double("kbps"), 0.0);
    EXPECT_DOUBLE_EQ(read_leading_double("2,5"), 2.0);  // the decimal mark is always "."
    EXPECT_EQ(read_leading_double("1e999"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(read_leading_double("1e-999"), 0.0);
}

}  // namespace
