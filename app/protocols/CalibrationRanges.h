#pragma once

#include "records/HardwareInfo.h"

#include <string>

// What the discover parsers derive from a band's or the power path's
// calibration (level = raw byte x multiplier + offset) for the hardware record.

// The levels raw bytes 0 and 255 map to, ordered; a range straddling 0 dBm
// ends at 0.
AmplitudeRange powerRangeFor(float multiplier, float offset);

// The levels of bytes 0 to 255, with the minimum raised to the noise floor.
AmplitudeRange spectrumRangeFor(float multiplier, float offset, float noiseFloor);

// Heat-map rows from the noise floor to the top of the byte range:
// 256 - (noiseFloor - offset) / multiplier, truncated toward zero.
int32_t heatMapRowsFor(float multiplier, float offset, float noiseFloor);

inline constexpr AmplitudeRange absentRange{std::numeric_limits<float>::quiet_NaN(),
                                            std::numeric_limits<float>::quiet_NaN()};

// Bytes as lowercase hexadecimal digits, two per byte, without separators.
std::string hexDigits(const uint8_t* bytes, unsigned count);
