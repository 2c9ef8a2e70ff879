/*
 * Decodes packets and builds commands for a family that, besides spectrum and power, reports
 * access points. An accepted discover reply fills calib_ with the identity and with both the
 * spectrum and the power calibration, and the parsers, the settings builder and the description
 * work from it, so that reply has to come first. Packet lengths come from a table except for
 * access-point packets, whose length follows from their record count. Those packets yield new
 * AccessPoint objects that are handed to the caller's list, with a log line for each accepted
 * record.
 */
#include "protocols/AccessoryProtocolSondu2.h"

#include "protocols/CalibrationRanges.h"
#include "protocols/DeviceDescription.h"
#include "protocols/PowerTrigger.h"
#include "protocols/SsidRecords.h"
#include "protocols/WireFormat.h"
#include "radio/AccessPoint.h"
#include "state/AppState.h"

#include <algorithm>
#include <cstring>

namespace {

// The power offset of the reply is used 5 dB lower.
constexpr float powerOffsetCorrection = 5.0f;

// Where this family's power and spectrum packets keep their values.
using Sondu2Family = AccessoryProtocolSondu2;
// The value 4 and the packet lengths differ from the other family's, so the two families'
// descriptions cannot be exchanged even though both go through parseSingleBandPacket.
constexpr SingleBandPacket sondu2PowerPacket{
    codePower, Sondu2Family::powerPacketLength, 4, Sondu2Family::samplesPerPowerPacket, true, 0};
constexpr SingleBandPacket sondu2SpectrumPacket{
    codeSpectrum, Sondu2Family::spectrumPacketLength, 4, Sondu2Family::levelsPerSpectrumPacket, false, bandCode2p4GHz};

} // namespace

int AccessoryProtocolSondu2::getFrameLength(const uint8_t* data, unsigned available) const
{
    if (const int start = FrameLength::start(data, available, wire::sync); start != FrameLength::typeReadable)
        return start;
    // The 0 in the last place is never returned: that type is codeSsid, and its length is worked
    // out below.
    static constexpr int lengths[8] = {FrameLength::unusedType, powerPacketLength,    3, discoverLength,
                                       FrameLength::unusedType, spectrumPacketLength, 4, 0};
    const unsigned type = wire::packetType(data);
    int length = lengths[type];
    if (type == codeSsid) {
        // The record count has to be on hand before recordCount reads it, and start has vouched
        // for two bytes only.
        if (available < 3)
            return FrameLength::needMore;
        // A packet with two records is the header plus twice the record size; complete then waits
        // until all of it has arrived.
        length = static_cast<int>(ssid::headerSize + ssid::recordCount(data) * ssid::recordSize);
    }
    return FrameLength::complete(length, available);
}

// A reply that fails a check leaves calib_ as it was. The byte positions of the calibration are
// this family's own: the power pair stands at 36 and 40, the spectrum pair at 44 and 48.
int AccessoryProtocolSondu2::parseDiscoverReply(const uint8_t* data, unsigned length, HardwareInfo* info)
{
    if (const int status = checkDiscoverReply(data, length, discoverLength, familyCode); status != ParseStatus::ok)
        return status;

    CalibrationRecord& c = calib_;
    c.id = {familyCode, data[3],  data[4],      data[6],      data[7],
            data[14],   data[15], data[8] != 0, data[9] != 0, data[8] != 0};
    c.rfPaths = data[5];
    c.siliconId = hexDigits(data + 16, 17);
    c.ssidScan = true;
    SingleBandCalibration& l = c.levels;
    l.spectrumMultiplier = wire::readFloat(data + 44);
    l.spectrumOffset = wire::readFloat(data + 48);
    l.powerMultiplier = wire::readFloat(data + 36);
    // An offset of -60 in the reply is kept as -65. The correction is made once, here, so the
    // power parser, the trigger computation and the description all see the lowered value.
    l.powerOffset = wire::readFloat(data + 40) - powerOffsetCorrection;
    l.noiseByte = data[56];
    // Needs the multiplier and offset read just above: with 0.5 and -110, a noise byte of 20 gives
    // a floor of -100.
    l.noiseFloor = l.noiseByte * l.spectrumMultiplier + l.spectrumOffset;

    // Runs after calib_ is complete, because the hardware record is filled from it alone.
    if (info != nullptr)
        fillHardwareInfo(info);
    return ParseStatus::ok;
}

// Writes the fields for features this family lacks as well, so that values from an earlier fill of
// the same record do not linger.
void AccessoryProtocolSondu2::fillHardwareInfo(HardwareInfo* info) const
{
    HardwareInfo& h = *info;
    fillSingleBandInfo(h, calib_.id, calib_.levels);
    h.ssid2p4GHz = calib_.id.spectrum;
    h.supportsAttenuator = 0;
    h.siliconId = calib_.siliconId;
    h.attenuatorPresent = 1;
    // Clears the whole array, not just a count, so no step of another instrument stays readable.
    h.attenuationSteps.fill(0.0f);
    h.attenuationStepCount = 0;
    h.attenuationExtra = 0;
    h.modeFlags[0] = 1;
    h.modeFlags[1] = 0;
    h.modeFlags[2] = 1;
    h.modeFlags[3] = 1;
    h.keepPolling = 0;
    h.utilizationScale[0] = 256;
    h.utilizationScale[1] = 0;
    // One packet's samples make up the trace length, which buildSettingsCommand passes on to the
    // trigger computation.
    h.powerTracePoints = samplesPerPowerPacket;
    h.bandPoints[0] = 0;
    h.bandPoints[1] = 245;
    h.bandPoints[2] = 0;
    h.sweepPeriodSeconds[0] = 0.25f;
    h.sweepPeriodSeconds[1] = 0.2f;
    h.sweepPeriodSeconds[2] = 0.2f;
    h.ssidFirstDelaySeconds = 110.0f;
    h.ssidNextDelaySeconds = 20.0f;
}

// A call with a missing or short buffer, or without a state, returns before the sequence number
// moves on.
int AccessoryProtocolSondu2::buildSettingsCommand(uint8_t* buffer, unsigned size, AppState* state)
{
    if (buffer == nullptr || size < settingsCommandLength || state == nullptr)
        return buildFailed;
    const PowerSettings& power = state->powerSettings;
    const bool powerDisplay = state->commonSettings.displayMode == DisplayMode::power;

    uint8_t* b = buffer;
    // Has to come before the single bytes are set; whatever is not assigned afterwards is sent as
    // zero.
    std::memset(b, 0, settingsCommandLength);
    b[0] = wire::sync;
    b[1] = settingsCommandLength;
    b[2] = codeSettings;
    b[3] = 'S';
    b[4] = ++calib_.sequence;

    const bool rolling = state->isRollingPowerMode();
    // Bounds the index for the powerTimeBase lookup; the rolling branch does not use it.
    const int index = std::clamp<int32_t>(power.timeScaleIndex, 0, powerTimeBaseCount - 1);
    PowerTriggerFields trigger;
    if (rolling) {
        // Rolling sends the same time scale whatever the user's index is, taken from the hardware
        // record's rollBaseIndex.
        b[5] = static_cast<uint8_t>(17 - state->hardware.rollBaseIndex);
        if (powerDisplay) {
            b[9] = 2;
            // The offset is set to 1 by hand here, while level and holdoff keep the defaults of
            // PowerTriggerFields.
            trigger.offset = 1;
        }
    } else {
        // The device's scale runs opposite to the index: index 0 is sent as 17 and index 5 as 12.
        b[5] = static_cast<uint8_t>(17 - index);
        if (powerDisplay) {
            b[9] = static_cast<uint8_t>(power.triggerAuto);
            trigger = computePowerTriggerFields(power, {state->attenuationOffset(), calib_.levels.powerMultiplier,
                                                        calib_.levels.powerOffset, powerTimeBase[index],
                                                        state->hardware.powerTracePoints});
            b[8] = trigger.slope;
            b[10] = trigger.digitalType;
            b[11] = trigger.sources;
        }
    }
    // Shared by both modes, so it must follow the branches that fill trigger. In other displays
    // these bytes stay zero.
    if (powerDisplay) {
        wire::writeU16(b + 6, trigger.level);
        wire::writeU32(b + 12, trigger.holdoff);
        wire::writeU32(b + 16, trigger.offset);
    }
    return settingsCommandLength;
}

int AccessoryProtocolSondu2::parsePowerPacket(const uint8_t* data, unsigned length, float* values, unsigned capacity,
                                              unsigned* count, uint8_t* packetIndex, bool* triggered) const
{
    return parseSingleBandPacket(sondu2PowerPacket, calib_.levels, data, length, values, capacity, count, packetIndex,
                                 nullptr, triggered);
}

int AccessoryProtocolSondu2::buildPowerRequest(uint8_t* buffer, unsigned size) const
{
    return buildRequest(buffer, size, codePower);
}

// Passes a place for the band code but null for the trigger flag, the reverse of parsePowerPacket.
int AccessoryProtocolSondu2::parseSpectrumPacket(const uint8_t* data, unsigned length, float* values, unsigned capacity,
                                                 unsigned* count, int* bandCode, uint8_t* packetIndex) const
{
    return parseSingleBandPacket(sondu2SpectrumPacket, calib_.levels, data, length, values, capacity, count,
                                 packetIndex, bandCode, nullptr);
}

// The flags are set before the records are looked at, so a caller may pass a null list to learn
// just those. Records are appended, and what the list already held is kept.
int AccessoryProtocolSondu2::parseSsidRecords(const uint8_t* data, unsigned length, bool* startFlag, bool* scanComplete,
                                              AccessPointList* records) const
{
    const int status = ssid::checkPacket(data, length);
    if (status != ParseStatus::ok)
        return status;
    if (startFlag != nullptr)
        *startFlag = data[3] == 1;
    // Each packet that passes the check ends a scan, whatever records it holds.
    if (scanComplete != nullptr)
        *scanComplete = true;
    writeScreenLog("--------------");
    if (records == nullptr)
        return ParseStatus::ok;

    // Indexed by byte 45 of a record: 1 gives B, 2 gives G and 4 gives N. The values 0 and 3 give
    // no protocol bit, and neither does a value past the table, such as 9.
    static constexpr uint8_t protocolBits[] = {0, AccessPoint::ProtocolB, AccessPoint::ProtocolG, 0,
                                               AccessPoint::ProtocolN};
    for (unsigned i = 0; i < ssid::recordCount(data); ++i) {
        const uint8_t* r = ssid::record(data, i);
        // A record with a bad checksum is reported and left out, and the rest of the packet is
        // still read. The index counts on, so the numbers in the log match the places in the
        // packet and may have gaps.
        if (!ssid::checksumValid(r)) {
            ssid::reportChecksumFailure(i);
            continue;
        }
        std::unique_ptr<AccessPoint> ap = ssid::commonFields(r);
        ap->protocols = r[45] < std::size(protocolBits) ? protocolBits[r[45]] : 0;
        // Logged before the move below, after which ap is null.
        writeScreenLog(ssid::logLine(i, *ap));
        records->push_back(std::move(ap));
    }
    return ParseStatus::ok;
}

// The power flag from the discover reply picks the product name; the other lines print calib_ as
// it stands, so they show its initial values until a reply was accepted.
std::string AccessoryProtocolSondu2::describeDevice() const
{
    const SingleBandIdentity& id = calib_.id;
    const SingleBandCalibration& l = calib_.levels;
    DeviceDescription d;
    d.line(id.power ? "Product Name: Sondu-Aria Duet" : "Product Name: Sondu-Aria")
        .line("Product Id: ", id.product)
        .line("Version No: ", id.version)
        .line("Candidate: ", id.candidate)
        .line("NumRF: ", calib_.rfPaths)
        .line("Num of Trigger: ", id.triggerCount)
        .line("msps: ", id.megasamples)
        .enabled("spectrum: ", id.spectrum)
        .enabled("power: ", id.power)
        .line("FPGA Protocol: ", id.fpgaProtocol)
        .line("FPGA Protocol: ", id.fpgaVersion)
        .line("Silicon ID: ", calib_.siliconId)
        .pair("Spectrum (M,b): ", l.spectrumMultiplier, l.spectrumOffset)
        .noise("RSSI Noise: ", l.noiseFloor, l.noiseByte)
        .pair("Power (M,b): ", l.powerMultiplier, l.powerOffset);
    return d.text();
}
