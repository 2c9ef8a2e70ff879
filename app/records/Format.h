#pragma once

#include <cstdint>
#include <string>

// The float with a fixed number of decimals ("%.*f"); "" when formatting fails.
std::string formatFixed(unsigned decimals, float value);

// The value scaled to an SI prefix (y, z, a, f, p, n, µ, m, none, k, M, G)
// chosen by its magnitude, as "<number> <prefix>"; the blank is there also
// without a prefix ("5.00 "). Zero keeps no prefix; anything below a
// yoctounit still reads in yocto.
std::string formatWithSIPrefix(unsigned decimals, float value);

// The value scaled to an SI prefix (y, z, a, f, p, n, μ, m, none, k, M)
// with three significant digits, as "<number> <prefix>"; only zero reads
// "0 ". With truncate set the scaled value is cut to a whole number first
// (still printed with its decimals).
std::string formatWithSIPrefixAuto(bool truncate, float value);

// A duration in whole seconds as "45s", "2m", "1hr 2m 5s"; "--:--" when
// negative.
std::string formatDuration(int64_t seconds);

// printf into a std::string of any length; "" when the format cannot be
// rendered.
std::string formatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
