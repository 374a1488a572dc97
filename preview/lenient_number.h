// Lenient number reading for texts typed or picked in the interface: a text never
// fails to read, it reads as whatever number its leading characters make.
#pragma once

#include <cstdint>
#include <string_view>

// Reads like the C library's strtol: leading white space, optional sign, decimal digits up to
// the first other character; no digits gives 0; out-of-range values saturate to int32.
int32_t read_leading_int(std::string_view text);

// Reads a decimal floating-point number with the same rules (locale-independent, "." only);
// no number gives 0.0.
double read_leading_double(std::string_view text);
