#pragma once

#include <cstdint>
#include <type_traits>

// The demo instrument and scenario. Stored whole as a 4-byte blob.
struct DemoSettings {
    uint8_t demoModel = 6;    // index into the demo packet folders
    uint8_t demoScenario = 1;
    uint8_t demoOption = 1;   // every load sets it to 1
    uint8_t demoActive = 0;   // every load sets it to 0
};

static_assert(sizeof(DemoSettings) == 4);
static_assert(std::is_trivially_copyable_v<DemoSettings>);
