#pragma once

#include "radio/AccessPoint.h"
#include "records/SpectrumBand.h"

// Whether an access point's band is the selected spectrum band; the
// sub-GHz band carries no Wi-Fi networks.
inline bool accessPointInBand(const AccessPoint& ap, SpectrumBand band)
{
    switch (band) {
    case SpectrumBand::Ghz2p4:
        return ap.band == AccessPoint::Band24Ghz;
    case SpectrumBand::Ghz5:
        return ap.band == AccessPoint::Band5Ghz;
    case SpectrumBand::Ghz6:
        return ap.band == AccessPoint::Band6Ghz;
    case SpectrumBand::SubGhz:
        break;
    }
    return false;
}
