#pragma once

#include <array>
#include <cstdint>

// The display-window lengths the application offers, in seconds, with the
// number of time divisions each is drawn with.
struct DisplayTimeSpan {
    int64_t seconds;
    int32_t divisions;
};
inline constexpr std::array<DisplayTimeSpan, 11> displayTimeSpans{{
    {60, 6},
    {120, 4},
    {180, 6},
    {300, 5},
    {600, 5},
    {900, 5},
    {1800, 6},
    {2700, 6},
    {3600, 6},
    {7200, 8},
    {10800, 6},
}};

// The entry of the largest length not above seconds; the first below it,
// the last above it.
const DisplayTimeSpan& displayTimeSpanFor(int64_t seconds);

// The next shorter and longer length than seconds, held at the ends.
int64_t shorterDisplaySpan(int64_t seconds);
int64_t longerDisplaySpan(int64_t seconds);
