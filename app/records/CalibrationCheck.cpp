#include "records/CalibrationCheck.h"

#include <cmath>

bool calibrationUsable(float multiplier, float offset)
{
    if (!std::isfinite(multiplier) || multiplier == 0.0f || !std::isfinite(offset))
        return false;
    // In double, so that a huge multiplier cannot overflow into a level
    // that compares as in range.
    const double lowest = offset;
    const double highest = static_cast<double>(offset) + 255.0 * static_cast<double>(multiplier);
    const auto measurable = [](double level) { return level >= lowestMeasurableDbm && level <= highestMeasurableDbm; };
    return measurable(lowest) && measurable(highest);
}
