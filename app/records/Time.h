#pragma once

#include <cstdint>

// The system clock in microseconds since the Unix epoch.
int64_t systemClockMicroseconds();

// Milliseconds since the Unix epoch (the microsecond clock divided by 1000,
// truncated): the one time base of every timestamp the application keeps.
// It follows the system clock, so a clock change shifts later stamps.
int64_t currentTimeMillis();
