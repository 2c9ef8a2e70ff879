#pragma once

#include "records/SpectrumBand.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

class AppState;

// The texts of the CSV data log: every line ends with one line feed, cells
// are separated by commas, nothing is quoted and the decimal point is ".".

// The measurement mode a header block describes: 1 power, 2 spectrum
// 2.4 GHz, 3 spectrum 5 GHz, 4 + region for sub-GHz regions 0-7, 12 for
// 6 GHz, 0 for anything else.
int dataBlockKind(bool power, SpectrumBand band, SubGhzRegion region);
// The kind of the active settings of the state.
int dataBlockKind(const AppState& state);

// "Tobrelin_20240105_142501.csv" for the local time of now; an attempt
// above 1 adds "_<attempt>" before the extension.
std::string dataLogFileName(std::time_t now, int attempt);

// The info line of the active settings, with its line feed: the spectrum
// mode line, or the power view's time and amplitude per division.
std::string buildDataLogInfoLine(const AppState& state);

// "Spectrum" or "Power", then the info line when asked for, then for a
// spectrum packet the frequency row of its band (which depends on the
// instrument family for 2.4 GHz).
std::string buildDataLogHeader(const AppState& state, bool withInfoLine, bool spectrum, SpectrumBand band,
                               SubGhzRegion region);

// The frequency row of a spectrum band, with its line feed; empty when the
// band has none.
std::string dataLogFrequencyRow(uint8_t familyCode, SpectrumBand band, SubGhzRegion region);

// The first cell of a row: the local wall-clock time of now with the
// milliseconds written as 000 ("2024-01-05 14:25:01.000,").
std::string formatAbsoluteDataLogTimestamp(std::time_t now);
// Later rows: seconds since the log start with three decimals ("1.210,").
// Kept in double so that the milliseconds stay exact for days.
std::string formatRelativeDataLogTimestamp(int64_t elapsedMs);
// The cell of a row logged now: absolute, or relative to logStartMs (on the
// monotonic clock, monotonicMillis) plus offsetMs; a log start of 0 is first
// set to now.
std::string formatDataLogTimestamp(bool absolute, int64_t offsetMs, std::atomic<int64_t>& logStartMs);

// The value cells of a row with its line feed: each value with the given
// decimals, comma-separated; null or no values give the line feed alone.
std::string formatDataLogValues(const float* values, size_t count, unsigned decimals);
