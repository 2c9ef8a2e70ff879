#include "records/Format.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// "%.*f %s" into a buffer of decimals + 50 bytes, as every read-out does;
// a failure or a longer text gives "".
std::string formatScaled(unsigned decimals, double value, const char* prefix)
{
    std::vector<char> buffer(static_cast<size_t>(decimals) + 50);
    int n = std::snprintf(buffer.data(), buffer.size(), "%.*f %s", static_cast<int>(decimals), value, prefix);
    if (n < 0 || static_cast<size_t>(n) >= buffer.size())
        return {};
    return std::string(buffer.data(), static_cast<size_t>(n));
}

enum class Precision { Single, Double };

struct PrefixStep {
    double bound;
    const char* prefix;
    float scale;
    Precision precision; // whether the scale is applied in double precision
    unsigned decimals;
};

float applyScale(const PrefixStep& step, float value)
{
    if (step.precision == Precision::Double)
        return static_cast<float>(static_cast<double>(value) * static_cast<double>(step.scale));
    return value * step.scale;
}

} // namespace

std::string formatFixed(unsigned decimals, float value)
{
    int n = std::snprintf(nullptr, 0, "%.*f", static_cast<int>(decimals), static_cast<double>(value));
    if (n < 0)
        return {};
    std::string text(static_cast<size_t>(n), '\0');
    std::snprintf(text.data(), text.size() + 1, "%.*f", static_cast<int>(decimals), static_cast<double>(value));
    return text;
}

std::string formatWithSIPrefix(unsigned decimals, float value)
{
    // Upper bounds of |v| (exclusive), first match wins; NaN and anything
    // larger fall through to giga.
    static const PrefixStep steps[] = {
        {9.9999999e-07, "n", 1e9f, Precision::Single, 0}, {0.00099999999, "\u00B5", 1e6f, Precision::Single, 0},
        {0.99999999, "m", 1000.0f, Precision::Single, 0}, {999.99999, "", 1.0f, Precision::Single, 0},
        {999999.99, "k", 0.001f, Precision::Double, 0},   {999999990.0, "M", 1e-6f, Precision::Double, 0},
    };
    static const PrefixStep giga{0.0, "G", 1e-9f, Precision::Double, 0};

    if (value == 0.0f)
        return formatScaled(decimals, static_cast<double>(value), "");
    const double a = std::fabs(static_cast<double>(value));
    const PrefixStep* step = &giga;
    for (const PrefixStep& s : steps) {
        if (a < s.bound) {
            step = &s;
            break;
        }
    }
    return formatScaled(decimals, static_cast<double>(applyScale(*step, value)), step->prefix);
}

std::string formatWithSIPrefixAuto(bool truncate, float value)
{
    // Lower bounds of |v| (inclusive, single-precision values), first match
    // wins; NaN and anything smaller take scale 0 and no prefix.
    static const PrefixStep steps[] = {
        {1e8f, "M", 1e-6f, Precision::Double, 0},      {1e7f, "M", 1e-6f, Precision::Double, 1},
        {1e6f, "M", 1e-6f, Precision::Double, 2},      {1e5f, "k", 0.001f, Precision::Double, 0},
        {1e4f, "k", 0.001f, Precision::Double, 1},     {1000.0f, "k", 0.001f, Precision::Double, 2},
        {100.0f, "", 1.0f, Precision::Single, 0},      {10.0f, "", 1.0f, Precision::Single, 1},
        {1.0f, "", 1.0f, Precision::Single, 2},        {0.1f, "m", 1000.0f, Precision::Single, 0},
        {0.01f, "m", 1000.0f, Precision::Single, 1},   {0.001f, "m", 1000.0f, Precision::Single, 2},
        {1e-4f, "\u03BC", 1e6f, Precision::Single, 0}, {1e-5f, "\u03BC", 1e6f, Precision::Single, 1},
        {1e-6f, "\u03BC", 1e6f, Precision::Single, 2}, {1e-7f, "n", 1e9f, Precision::Single, 0},
        {1e-8f, "n", 1e9f, Precision::Single, 1},      {1e-9f, "n", 1e9f, Precision::Single, 2},
    };
    static const PrefixStep tooSmall{0.0, "", 0.0f, Precision::Single, 0};

    if (value == 0.0f)
        return "0 ";
    const double a = std::fabs(value);
    const PrefixStep* step = &tooSmall;
    for (const PrefixStep& s : steps) {
        if (a >= s.bound) {
            step = &s;
            break;
        }
    }
    float scaled = applyScale(*step, value);
    if (truncate)
        scaled = std::trunc(scaled);
    return formatScaled(step->decimals, static_cast<double>(scaled), step->prefix);
}

std::string formatDuration(int64_t seconds)
{
    if (seconds < 0)
        return "--:--";
    const long long s = seconds;
    if (s < 60)
        return formatString("%llds", s);
    if (s < 3600) {
        if (s % 60 == 0)
            return formatString("%lldm", s / 60);
        return formatString("%lldm %llds", s / 60, s % 60);
    }
    const long long hours = s / 3600;
    const long long minutes = (s % 3600) / 60;
    const long long secs = s % 60;
    if (minutes == 0 && secs == 0)
        return formatString("%lldhr", hours);
    if (minutes == 0)
        return formatString("%lldhr %llds", hours, secs);
    if (secs == 0)
        return formatString("%lldhr %lldm", hours, minutes);
    return formatString("%lldhr %lldm %llds", hours, minutes, secs);
}

std::string formatString(const char* format, ...)
{
    if (format == nullptr)
        return {};
    std::vector<char> buffer(std::max<size_t>(2 * std::strlen(format), 1));
    for (;;) {
        va_list args;
        va_start(args, format);
        const int n = std::vsnprintf(buffer.data(), buffer.size(), format, args);
        va_end(args);
        // vsnprintf reports the full length it needs, so an error is not a
        // matter of room: growing the buffer would never end.
        if (n < 0)
            return {};
        if (static_cast<size_t>(n) < buffer.size())
            return std::string(buffer.data());
        buffer.resize(static_cast<size_t>(n) + 1);
    }
}
