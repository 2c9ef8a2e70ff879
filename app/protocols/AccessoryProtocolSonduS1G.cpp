/*
 * Handles analyzers that sweep a single range below 1 GHz, so one calibration and one sweep serve
 * every spectrum packet. The discover reply has to be parsed first: it tells which of the two
 * ranges the instrument covers and supplies the calibration that the hardware record, the level
 * conversion and the description all read from calib_. The region is chosen separately, by the
 * settings command, and does not affect how levels are decoded.
 */
#include "protocols/AccessoryProtocolSonduS1G.h"

#include "protocols/CalibrationRanges.h"
#include "protocols/DeviceDescription.h"
#include "protocols/SweepOnlyInfo.h"
#include "protocols/WireFormat.h"
#include "state/AppState.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// Region codes by SubGhzRegion: the 315 and 433 MHz bands reuse the codes of
// the first two regions on the other model's range.
constexpr uint8_t regionCodes[] = {0, 1, 2, 3, 4, 5, 0, 1};

} // namespace

// Values past the table yield 0, the code of the first region; within it, 6 maps to 0 and 7 to 1.
uint8_t AccessoryProtocolSonduS1G::regionCode(uint8_t subGhzRegion)
{
    return subGhzRegion < std::size(regionCodes) ? regionCodes[subGhzRegion] : 0;
}

int AccessoryProtocolSonduS1G::getFrameLength(const uint8_t* data, unsigned available) const
{
    if (const int start = FrameLength::start(data, available, wire::sync); start != FrameLength::typeReadable)
        return start;
    int length;
    switch (wire::packetType(data)) {
    case codeSettings:
        length = 3;
        break;
    case codeDiscover:
        length = discoverLength;
        break;
    case codeStreamControl:
        length = 4;
        break;
    case codeSpectrum:
        // Exactly four bytes with a nonzero value in the low three bits of byte 1 form the empty
        // packet. Without this test the framer would wait for all 260 bytes.
        if (available == 4 && (data[1] & 0x07) != 0)
            return 4;
        length = spectrumPacketLength;
        break;
    default:
        return FrameLength::unusedType;
    }
    return FrameLength::complete(length, available);
}

int AccessoryProtocolSonduS1G::parseDiscoverReply(const uint8_t* data, unsigned length, HardwareInfo* info)
{
    if (const int status = checkDiscoverReply(data, length, discoverLength, familyCode); status != ParseStatus::ok)
        return status;
    CalibrationRecord& c = calib_;
    c.product = familyCode;
    c.version = data[3];
    c.candidate = data[4];
    // Bytes 12 to 23 become 24 hexadecimal digits; the calibration follows directly at 24.
    c.siliconId = hexDigits(data + 12, 12);
    c.ssidScan = false;
    c.range779to928 = data[8] == 'S';
    c.range300to460 = data[9] == 'S';
    // An 'S' in either byte is enough; with neither, the instrument counts as having no spectrum
    // at all.
    c.spectrum = c.range779to928 || c.range300to460;
    c.calibration.read(data + 24, data[36]);
    if (info != nullptr)
        fillHardwareInfo(*info);
    return ParseStatus::ok;
}

void AccessoryProtocolSonduS1G::fillHardwareInfo(HardwareInfo& h) const
{
    const CalibrationRecord& c = calib_;
    // The common values go in first; what follows replaces those that differ for a sub-1 GHz
    // instrument.
    fillSweepOnlyInfo(h, familyCode, c.version, c.candidate, c.siliconId);
    h.supportsSubGhz = c.spectrum;
    h.supports900MHz = c.range779to928;
    // One hardware range covers both bands, so the two flags rise and fall together.
    h.supports433MHz = h.supports315MHz = c.range300to460;
    h.supports6GHz = 0;
    h.modeFlags[0] = 1;
    h.modeFlags[1] = 1;
    h.modeFlags[2] = 0;
    h.modeFlags[3] = 0;
    h.reservedCount = 256;
    h.utilizationScale[0] = 0;
    h.utilizationScale[1] = 0;
    h.bandPoints[0] = 256;
    h.bandPoints[1] = 0;
    h.bandPoints[2] = 0;
    const BandCalibration& b = c.calibration;
    h.heatMapRows[0] = heatMapRowsFor(b.multiplier, b.offset, b.noiseFloor);
    // Range, calibration and raw noise are filled in only when the reply named a range; the
    // heat-map rows above are computed either way.
    if (c.spectrum) {
        h.subGhzRange = spectrumRangeFor(b.multiplier, b.offset, b.noiseFloor);
        h.subGhzCalibration = {b.multiplier, b.offset};
        h.noiseFloorRaw[0] = static_cast<int8_t>(static_cast<int>(b.rawNoise));
    }
}

int AccessoryProtocolSonduS1G::buildSettingsCommand(uint8_t* buffer, unsigned size, AppState* state)
{
    if (buffer == nullptr || size < settingsCommandLength || state == nullptr)
        return buildFailed;
    std::memset(buffer, 0, settingsCommandLength);
    buffer[0] = wire::sync;
    buffer[1] = settingsCommandLength;
    buffer[2] = codeSettings;
    buffer[3] = 'S';
    // Wraps from 255 to 0. Bytes 6 to 71 stay zero from the memset.
    buffer[4] = ++calib_.sequence;
    buffer[5] = regionCode(static_cast<uint8_t>(state->spectrumSettings.subGhzRegion));
    return settingsCommandLength;
}

int AccessoryProtocolSonduS1G::parseSpectrumPacket(const uint8_t* data, unsigned length, float* values,
                                                   unsigned capacity, unsigned* count, int* bandCode,
                                                   uint8_t* packetIndex) const
{
    // The span passed below refers to this local, which is enough because parseBandSweep uses it
    // only during the call. The false argument fixes the selector at 0, so byte 2 is ignored.
    const BandSweep sweep{levelsPerSweep, bandCodeSubGhz, &calib_.calibration};
    return parseBandSweep(data, length, values, capacity, count, bandCode, packetIndex, {&sweep, 1}, false);
}

int AccessoryProtocolSonduS1G::buildSsidScanRequest(uint8_t*, unsigned, int, const std::vector<uint8_t>&) const
{
    // Fails without touching the buffer, in keeping with the request size of 0.
    return buildFailed;
}

std::string AccessoryProtocolSonduS1G::describeDevice() const
{
    const CalibrationRecord& c = calib_;
    DeviceDescription d;
    // The 779 to 928 MHz range wins if both are marked, here and in the band line below. With
    // neither, the product line is left out and the band is empty.
    if (c.range779to928)
        d.line("Product Name: Sondu Marl");
    else if (c.range300to460)
        d.line("Product Name: Sondu Sedge");
    d.line("Product Id: ", c.product)
        .line("Version No: ", c.version)
        .line("Candidate: ", c.candidate)
        .line("Supported Band: ", c.range779to928   ? "779 - 928 MHz"
                                  : c.range300to460 ? "300 ~ 460 MHz"
                                                    : "")
        .pair("Conversion MHz (M,b): ", c.calibration.multiplier, c.calibration.offset)
        .noise("Noise:", c.calibration.noiseFloor, static_cast<unsigned>(c.calibration.rawNoise));
    return d.text();
}
