#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The power read-out's rows: one per filled measurement slot, in slot
// order. A slot holds a measurement code 0 ... 22 or 255 (empty; any other
// value counts as empty too).
inline constexpr uint8_t emptyMeasurementSlot = 255;
inline constexpr size_t powerMeasurementCodes = 23;

// The localised name of each filled slot followed by ":".
std::vector<std::string> powerMeasurementNames(std::span<const uint8_t> slots);

// How the values read: levels get the attenuation offset (dB) and show in
// watts with an SI prefix when asked, else in dBm.
struct PowerReadoutUnits {
    float attenuationOffset = 0.0f;
    bool watts = false;
};

// The value text of each filled slot, from the measurement block (NaN
// where the trace gave no value): "--" or the low-frequency text for NaN,
// times, frequencies and duty cycles with an SI prefix, levels as set by
// units. Codes for which no value is ever measured read "--".
std::vector<std::string> powerMeasurementValues(std::span<const uint8_t> slots,
                                                const std::array<float, powerMeasurementCodes>& block,
                                                PowerReadoutUnits units);
