#pragma once

#include <cstdint>

#include "records/SpectrumBand.h"

// The band of a stored sweep and of the spectrum_band column, as the file
// stores it: the band and, for sub-GHz, the region in one number.
namespace historyBandCode {
inline constexpr uint8_t band2p4GHz = 0;
inline constexpr uint8_t band5GHz = 1;
inline constexpr uint8_t subGhzFirst = 2; // + the sub-GHz region, 0..7
inline constexpr uint8_t subGhzLast = 9;
inline constexpr uint8_t band6GHz = 10;
} // namespace historyBandCode

// A region above 7 stores as region 0; a band outside the enumeration as
// 2.4 GHz.
constexpr uint8_t historyBandCodeOf(SpectrumBand band, SubGhzRegion region)
{
    switch (band) {
    case SpectrumBand::Ghz5:
        return historyBandCode::band5GHz;
    case SpectrumBand::Ghz6:
        return historyBandCode::band6GHz;
    case SpectrumBand::SubGhz: {
        const auto index = static_cast<uint8_t>(region);
        return index <= historyBandCode::subGhzLast - historyBandCode::subGhzFirst
                   ? static_cast<uint8_t>(historyBandCode::subGhzFirst + index)
                   : historyBandCode::subGhzFirst;
    }
    case SpectrumBand::Ghz2p4:
        break;
    }
    return historyBandCode::band2p4GHz;
}
