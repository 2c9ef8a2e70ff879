#pragma once

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

// The texts of a level in watts, from -20 to -140 dBm: the axis, cursor and
// menu read-outs print formatWithSIPrefix with 2 decimals, the waterfall
// markers and the power view's level label formatWithSIPrefixAuto. Each is
// the power dbToLinear(dBm) * 0.001 W, with its prefix and three
// significant digits or more, and the two agree at every level.

namespace kite::test {

struct PowerLevelTexts {
    float dbm;
    const char* twoDecimals;
    const char* threeDigits;
};

// The micro sign of formatWithSIPrefix and the Greek mu of
// formatWithSIPrefixAuto: the fonts carry both.
inline constexpr PowerLevelTexts powerLevelTexts[] = {
    {-20.0f, "10.00 \u00B5", "10.0 \u03BC"},
    {-25.0f, "3.16 \u00B5", "3.16 \u03BC"},
    {-30.0f, "1.00 \u00B5", "1.00 \u03BC"},
    {-35.0f, "316.23 n", "316 n"},
    {-40.0f, "100.00 n", "100 n"},
    {-45.0f, "31.62 n", "31.6 n"},
    {-50.0f, "10.00 n", "10.0 n"},
    {-55.0f, "3.16 n", "3.16 n"},
    {-60.0f, "1.00 n", "1.00 n"},
    {-65.0f, "316.23 p", "316 p"},
    {-70.0f, "100.00 p", "100 p"},
    {-75.0f, "31.62 p", "31.6 p"},
    {-80.0f, "10.00 p", "10.0 p"},
    {-85.0f, "3.16 p", "3.16 p"},
    {-90.0f, "1.00 p", "1.00 p"},
    {-95.0f, "316.23 f", "316 f"},
    {-100.0f, "100.00 f", "100 f"},
    {-105.0f, "31.62 f", "31.6 f"},
    {-110.0f, "10.00 f", "10.0 f"},
    {-115.0f, "3.16 f", "3.16 f"},
    {-120.0f, "1.00 f", "1.00 f"},
    {-125.0f, "316.23 a", "316 a"},
    {-130.0f, "100.00 a", "100 a"},
    {-135.0f, "31.62 a", "31.6 a"},
    {-140.0f, "10.00 a", "10.0 a"},
};

// The quantity a read-out's "<number> <prefix>" stands for (the unit after
// the prefix ignored); NaN for a text that is none.
inline double shownQuantity(const std::string& text)
{
    char* end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != ' ')
        return std::nan("");
    const std::string rest(end + 1);
    static const std::pair<const char*, int> prefixes[] = {
        {"y", -24},     {"z", -21},     {"a", -18}, {"f", -15}, {"p", -12}, {"n", -9},
        {"\u00B5", -6}, {"\u03BC", -6}, {"m", -3},  {"k", 3},   {"M", 6},   {"G", 9},
    };
    for (const auto& [prefix, exponent] : prefixes)
        if (rest.rfind(prefix, 0) == 0)
            return number * std::pow(10.0, exponent);
    return number;
}

} // namespace kite::test
