#pragma once

#include <cstdint>

class AppState;

// The analytics counters in AppState::usageCounters, named by the record
// offset they are sent at: 16-bit counters at even offsets (284 for the
// minute count) and the hour bytes at 592-615. Each update is atomic, so
// the sender thread and the menus may count at the same time.
namespace usage {

inline constexpr int minuteCount = 284;
// Presses of the toolbar's and the menus' buttons.
inline constexpr int buttonPresses = 574;
// The power view's single-trace requests from the toolbar's Pause button.
inline constexpr int singleShots = 390;
inline constexpr int firstHourByte = 592;
// Presses of the spectrum menu's clear button.
inline constexpr int traceClears = 506;
// Grabs of the live power trace as the reference (the power menu's Grab).
inline constexpr int referenceGrabs = 298;
// The settings menu's screenshot button.
inline constexpr int screenshots = 372;
// Loads of a configuration slot from the settings menu.
inline constexpr int configurationLoads = 376;
// Saves of a configuration slot from the settings menu.
inline constexpr int configurationSaves = 378;
// The settings menu's data-log start button.
inline constexpr int dataLogStarts = 380;

// Adds one (wrapping) to the counter sent at recordOffset; offsets with no
// counter are ignored.
void increment(AppState& state, int recordOffset);
// The counter's value; 0 for offsets with no counter.
unsigned value(const AppState& state, int recordOffset);
// Zeroes every counter.
void clear(AppState& state);
// Writes every counter into its record offset (the minute count as 32 bits),
// little-endian.
void copyToRecord(const AppState& state, uint8_t* record);

} // namespace usage
