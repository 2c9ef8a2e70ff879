/*
 * Turns the instrument's capability flags into the rows of a band list and finds the row of a
 * stored band in such a list. A constant table holds the sections in display order, and
 * bandChoices joins the rows of those whose flags are set. Row numbers therefore depend on the
 * hardware, and bandChoiceRow must be given the same list that is on display.
 */
#include "ui/menus/SpectrumBandList.h"

#include "records/HardwareInfo.h"

#include <algorithm>
#include <array>

namespace {

using Flag = uint8_t HardwareInfo::*;

// A section of the list, present when both of its flags are set.
struct Section {
    // Pointers to members, read from a HardwareInfo with ".*". A section with a single condition
    // names its flag twice.
    Flag first;
    Flag second;
    std::vector<BandChoice> rows;
};

const std::array<Section, 6>& sections()
{
    static const std::array<Section, 6> table{{
        {&HardwareInfo::supports2p4GHz,
         &HardwareInfo::supports2p4GHz,
         {{"SPECTRUM_MENU_BAND_2_4GHZ", SpectrumBand::Ghz2p4, std::nullopt}}},
        {&HardwareInfo::supports5GHz,
         &HardwareInfo::supports5GHz,
         {{"SPECTRUM_MENU_BAND_5GHZ", SpectrumBand::Ghz5, std::nullopt}}},
        {&HardwareInfo::supports6GHz,
         &HardwareInfo::supports6GHz,
         {{"SPECTRUM_MENU_BAND_6E", SpectrumBand::Ghz6, std::nullopt}}},
        {&HardwareInfo::supportsSubGhz,
         &HardwareInfo::supports900MHz,
         {{"SPECTRUM_MENU_BAND_900MHZ_US", SpectrumBand::SubGhz, SubGhzRegion::Usa},
          {"SPECTRUM_MENU_BAND_900MHZ_CHINA", SpectrumBand::SubGhz, SubGhzRegion::China},
          {"SPECTRUM_MENU_BAND_900MHZ_EUROPE", SpectrumBand::SubGhz, SubGhzRegion::Europe},
          {"SPECTRUM_MENU_BAND_900MHZ_JAPAN", SpectrumBand::SubGhz, SubGhzRegion::Japan},
          {"SPECTRUM_MENU_BAND_900MHZ_KOREA", SpectrumBand::SubGhz, SubGhzRegion::Korea},
          {"SPECTRUM_MENU_BAND_900MHZ_SINGAPORE", SpectrumBand::SubGhz, SubGhzRegion::Singapore}}},
        {&HardwareInfo::supportsSubGhz,
         &HardwareInfo::supports315MHz,
         {{"SPECTRUM_MENU_BAND_315MHZ", SpectrumBand::SubGhz, SubGhzRegion::Band315MHz}}},
        {&HardwareInfo::supportsSubGhz,
         &HardwareInfo::supports433MHz,
         {{"SPECTRUM_MENU_BAND_433MHZ", SpectrumBand::SubGhz, SubGhzRegion::Band433MHz}}},
    }};
    return table;
}

} // namespace

std::vector<BandChoice> bandChoices(const HardwareInfo& hardware)
{
    std::vector<BandChoice> choices;
    // With 2.4 GHz, sub-GHz and 433 MHz set, the list has two rows: 2.4 GHz is row 0 and 433 MHz
    // row 1.
    for (const Section& section : sections())
        if (hardware.*section.first && hardware.*section.second)
            choices.insert(choices.end(), section.rows.begin(), section.rows.end());
    return choices;
}

int bandChoiceRow(const std::vector<BandChoice>& choices, SpectrumBand band, SubGhzRegion region)
{
    const auto found = std::find_if(choices.begin(), choices.end(), [&](const BandChoice& choice) {
        // A row without a region matches on its band alone, whatever region is stored; a sub-GHz
        // row needs both to agree.
        return choice.band == band && (!choice.region || *choice.region == region);
    });
    // Without a match this is choices.size(), one past the last row, so check it before indexing.
    return static_cast<int>(found - choices.begin());
}
