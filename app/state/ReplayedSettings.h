#pragma once

#include "records/CommonSettings.h"
#include "records/PowerSettings.h"
#include "records/SpectrumSettings.h"

#include <cstdint>

// The settings a capture's replay puts in force, from the settings row its
// events were recorded under: the attenuation, the display mode, the band
// and region, and the power view's scales and trigger. Whole records, of
// which only those fields count: the others stay the person's.
struct ReplayedSettings {
    CommonSettings common;
    SpectrumSettings spectrum;
    PowerSettings power;
};

// Copies the replayed fields of `from` over those of the three records,
// leaving every other field as it is.
void copyReplayedFields(const ReplayedSettings& from, CommonSettings& common, SpectrumSettings& spectrum,
                        PowerSettings& power);

// Checks a capture's settings with the rules of the settings file
// (SettingsChecks): a field outside them takes its default, with a warning
// naming the capture's settings row.
void checkReplayedSettings(int64_t rowId, ReplayedSettings& settings);
