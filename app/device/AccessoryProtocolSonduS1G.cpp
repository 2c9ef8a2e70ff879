/*
 * Turns the byte frames of one accessory family into calibrated sweeps and device facts, and
 * builds the settings command sent back. An accepted discover reply fills calib_, and the sweep
 * parser, the hardware description and the text summary all read from it. The reply therefore has
 * to be parsed before the first sweep, or levels are scaled with whatever calib_ held before. The
 * settings builder keeps its running sequence number in the same record.
 */
#include "device/AccessoryProtocolSonduS1G.h"

#include "core/AppState.h"
#include "device/CalibrationRanges.h"
#include "device/DeviceDescription.h"
#include "device/WireFormat.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

constexpr unsigned levelsOffset = 4;

// Region codes by SubGhzRegion: the 315 and 433 MHz bands reuse the codes of
// the first two regions on the other model's range.
constexpr uint8_t regionCodes[] = {0, 1, 2, 3, 4, 5, 0, 1};

} // namespace

// A region past the end of the table gets code 0 instead of a read beyond the array; region 7, the
// last entry, gives 1.
uint8_t AccessoryProtocolSonduS1G::regionCode(uint8_t subGhzRegion)
{
    return subGhzRegion < std::size(regionCodes) ? regionCodes[subGhzRegion] : 0;
}

// The result is either the length of a whole frame or one of the FrameLength codes, so a caller
// must tell the codes apart before consuming bytes.
int AccessoryProtocolSonduS1G::getFrameLength(const uint8_t* data, unsigned available) const
{
    if (data == nullptr || available < 2)
        return FrameLength::needMore;
    if (data[0] != wire::sync)
        return FrameLength::noSync;
    int length;
    switch (wire::packetType(data)) {
    case codeSettings: length = 3; break;
    case codeDiscover: length = discoverLength; break;
    case codeStreamControl: length = 4; break;
    case codeSpectrum:
        // A spectrum frame also has a short form, taken only when exactly four bytes are waiting
        // and one of the low three bits of the second byte is set: 0x01 returns 4, while 0x08 goes
        // on to wait for the full packet.
        if (available == 4 && (data[1] & 0x07) != 0)
            return 4;
        length = spectrumPacketLength;
        break;
    default: return FrameLength::unusedType;
    }
    return available < static_cast<unsigned>(length) ? FrameLength::needMore : length;
}

int AccessoryProtocolSonduS1G::parseDiscoverReply(const uint8_t* data, unsigned length, HardwareInfo* info)
{
    // Checked before anything is stored, so a rejected reply leaves the previous calibration in
    // force.
    if (const int status = checkDiscoverReply(data, length, discoverLength, familyCode); status != ParseStatus::ok)
        return status;
    CalibrationRecord& c = calib_;
    c.product = familyCode;
    c.version = data[3];
    c.candidate = data[4];
    c.siliconId = hexDigits(data + 12, 12);
    c.ssidScan = false;
    // The letter 'S' marks a band as present; any other byte counts as absent, and either band
    // alone is enough for spectrum support.
    c.range779to928 = data[8] == 'S';
    c.range300to460 = data[9] == 'S';
    c.spectrum = c.range779to928 || c.range300to460;
    c.multiplier = wire::readFloat(data + 24);
    c.offset = wire::readFloat(data + 28);
    c.rawNoise = data[36];
    // The raw noise byte goes through the same line as the sweep levels, so both are comparable:
    // multiplier 0.5, offset -120 and raw 40 give a floor of -100.
    c.noiseFloor = c.offset + c.multiplier * data[36];
    // The description is optional; calib_ is already updated when info is null.
    if (info != nullptr)
        fillHardwareInfo(*info);
    return ParseStatus::ok;
}

// Reads calib_ alone, so it must run after the reply's fields are stored. Features this family
// lacks are written out as zero, absentRange or a default Calibration, so a reused HardwareInfo
// does not keep another device's values in them.
void AccessoryProtocolSonduS1G::fillHardwareInfo(HardwareInfo& h) const
{
    const CalibrationRecord& c = calib_;
    h.product = familyCode;
    h.version = c.version;
    h.candidate = c.candidate;
    h.identityExtra = {0, 0, 0};
    h.fpgaProtocol = h.fpgaVersion = 0;
    h.requiresAuthentication = 0;
    h.hasBattery = 0;
    h.supportsSubGhz = c.spectrum;
    h.supports900MHz = c.range779to928;
    // One band flag covers both, since 315 and 433 MHz lie within 300 to 460.
    h.supports433MHz = h.supports315MHz = c.range300to460;
    h.supports2p4GHz = h.supports5GHz = h.supports6GHz = 0;
    h.supportsSsid = h.ssid2p4GHz = h.ssid5GHz = 0;
    h.supportsPower = h.supportsAttenuator = h.supportsRssiZoom = h.ssidWithoutScanPhases = 0;
    h.siliconId = c.siliconId;
    h.attenuatorPresent = 1;
    h.attenuationSteps.fill(0.0f);
    h.attenuationStepCount = 0;
    h.attenuationExtra = 0;
    h.modeFlags[0] = 1;
    h.modeFlags[1] = 1;
    h.modeFlags[2] = 0;
    h.modeFlags[3] = 0;
    h.keepPolling = 0;
    h.reservedCount = 256;
    h.utilizationScale[0] = 0;
    h.utilizationScale[1] = 0;
    h.powerTracePoints = 0;
    h.bandPoints[0] = 256;
    h.bandPoints[1] = 0;
    h.bandPoints[2] = 0;
    h.heatMapRows[0] = heatMapRowsFor(c.multiplier, c.offset, c.noiseFloor);
    h.heatMapRows[1] = 256;
    h.heatMapRows[2] = 256;
    h.sweepPeriodSeconds[0] = 0.25f;
    h.sweepPeriodSeconds[1] = 0.25f;
    h.sweepPeriodSeconds[2] = 1.25f;
    h.powerTracePeriodSeconds = 0.1f;
    h.ssidFirstDelaySeconds = 0.0f;
    h.ssidNextDelaySeconds = 4.0f;
    h.powerTimeScales.clear();
    h.powerAmplitudeScales.clear();
    h.rollThresholdIndex = -1;
    h.rollBaseIndex = -1;
    h.powerRange = absentRange;
    // Without a reported band the range is absent and the calibration below stays at its default,
    // whatever multiplier and offset the reply carried.
    h.subGhzRange = c.spectrum ? spectrumRangeFor(c.multiplier, c.offset, c.noiseFloor) : absentRange;
    h.range2p4GHz = absentRange;
    h.range5GHz = absentRange;
    h.powerCalibration = Calibration{};
    h.calibration2p4GHz = Calibration{};
    h.calibration5GHz = Calibration{};
    h.subGhzCalibration = c.spectrum ? Calibration{c.multiplier, c.offset} : Calibration{};
    // Stored as a signed byte: a raw value of 200 becomes -56, so a reader has to convert it back
    // to unsigned before scaling.
    h.noiseFloorRaw[0] = static_cast<int8_t>(c.spectrum ? static_cast<int>(c.rawNoise) : 0);
    h.noiseFloorRaw[1] = 0;
    h.noiseFloorRaw[2] = 0;
}

int AccessoryProtocolSonduS1G::buildSettingsCommand(uint8_t* buffer, unsigned size, AppState* state)
{
    if (buffer == nullptr || size < settingsCommandLength || state == nullptr)
        return buildFailed;
    // Clears the whole command first, so bytes not set below go out as zero and not as leftovers
    // of the caller's buffer.
    std::memset(buffer, 0, settingsCommandLength);
    buffer[0] = wire::sync;
    // The length byte counts the entire command, the sync byte included.
    buffer[1] = settingsCommandLength;
    buffer[2] = codeSettings;
    buffer[3] = 'S';
    // Advanced only once the arguments are accepted, so a failed build uses up no number; the byte
    // sent wraps from 255 to 0.
    buffer[4] = ++calib_.sequence;
    buffer[5] = regionCode(static_cast<uint8_t>(state->spectrumSettings.subGhzRegion));
    return settingsCommandLength;
}

int AccessoryProtocolSonduS1G::parseSpectrumPacket(const uint8_t* data, unsigned length, float* values,
                                                   unsigned capacity, unsigned* count, int* bandCode,
                                                   uint8_t* packetIndex) const
{
    if (data == nullptr)
        return ParseStatus::nullArgument;
    if (length < 2)
        return ParseStatus::tooShort;
    if (data[0] != wire::sync)
        return ParseStatus::noSync;
    if (length < 3)
        return ParseStatus::tooShort;
    if (wire::packetType(data) != codeSpectrum)
        return ParseStatus::wrongType;
    // Zeroed as soon as the type is confirmed, so the short form and the later failures report no
    // levels; the earlier returns leave the caller's count untouched.
    if (count != nullptr)
        *count = 0;
    // The short form succeeds without levels and leaves values, packetIndex and bandCode
    // unwritten, so a caller must look at count and not only at the status.
    if (length == 4 && (data[1] & 0x07) == 1)
        return ParseStatus::ok;
    // Packet and capacity are both checked before the first write, so values receives a full sweep
    // or nothing.
    if (length < spectrumPacketLength || capacity < levelsPerSweep)
        return ParseStatus::tooShort;
    if (values == nullptr || count == nullptr)
        return ParseStatus::nullArgument;

    // Levels below the noise floor are raised to it: with multiplier 0.5, offset -120 and floor
    // -100, level 30 would be -105 and becomes -100, while level 100 gives -70.
    const float m = calib_.multiplier;
    const float b = calib_.offset;
    const float floor = calib_.noiseFloor;
    const uint8_t* levels = data + levelsOffset;
    for (unsigned i = 0; i < levelsPerSweep; ++i)
        values[i] = std::max(floor, levels[i] * m + b);
    *count = levelsPerSweep;
    // Just the low four bits, so the index runs from 0 to 15: 0x1A gives 10.
    if (packetIndex != nullptr)
        *packetIndex = data[1] & 0x0F;
    if (bandCode != nullptr)
        *bandCode = bandCodeSubGhz;
    return ParseStatus::ok;
}

// Fails for every input, in keeping with the SSID support that the hardware description reports as
// zero.
int AccessoryProtocolSonduS1G::buildSsidScanRequest(uint8_t*, unsigned, int, const std::vector<uint8_t>&) const
{
    return buildFailed;
}

// The upper band wins in both the name and the band line when both flags are set; with neither,
// the name line is left out and the band is empty.
std::string AccessoryProtocolSonduS1G::describeDevice() const
{
    const CalibrationRecord& c = calib_;
    DeviceDescription d;
    if (c.range779to928)
        d.line("Product Name: Sondu Marl");
    else if (c.range300to460)
        d.line("Product Name: Sondu Sedge");
    d.line("Product Id: ", c.product)
        .line("Version No: ", c.version)
        .line("Candidate: ", c.candidate)
        .line("Supported Band: ", c.range779to928 ? "779 - 928 MHz" : c.range300to460 ? "300 ~ 460 MHz" : "")
        .pair("Conversion MHz (M,b): ", c.multiplier, c.offset)
        .noise("Noise:", c.noiseFloor, static_cast<unsigned>(c.rawNoise));
    return d.text();
}
