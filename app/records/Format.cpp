#include "records/Format.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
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

// Whether the scaled value, printed with decimals, shows a fourth digit
// before the point ("1000", "1000.00"): a value a hair under a row's bound
// (dbToLinear(-30) * 0.001 can land one step below 1e-6) that reads better
// in the row above, as the axis beside it does.
bool showsFourDigits(float scaled, unsigned decimals)
{
    return std::fabs(static_cast<double>(scaled)) >= 1000.0 - 0.5 * std::pow(10.0, -static_cast<double>(decimals));
}

// Below one yocto-unit the smallest prefix has no fraction left to show at
// the decimals asked for; enough decimals for three significant digits
// keep such a value from reading as zero.
unsigned decimalsBelowOne(float scaled, unsigned decimals)
{
    const double a = std::fabs(static_cast<double>(scaled));
    if (!(a > 0.0 && a < 1.0))
        return decimals;
    // The decimal exponent as printf rounds it, so that 9.9996e-6 counts as
    // 1.00e-5.
    char text[32];
    std::snprintf(text, sizeof text, "%.2e", a);
    const char* e = std::strchr(text, 'e');
    const int exponent = e ? std::atoi(e + 1) : 0;
    return std::max(decimals, static_cast<unsigned>(std::max(0, 2 - exponent)));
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
    // larger fall through to giga. An analyzer's levels reach -120 dBm and
    // below (1e-15 W and less), so the small prefixes go down to yocto
    // (-210 dBm, past any noise floor); anything smaller still reads in
    // yocto rather than as a bare zero. The float nearest a decade below
    // 1e-9 can lie up to 6e-8 under it: those bounds leave room for that.
    static const PrefixStep steps[] = {
        {9.999999e-22, "y", 1e24f, Precision::Single, 0},      {9.999999e-19, "z", 1e21f, Precision::Single, 0},
        {9.999999e-16, "a", 1e18f, Precision::Single, 0},      {9.999999e-13, "f", 1e15f, Precision::Single, 0},
        {9.999999e-10, "p", 1e12f, Precision::Single, 0},      {9.9999999e-07, "n", 1e9f, Precision::Single, 0},
        {0.00099999999, "\u00B5", 1e6f, Precision::Single, 0}, {0.99999999, "m", 1000.0f, Precision::Single, 0},
        {999.99999, "", 1.0f, Precision::Single, 0},           {999999.99, "k", 0.001f, Precision::Double, 0},
        {999999990.0, "M", 1e-6f, Precision::Double, 0},
    };
    static const PrefixStep giga{0.0, "G", 1e-9f, Precision::Double, 0};

    if (value == 0.0f)
        return formatScaled(decimals, static_cast<double>(value), "");
    const double a = std::fabs(static_cast<double>(value));
    const PrefixStep* const end = steps + sizeof(steps) / sizeof(steps[0]);
    const PrefixStep* step = std::find_if(steps, end, [a](const PrefixStep& s) { return a < s.bound; });
    float scaled = applyScale(step == end ? giga : *step, value);
    if (step != end && showsFourDigits(scaled, decimals)) {
        ++step;
        scaled = applyScale(step == end ? giga : *step, value);
    }
    if (step == end)
        return formatScaled(decimals, static_cast<double>(scaled), giga.prefix);
    if (step == steps)
        decimals = decimalsBelowOne(scaled, decimals);
    return formatScaled(decimals, static_cast<double>(scaled), step->prefix);
}

std::string formatWithSIPrefixAuto(bool truncate, float value)
{
    // Lower bounds of |v| (inclusive, single-precision values), first match
    // wins. The small prefixes go down to yocto as in formatWithSIPrefix;
    // the last row also takes anything smaller, so that no level but zero
    // reads as zero. NaN takes scale 0 and no prefix.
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
        {1e-10f, "p", 1e12f, Precision::Single, 0},    {1e-11f, "p", 1e12f, Precision::Single, 1},
        {1e-12f, "p", 1e12f, Precision::Single, 2},    {1e-13f, "f", 1e15f, Precision::Single, 0},
        {1e-14f, "f", 1e15f, Precision::Single, 1},    {1e-15f, "f", 1e15f, Precision::Single, 2},
        {1e-16f, "a", 1e18f, Precision::Single, 0},    {1e-17f, "a", 1e18f, Precision::Single, 1},
        {1e-18f, "a", 1e18f, Precision::Single, 2},    {1e-19f, "z", 1e21f, Precision::Single, 0},
        {1e-20f, "z", 1e21f, Precision::Single, 1},    {1e-21f, "z", 1e21f, Precision::Single, 2},
        {1e-22f, "y", 1e24f, Precision::Single, 0},    {1e-23f, "y", 1e24f, Precision::Single, 1},
        {0.0f, "y", 1e24f, Precision::Single, 2},
    };
    static const PrefixStep notANumber{0.0, "", 0.0f, Precision::Single, 0};

    if (value == 0.0f)
        return "0 ";
    const float a = std::fabs(value);
    const PrefixStep* step = &notANumber;
    for (const PrefixStep& s : steps) {
        if (a >= s.bound) {
            step = &s;
            break;
        }
    }
    float scaled = applyScale(*step, value);
    unsigned decimals = step->decimals;
    if (truncate) {
        scaled = std::trunc(scaled);
    } else if (step != &notANumber && step != steps && showsFourDigits(scaled * std::pow(10.0f, decimals), 0)) {
        // "1000 n" and "10.00 n" are the rows above's "1.00 μ" and "10.0 n".
        --step;
        scaled = applyScale(*step, value);
        decimals = step->decimals;
    }
    if (step == steps + sizeof(steps) / sizeof(steps[0]) - 1)
        decimals = decimalsBelowOne(scaled, decimals);
    return formatScaled(decimals, static_cast<double>(scaled), step->prefix);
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
