#pragma once

#include <cstdint>

// The system clock in microseconds since the Unix epoch.
int64_t systemClockMicroseconds();

// Milliseconds since the Unix epoch (the microsecond clock divided by 1000,
// truncated): the one time base of every timestamp the application keeps.
// It follows the system clock, so a clock change shifts later stamps: it
// stamps and shows times, and never measures an interval.
int64_t currentTimeMillis();

// Milliseconds on the monotonic clock (std::chrono::steady_clock), from an
// origin of its own: every interval, timeout, countdown and sleep, which a
// wall clock set back or forward must not stretch or cut.
int64_t monotonicMillis();
