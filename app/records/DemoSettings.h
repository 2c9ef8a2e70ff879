#pragma once

#include "records/SpectrumBand.h"

#include <cstdint>
#include <type_traits>

// The demo instrument and scenario. Stored whole as a 4-byte blob.
struct DemoSettings {
    uint8_t demoModel = 6; // index into the demo packet folders
    uint8_t demoScenario = 1;
    uint8_t demoOption = 1; // every load sets it to 1
    uint8_t demoActive = 0; // every load sets it to 0
};

static_assert(sizeof(DemoSettings) == 4);
static_assert(std::is_trivially_copyable_v<DemoSettings>);

// The sub-GHz region a demo recording was made in, from its scenario (the
// signal type): on an instrument with the 900 MHz bands scenarios 5 to 9
// are China, Europe, Japan, Korea and Singapore and any other the USA; on
// one without, scenario 10 is 315 MHz and any other 433 MHz. The demo
// replay and the demo menu both set the region through it.
constexpr SubGhzRegion demoSubGhzRegion(int scenario, bool supports900MHz)
{
    if (supports900MHz)
        return scenario >= 5 && scenario <= 9 ? static_cast<SubGhzRegion>(scenario - 4) : SubGhzRegion::Usa;
    return scenario == 10 ? SubGhzRegion::Band315MHz : SubGhzRegion::Band433MHz;
}
