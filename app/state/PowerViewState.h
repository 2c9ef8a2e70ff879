#pragma once

#include <array>
#include <atomic>
#include <cstdint>

// The levels under the two power cursors as the power view last drew them,
// for the read-outs.
struct PowerCursorResults {
    std::array<float, 2> level{};  // dBm
    std::array<float, 2> height{}; // points
    std::array<int32_t, 2> sample{};
    int32_t count = 0;
};

// A change of the power settings being dialled in while the instrument
// holds its trace: the view shows the held trace as the new settings would.
// The device thread clears active after every trace.
struct PowerSettingsPreview {
    std::atomic<bool> active{false};
    float startTriggerPosition = 0.0f;
    float newTriggerPosition = 0.0f;
    int32_t startAmplitudeScaleIndex = -1;
    int32_t newAmplitudeScaleIndex = -1;
    int32_t startTimeScaleIndex = -1;
    int32_t newTimeScaleIndex = -1;
};
