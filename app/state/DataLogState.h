#pragma once

#include <cstdint>

// The CSV data log's steps: the menu asks for a start or a stop, the packet
// handling takes the request on the next packet. The numbers are the stored
// ones.
enum class DataLogState : int32_t {
    idle = 0,
    startRequested = 1,
    logging = 2,
    stopRequested = 3,
};

// Asked to start, or logging: what the menu shows as a running log.
constexpr bool isStartedOrLogging(DataLogState s)
{
    return s == DataLogState::startRequested || s == DataLogState::logging;
}
