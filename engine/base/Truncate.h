#pragma once

#include <cmath>
#include <limits>

namespace kite {

// Truncates toward zero like a cast, but saturates at the integer's range
// and maps NaN to 0, so out-of-range floats convert without undefined
// behaviour.
template <typename Int>
Int truncateSaturating(double d)
{
    if (std::isnan(d)) {
        return 0;
    }
    constexpr double low = static_cast<double>(std::numeric_limits<Int>::min());
    constexpr double high = static_cast<double>(std::numeric_limits<Int>::max()) + 1.0;
    if (d >= high) {
        return std::numeric_limits<Int>::max();
    }
    if (d <= low) {
        return std::numeric_limits<Int>::min();
    }
    return static_cast<Int>(d);
}

} // namespace kite
