#include "preview/time_text.h"

#include <cstdio>
#include <string_view>

#include "preview/lenient_number.h"

std::string format_time_text(int32_t ms) {
    // The magnitude goes through 64 bits so that the most negative value has one too.
    int64_t value = ms;
    const bool negative = value < 0;
    if (negative) value = -value;
    const int64_t millis = value % 1000;
    const int64_t total = value / 1000;
    const int64_t hours = total / 3600;
    const int64_t rest = total - 3600 * hours;
    char text[40];
    std::snprintf(text, sizeof text, "%s%02lld:%02lld:%02lld.%03lld", negative ? "-" : "",
                  static_cast<long long>(hours), static_cast<long long>(rest / 60),
                  static_cast<long long>(rest % 60), static_cast<long long>(millis));
    return text;
}

int32_t parse_time_text(const std::string& full_text) {
    std::string_view text = full_text;
    // format_time_text writes a negative value as "-" and the text of its magnitude; reading
    // the pieces alone would drop the sign whenever the hours are 0.
    size_t lead = 0;
    while (lead < text.size() && (text[lead] == ' ' || (text[lead] >= '\t' && text[lead] <= '\r')))
        ++lead;
    if (lead + 1 < text.size() && text[lead] == '-' && text[lead + 1] >= '0' &&
        text[lead + 1] <= '9') {
        const uint32_t magnitude =
            static_cast<uint32_t>(parse_time_text(std::string(text.substr(lead + 1))));
        return static_cast<int32_t>(0u - magnitude);
    }

    const size_t first_colon = text.find(':');
    const size_t last_colon = text.rfind(':');
    const size_t first_dot = text.find('.');

    int32_t hours = 0;
    int32_t minutes = 0;
    if (first_colon != std::string_view::npos) {
        hours = read_leading_int(text.substr(0, first_colon));
        minutes = read_leading_int(text.substr(first_colon + 1, 2));
    }
    const int32_t seconds =
        read_leading_int(last_colon == std::string_view::npos ? text : text.substr(last_colon + 1));
    const int32_t millis =
        read_leading_int(first_dot == std::string_view::npos ? text : text.substr(first_dot + 1));

    // 32-bit arithmetic that wraps instead of overflowing: absurd texts give some number.
    const uint32_t total_s = static_cast<uint32_t>(seconds) + 60u * static_cast<uint32_t>(minutes) +
                             3600u * static_cast<uint32_t>(hours);
    return static_cast<int32_t>(total_s * 1000u + static_cast<uint32_t>(millis));
}
