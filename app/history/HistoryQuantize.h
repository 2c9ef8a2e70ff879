#pragma once

#include <cstdint>

// Levels are stored one byte each: q = (level - offset) / multiplier, rounded
// half away from zero and clamped to 0..255. A NaN (an absent calibration or
// level) stores 0.
uint8_t quantiseHistoryLevel(float level, float multiplier, float offset);

// The level a stored byte stands for.
inline float dequantiseHistoryLevel(uint8_t quantised, float multiplier, float offset)
{
    return static_cast<float>(quantised) * multiplier + offset;
}
