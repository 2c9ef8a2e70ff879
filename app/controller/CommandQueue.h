#pragma once

#include <cstdint>
#include <functional>

struct DeviceControllerState;

// Command tags of the link's write queue.
enum CommandTag : int {
    tagDiscoverOrStreamControl = 1,
    tagSettings = 2, // also the authentication answer and the battery request
    tagRequest = 3,  // spectrum, power and SSID-scan requests
    tagSecondSsidRequest = 5,
};

// Builds a command of size bytes into a malloc'ed buffer and hands it with
// its ownership to the write queue of the record's link; a failed build
// (below 1), a size of 0 or a missing link frees it. True when queued. The
// state machine (connection thread) and the family-10 commands (main
// thread) call it; the link is read once, atomically, and its queue takes
// writes from any thread.
bool queueCommand(DeviceControllerState& controller, int size, const std::function<int(uint8_t*, unsigned)>& build,
                  int tag);
