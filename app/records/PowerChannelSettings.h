#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// Display settings of one power channel (live or reference). Stored whole
// as a 12-byte blob.
struct PowerChannelSettings {
    uint8_t visible = 1;
    std::array<uint8_t, 3> reserved{};
    float offset = 0.0f; // dB added to every level when drawn and read out
    std::array<uint8_t, 3> color{0, 255, 0};
    uint8_t reserved2 = 0;

    static PowerChannelSettings liveDefaults() { return {}; }
    static PowerChannelSettings referenceDefaults()
    {
        PowerChannelSettings s;
        s.visible = 0;
        s.color = {255, 255, 255};
        return s;
    }
};

static_assert(sizeof(PowerChannelSettings) == 12);
static_assert(offsetof(PowerChannelSettings, offset) == 4);
static_assert(offsetof(PowerChannelSettings, color) == 8);
static_assert(std::is_trivially_copyable_v<PowerChannelSettings>);
