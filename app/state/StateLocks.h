#pragma once

#include "state/AppState.h"

// Holds a chosen set of the application state's locks for a scope: takes
// them with lockMutexPolling in the order trace, access point, power and
// releases them in reverse, so that no caller can get the order wrong.
class StateLocks {
public:
    enum : unsigned { trace = 1, accessPoint = 2, power = 4, all = trace | accessPoint | power };

    StateLocks(AppState& state, unsigned which);
    ~StateLocks();
    StateLocks(const StateLocks&) = delete;
    StateLocks& operator=(const StateLocks&) = delete;

private:
    AppState& state_;
    unsigned which_;
};
