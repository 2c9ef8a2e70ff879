/*
 * Compares sizes within a tolerance per side; a NaN difference counts as unequal.
 */
#include "base/Size.h"

#include <cmath>

#include "base/MathCommon.h"

namespace kite {

bool Size::equals(const Size& other) const
{
    return std::fabs(width - other.width) < math::kEqualityEpsilon &&
           std::fabs(height - other.height) < math::kEqualityEpsilon;
}

} // namespace kite
