#pragma once

#include <array>
#include <cstddef>
#include <span>

// Slots of the power measurement block (AppState::powerMeasurements).
// Slots not listed are not written by computePowerMeasurements.
enum PowerMeasurementSlot : size_t {
    measureFirstCrossingTime = 0, // seconds
    measureFrequency = 1,         // 1 / first crossing time, hertz
    measureRiseTime = 3,          // first 10 % to 90 % rise, seconds
    measureFallTime = 4,          // first 90 % to 10 % fall, seconds
    measurePositiveDuty = 5,      // percent
    measureNegativeDuty = 6,      // percent
    measurePositiveWidth = 7,     // seconds
    measureNegativeWidth = 8,     // seconds
    measurePeakToPeak = 13,
    measureMaximum = 17,
    measureMinimum = 18,
    measureMean = 19,
    measureCycleMean = 20,
    measureRms = 21,
    measureCycleRms = 22,
};

inline constexpr size_t powerMeasurementSlotCount = 23;
using PowerMeasurementBlock = std::array<float, powerMeasurementSlotCount>;

// Time-domain measurements of a power trace sampled every dt seconds:
// levels, mean and RMS over all samples and per cycle, duty cycle and pulse
// widths of the first period, the first rise and fall times. A slot that
// cannot be measured becomes NaN. Nothing is written when target is null,
// dt is not above 0 or there are no samples. Allocates nothing.
void computePowerMeasurements(PowerMeasurementBlock* target, std::span<const float> samples, float dt);
