#pragma once

#include <cstdint>

// Whether the power view takes traces: running, paused, or one trace at a
// time (armed, then captured). The numbers are the stored ones.
enum class RunState : int32_t {
    running = 0,
    paused = 1,
    singleArmed = 2,
    singleCaptured = 3,
};

// Paused, or the single trace taken: the stream is stopped.
constexpr bool isPausedOrCaptured(RunState s) { return s == RunState::paused || s == RunState::singleCaptured; }

// Running, or armed for a single trace: data is taken.
constexpr bool isRunningOrArmed(RunState s) { return s == RunState::running || s == RunState::singleArmed; }
