#pragma once

// The on-screen log's levels. Each is one bit: the log keeps a line whose
// level shares a bit with its mask, and colours it by level (errors red,
// warnings orange, the access-point parsers' records green, information
// white).
enum class ScreenLogLevel : int {
    error = 1,
    warning = 4,
    accessPointRecord = 8,
    information = 16,
};

// The level as a bit of the log's mask.
constexpr int screenLogBit(ScreenLogLevel level) { return static_cast<int>(level); }
