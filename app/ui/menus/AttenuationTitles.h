#pragma once

#include <string>
#include <vector>

struct HardwareInfo;

// What the spectrum and power menus show and offer for the two attenuations,
// so that one setting reads the same in both. The internal steps are the
// instrument's own table (HardwareInfo::attenuationSteps), which is also what
// AppState::attenuationOffset adds; the external offset is edited as a sign,
// whole decibels and hundredths.

// The instrument's step at index, as "5 dBm" (two decimals when the step is
// not whole); "UNKNOWN" past the table.
std::string attenuationTitle(const HardwareInfo& hardware, int index);
// The valid entries of the instrument's table, at most its eight places.
int attenuationStepCount(const HardwareInfo& hardware);

// The external offset with two decimals and " dBm" ("-3.50 dBm").
std::string externalAttenuationTitle(float db);
// The picker rows (sign, whole, hundredths, unit) of an external offset:
// sign 0 below zero, else 1; rounded to the hundredth and held to 99.99.
std::vector<int> externalAttenuationRows(float db);
// The offset the rows stand for; a missing whole or hundredths row counts 0.
float externalAttenuationFromRows(const std::vector<int>& rows);
// The external picker's four columns, their row counts and titles: "-" / "+",
// "00" to "99" twice, "dBm".
inline constexpr int externalAttenuationColumns = 4;
int externalAttenuationRowCount(int column);
std::string externalAttenuationRowTitle(int column, int row);
