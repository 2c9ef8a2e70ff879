#pragma once

// The times the replay tests work in, as epoch milliseconds.

#include <cstdint>

namespace kite::test {

inline constexpr int64_t minute = 60'000;
inline constexpr int64_t hour = 60 * minute;
// An epoch time of today's order, where a float holds only ~2-minute steps.
inline constexpr int64_t now = 1'780'000'000'000;

} // namespace kite::test
