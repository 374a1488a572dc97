/*
 * Reads command-line times strictly. The fraction after the first dot is split off and scaled to
 * milliseconds. The rest is split at colons into at most three fields, which are folded base 60
 * into seconds. The total is capped at CLI_TIME_MAX_MS, and any text that breaks a rule gives
 * nothing rather than a guess.
 */
#include "cli/cli_time.h"

#include <vector>

const char* const CLI_TIME_FORMS =
    "HH:MM:SS.mmm, MM:SS.mmm or SS.mmm (e.g. 01:02:03.500, 02:03.5, 3.25; the fraction is "
    "decimal, at most 3 digits; minutes and seconds after a colon are two digits below 60; "
    "at most 99:59:59.999)";

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// A run of digits as a number; nothing when empty, not all digits or absurdly long.
std::optional<int64_t> digits_value(std::string_view text) {
    // Twelve digits at most keep the sum in int64 even as the first of three fields: 999999999999
    // * 3600 * 1000 is about 3.6e18, below the limit of about 9.2e18.
    if (text.empty() || text.size() > 12) return std::nullopt;
    int64_t value = 0;
    for (char c : text) {
        if (!is_digit(c)) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

std::optional<int64_t> read_cli_time(std::string_view text) {
    int64_t fraction_ms = 0;
    if (const size_t dot = text.find('.'); dot != std::string_view::npos) {
        const std::string_view fraction = text.substr(dot + 1);
        // An empty fraction ("3.") and a second dot ("1.2.3" gives fraction "2.3") both fail here,
        // the second on the non-digit.
        const auto digits = fraction.size() <= 3 ? digits_value(fraction) : std::nullopt;
        if (!digits) return std::nullopt;
        // A decimal fraction: ".5" is five tenths, ".05" five hundredths.
        static constexpr int64_t SCALE[] = {0, 100, 10, 1};
        fraction_ms = *digits * SCALE[fraction.size()];
        text = text.substr(0, dot);
    }
    std::vector<std::string_view> fields;
    // "1:02:03" gives {"1", "02", "03"}; a trailing colon leaves an empty last field, which the
    // two-digit rule then refuses.
    for (size_t from = 0;;) {
        const size_t colon = text.find(':', from);
        fields.push_back(text.substr(from, colon == std::string_view::npos ? colon : colon - from));
        if (colon == std::string_view::npos) break;
        from = colon + 1;
    }
    if (fields.size() > 3) return std::nullopt;
    int64_t seconds = 0;
    for (size_t i = 0; i < fields.size(); ++i) {
        // Only the first field may be longer than two digits or reach 60.
        if (i > 0 && fields[i].size() != 2) return std::nullopt;
        const auto value = digits_value(fields[i]);
        if (!value || (i > 0 && *value >= 60)) return std::nullopt;
        // For example "01:02:03.500": seconds goes 1, then 62, then 3723, and with the fraction
        // 500 the result is 3723500 ms.
        seconds = seconds * 60 + *value;
    }
    const int64_t ms = seconds * 1000 + fraction_ms;
    if (ms > CLI_TIME_MAX_MS) return std::nullopt;
    return ms;
}
