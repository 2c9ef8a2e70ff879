#pragma once

#include <cstdint>

struct PowerSettings;

// The trigger fields of a settings command in triggered (not rolling) power
// mode, shared by the families that trigger in the instrument.
struct PowerTriggerFields {
    uint16_t level = 0;      // analog trigger level as a raw sample byte
    uint8_t slope = 0;       // analog slope, or 3 / 0 for the digital trigger
    uint8_t digitalType = 0; // digital trigger type + 1, 0 with the power trigger
    uint8_t sources = 0;     // digital sources: first in bits 3-0, second in 7-4
    uint32_t holdoff = 1;    // hold-off count in samples
    uint32_t offset = 0;     // trigger offset in samples
};

// Calibration and timing the trigger fields are computed from.
struct PowerTriggerInputs {
    float attenuationOffset = 0.0f; // dB
    float powerMultiplier = 1.0f;
    float powerOffset = 0.0f;        // dBm
    float secondsPerDivision = 0.0f; // of the selected time scale
    int32_t tracePoints = 0;         // samples per trace (ten divisions)
};

PowerTriggerFields computePowerTriggerFields(const PowerSettings& settings, const PowerTriggerInputs& inputs);

// Seconds per division of the time scales of the families that trigger in
// the instrument, indexed by the power settings' time-scale index.
inline constexpr float powerTimeBase[] = {1.0f,    0.4f,     0.2f,     0.1f,     0.04f,     0.02f,
                                          0.01f,   0.004f,   0.002f,   0.001f,   0.0004f,   0.0002f,
                                          0.0001f, 0.00004f, 0.00002f, 0.00001f, 0.000004f, 0.000002f};
inline constexpr int powerTimeBaseCount = 18;
