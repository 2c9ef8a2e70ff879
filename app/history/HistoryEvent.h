#pragma once

#include <cstdint>
#include <vector>

// What one row of EVENTS records. The values are stored in the file.
enum class HistoryEventType : uint8_t {
    AppStateChange = 0,  // data: the new APP_STATE id, big-endian int64
    TracesCleared = 1,   // no data
    SpectrumSweep = 2,   // one quantised byte per sweep point
    PowerTrace = 3,      // a flag byte, then one quantised byte per sample
    AccessPointList = 4, // header word 1, record count, 68-byte records
    Unknown = 255,       // any other stored type
};

// One event read back from a history file.
struct HistoryEvent {
    int64_t id = -1;
    int64_t timestamp = 0;
    HistoryEventType type = HistoryEventType::Unknown;
    int64_t appStateId = 0;
    std::vector<uint8_t> data; // filled only when the reader was asked for data
};
