#pragma once

#include <cstdint>

struct HardwareInfo;
struct CommonSettings;
struct SpectrumSettings;
struct PowerSettings;

// The live records a history connection writes its HARDWARE_INFO and
// APP_STATE rows from and quantises levels with. They are read without a lock
// as the writer finds them; the application's records live in AppState.
struct HistorySources {
    const HardwareInfo* hardware = nullptr;
    const CommonSettings* common = nullptr;
    const SpectrumSettings* spectrum = nullptr;
    const PowerSettings* power = nullptr;
    // The clock events are stamped with; null: recordingTimeMillis.
    int64_t (*clock)() = nullptr;

    bool complete() const { return hardware && common && spectrum && power; }
};

// The records of the application state (AppState::getInstance).
HistorySources historySourcesOfAppState();
