#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// Whether the power trace runs without a trigger event (auto) or waits for
// one (normal). The numbers are the stored ones.
enum class TriggerMode : uint8_t {
    normal = 0,
    automatic = 1,
};

// What the power trigger listens to: the measured power (analog) or a
// digital input.
enum class TriggerSource : uint8_t {
    digital = 0,
    power = 1,
};

// The edge the analog trigger fires on.
enum class TriggerSlope : uint8_t {
    falling = 0,
    rising = 1,
};

// The power view's settings. Stored whole as a 44-byte blob.
struct PowerSettings {
    int32_t selectedChannel = 0; // 0 live, 1 reference
    float persistenceSeconds = 2.0f;
    int32_t timeScaleIndex = 15;     // into HardwareInfo::powerTimeScales
    int32_t amplitudeScaleIndex = 0; // into HardwareInfo::powerAmplitudeScales
    float triggerPosition = 0.0f;
    float triggerHoldoff = 0.0f;
    TriggerMode triggerAuto = TriggerMode::automatic;
    TriggerSource triggerPower = TriggerSource::power;
    std::array<uint8_t, 2> reserved{};
    float analogLevel = -30.56f; // dBm
    TriggerSlope analogSlope = TriggerSlope::rising;
    uint8_t digitalType = 0; // 0-3
    uint8_t digitalSource1 = 0;
    uint8_t digitalSource2 = 0;
    uint8_t digitalSlope1 = 1;
    uint8_t digitalSlope2 = 0;
    // Power measurement shown in each read-out slot; 0xFF none.
    std::array<uint8_t, 6> measurementSlots{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
};

static_assert(sizeof(PowerSettings) == 44);
static_assert(offsetof(PowerSettings, triggerAuto) == 24);
static_assert(offsetof(PowerSettings, analogLevel) == 28);
static_assert(offsetof(PowerSettings, measurementSlots) == 38);
static_assert(std::is_trivially_copyable_v<PowerSettings>);
