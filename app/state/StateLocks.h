#pragma once

#include "state/AppState.h"

// Holds a chosen set of the application state's locks for a scope: takes
// them with lockMutexPolling in the order trace, access point, power and
// releases them in reverse, so that no caller can get the order wrong.
// Taken to change what the views draw from (new sweeps, power traces,
// networks, a reset), the release marks the next frame to be drawn: the
// views draw from the state as it is. Taken only to read, or to change
// what no view shows, it marks nothing.
class StateLocks {
public:
    enum : unsigned { trace = 1, accessPoint = 2, power = 4, all = trace | accessPoint | power };
    // Whether what the views draw from changes while the locks are held.
    enum class Views { changed, unchanged };

    StateLocks(AppState& state, unsigned which, Views views = Views::changed);
    ~StateLocks();
    StateLocks(const StateLocks&) = delete;
    StateLocks& operator=(const StateLocks&) = delete;

private:
    AppState& state_;
    unsigned which_;
    Views views_;
};
