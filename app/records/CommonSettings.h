#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// How traces are drawn. The numbers are the stored ones.
enum class TraceStyle : uint8_t {
    lines = 0,
    dots = 1,
};

// The view on screen: the power meter or the spectrum analyser.
enum class DisplayMode : uint8_t {
    power = 0,
    spectrum = 1,
};

// The unit levels are shown in.
enum class PowerUnits : uint8_t {
    dBm = 0,
    watts = 1,
};

// Settings shared by every view. Stored whole as a 12-byte blob.
struct CommonSettings {
    float externalAttenuation = 0.0f;     // dB outside the instrument
    uint8_t internalAttenuationIndex = 0; // into HardwareInfo::attenuationSteps
    std::array<uint8_t, 2> reserved{};
    TraceStyle traceStyle = TraceStyle::lines;
    DisplayMode displayMode = DisplayMode::spectrum;
    PowerUnits units = PowerUnits::dBm;
    uint8_t axisLegends = 1;
    uint8_t reserved2 = 0;
};

static_assert(sizeof(CommonSettings) == 12);
static_assert(offsetof(CommonSettings, traceStyle) == 7);
static_assert(offsetof(CommonSettings, axisLegends) == 10);
static_assert(std::is_trivially_copyable_v<CommonSettings>);
