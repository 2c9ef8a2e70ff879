#pragma once

#include "records/SpectrumBand.h"

#include <optional>
#include <vector>

struct HardwareInfo;

// One row of the spectrum menu's band list: its title key, the band it
// stores and, for the sub-GHz rows, the region (the other rows keep the
// stored region).
struct BandChoice {
    const char* titleKey;
    SpectrumBand band;
    std::optional<SubGhzRegion> region;
};

// The bands the instrument supports, in the band picker's order: 2.4 GHz,
// 5 GHz, 6 GHz, the six 900 MHz regions, 315 MHz, 433 MHz.
std::vector<BandChoice> bandChoices(const HardwareInfo& hardware);

// The row of a stored band and region; the row count when no row matches.
int bandChoiceRow(const std::vector<BandChoice>& choices, SpectrumBand band, SubGhzRegion region);
