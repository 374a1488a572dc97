#include "preview/lenient_number.h"

#include <locale.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

bool is_c_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Index of the first character after leading white space.
size_t skip_space(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && is_c_space(text[i])) ++i;
    return i;
}

}  // namespace

int32_t read_leading_int(std::string_view text) {
    size_t i = skip_space(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Accumulate in 64 bits and stop growing once past the 32-bit range: the result saturates
    // instead of overflowing, however many digits follow.
    constexpr int64_t LIMIT = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (value <= LIMIT) value = value * 10 + (text[i] - '0');
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

double read_leading_double(std::string_view text) {
    size_t i = skip_space(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // from_chars ignores the process locale (a window toolkit may switch it to one whose
    // decimal mark is a comma) and reads no hexadecimal in the general format.
    double value = 0.0;
    const char* first = text.data() + i;
    const char* last = text.data() + text.size();
    auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (end == first) return 0.0;
    if (ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone when it cannot hold it; the C library tells a
        // number too large (infinity) from one too small (zero). Its reading is confined to the
        // span from_chars accepted, and the C locale keeps the decimal mark a dot.
        static locale_t c_locale = newlocale(LC_NUMERIC_MASK, "C", locale_t{});
        std::string span(first, end);
        value = c_locale ? strtod_l(span.c_str(), nullptr, c_locale) : 0.0;
    }
    return negative ? -value : value;
}
