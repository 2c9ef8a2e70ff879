#pragma once

#include <cstddef>
#include <cstdint>

// The band the spectrum view shows, as the settings store it.
enum class SpectrumBand : int32_t {
    Ghz2p4 = 0,
    Ghz5 = 1,
    SubGhz = 2, // the region chosen by SubGhzRegion
    Ghz6 = 3,
};

// The sub-GHz region, when SpectrumBand::SubGhz is selected.
enum class SubGhzRegion : uint8_t {
    Usa = 0,        // 902-928 MHz
    China = 1,      // 755-787 MHz
    Europe = 2,     // 862-869 MHz
    Japan = 3,      // 916-928 MHz
    Korea = 4,      // 917-924 MHz
    Singapore = 5,  // 866-928 MHz
    Band315MHz = 6, // 299-345 MHz
    Band433MHz = 7, // 387-464 MHz
};

// Position of a band in every four-band group of the application: the band
// buffers of AppState and the per-band fields of HardwareInfo.
enum class BandSlot : int32_t {
    SubGhz = 0,
    Ghz2p4 = 1,
    Ghz5 = 2,
    Ghz6 = 3,
};

inline constexpr size_t bandSlotCount = 4;

constexpr size_t slotIndex(BandSlot slot) { return static_cast<size_t>(slot); }

// The buffer a selected band uses; values outside the enumeration (a
// corrupt setting) fall back to the 2.4 GHz buffer.
constexpr BandSlot bandSlotOf(SpectrumBand band)
{
    switch (band) {
    case SpectrumBand::Ghz5:
        return BandSlot::Ghz5;
    case SpectrumBand::SubGhz:
        return BandSlot::SubGhz;
    case SpectrumBand::Ghz6:
        return BandSlot::Ghz6;
    case SpectrumBand::Ghz2p4:
        break;
    }
    return BandSlot::Ghz2p4;
}
