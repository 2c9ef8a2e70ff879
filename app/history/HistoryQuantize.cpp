#include "history/HistoryQuantize.h"

#include <cmath>

uint8_t quantiseHistoryLevel(float level, float multiplier, float offset)
{
    // 0.49999997 rather than 0.5, so that a value just below one half does
    // not round up through the addition itself.
    float steps = (level - offset) / multiplier;
    steps += std::copysign(0.49999997f, steps);
    if (!(steps >= 1.0f)) {
        return 0;
    }
    if (steps >= 255.0f) {
        return 255;
    }
    return static_cast<uint8_t>(steps);
}
