/*
 * Converts raw sample bytes to levels with a linear calibration, and fills the shared hardware
 * record for single-band instruments. The spectrum and power paths each have their own multiplier
 * and offset. fillSingleBandInfo() uses the same calibration for the record's ranges, so ranges
 * and converted samples agree.
 */
#include "protocols/SingleBandInfo.h"

#include "protocols/CalibrationRanges.h"
#include "protocols/PowerTrigger.h"

#include <algorithm>
#include <iterator>

// The calibration is copied into locals so that writes through the output
// pointer cannot force it to be reloaded for every sample.
void SingleBandCalibration::toLevels(const uint8_t* raw, unsigned count, float* levels) const
{
    const float m = spectrumMultiplier;
    const float b = spectrumOffset;
    const float floor = noiseFloor;
    // With multiplier 0.5, offset -130 and floor -100, raw 100 gives -80, while raw 40 gives -110
    // and is raised to -100.
    for (unsigned i = 0; i < count; ++i)
        levels[i] = std::max(floor, raw[i] * m + b);
}

void SingleBandCalibration::toPowerLevels(const uint8_t* raw, unsigned count, float* samples) const
{
    const float m = powerMultiplier;
    const float b = powerOffset;
    for (unsigned i = 0; i < count; ++i)
        samples[i] = raw[i] * m + b;
}

void fillSingleBandInfo(HardwareInfo& h, const SingleBandIdentity& id, const SingleBandCalibration& c)
{
    // Both flags are needed. The result decides the band's capability, range, calibration and
    // noise byte together, so the record never shows a range for a band it reports as absent.
    const bool has2p4 = id.spectrum && id.band2p4GHz;
    h.product = id.product;
    h.version = id.version;
    h.candidate = id.candidate;
    h.identityExtra = {0, id.triggerCount, id.megasamples};
    h.fpgaProtocol = id.fpgaProtocol;
    h.fpgaVersion = id.fpgaVersion;
    h.requiresAuthentication = 0;
    h.hasBattery = 0;
    // Bands these instruments lack are cleared explicitly, so a record that was filled before
    // keeps no old capability.
    h.supportsSubGhz = h.supports900MHz = h.supports433MHz = h.supports315MHz = 0;
    h.supports2p4GHz = has2p4;
    h.supports5GHz = h.supports6GHz = h.supportsSsid = h.ssid5GHz = h.supportsRssiZoom = 0;
    h.supportsPower = id.power;
    h.ssidWithoutScanPhases = 1;
    h.reservedCount = 0;
    h.heatMapRows[0] = 256;
    // Computed from the spectrum calibration even when the band is absent, unlike the range and
    // calibration below.
    h.heatMapRows[1] = heatMapRowsFor(c.spectrumMultiplier, c.spectrumOffset, c.noiseFloor);
    h.heatMapRows[2] = 256;
    h.powerTracePeriodSeconds = 0.1f;
    h.powerTimeScales.assign(std::begin(powerTimeBase), std::end(powerTimeBase));
    // Index 4 of the time scales copied above is 0.04 seconds per division, or 0.4 seconds for a
    // trace of ten divisions. Reordering powerTimeBase would change what both indices select.
    h.rollThresholdIndex = 4;
    h.rollBaseIndex = 4;
    h.powerAmplitudeScales = {c.powerAmplitudeScale};
    h.powerRange = id.power ? powerRangeFor(c.powerMultiplier, c.powerOffset) : absentRange;
    h.subGhzRange = absentRange;
    h.range2p4GHz = has2p4 ? spectrumRangeFor(c.spectrumMultiplier, c.spectrumOffset, c.noiseFloor) : absentRange;
    h.range5GHz = absentRange;
    h.powerCalibration = id.power ? Calibration{c.powerMultiplier, c.powerOffset} : Calibration{};
    h.calibration2p4GHz = has2p4 ? Calibration{c.spectrumMultiplier, c.spectrumOffset} : Calibration{};
    h.calibration5GHz = Calibration{};
    // The byte is reinterpreted as signed: 0xA0 becomes -96. Entry 0 is not touched here.
    h.noiseFloorRaw[1] = static_cast<int8_t>(has2p4 ? c.noiseByte : 0);
    h.noiseFloorRaw[2] = 0;
}
