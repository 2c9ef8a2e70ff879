/*
 * Reads a property-list value of any type as a bool, an integer or a double. Each method switches
 * on the stored type first, so a typed accessor runs only when the variant holds that type.
 */
#include "appkit/PropertyList.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace appkit {

namespace {

const char* skipBlanks(const char* text)
{
    while (*text != '\0' && std::isspace(static_cast<unsigned char>(*text))) {
        ++text;
    }
    return text;
}

bool stringBoolValue(const std::string& text)
{
    const char* p = skipBlanks(text.c_str());
    if (*p == '+' || *p == '-') {
        ++p;
    }
    // In "-05" the sign and the zero are passed over and the 5 gives true; "000" runs into the
    // terminator and gives false.
    while (*p == '0') {
        ++p;
    }
    return *p == 'Y' || *p == 'y' || *p == 'T' || *p == 't' || (*p >= '1' && *p <= '9');
}

int64_t truncated(double number)
{
    if (std::isnan(number)) {
        return 0;
    }
    // 2^63 is one past the largest int64_t, and casting it or more would be undefined, so both
    // ends clamp before the cast.
    if (number >= 9.2233720368547758e18) {
        return INT64_MAX;
    }
    if (number <= -9.2233720368547758e18) {
        return INT64_MIN;
    }
    return static_cast<int64_t>(number);
}

} // namespace

bool PlistValue::boolValue() const
{
    switch (type()) {
    case Type::Boolean:
        return boolean();
    case Type::Integer:
        return integer() != 0;
    case Type::Real:
        return real() != 0.0;
    case Type::String:
        return stringBoolValue(string());
    default:
        return false;
    }
}

int64_t PlistValue::integerValue() const
{
    switch (type()) {
    case Type::Boolean:
        return boolean() ? 1 : 0;
    case Type::Integer:
        return integer();
    case Type::Real:
        return truncated(real());
    case Type::String:
        // Parsing stops at the first non-digit: "12px" gives 12, "px" gives 0.
        return std::strtoll(string().c_str(), nullptr, 10);
    default:
        return 0;
    }
}

double PlistValue::doubleValue() const
{
    switch (type()) {
    case Type::Boolean:
        return boolean() ? 1.0 : 0.0;
    case Type::Integer:
        return static_cast<double>(integer());
    case Type::Real:
        return real();
    case Type::String:
        return std::strtod(string().c_str(), nullptr);
    default:
        return 0.0;
    }
}

} // namespace appkit
