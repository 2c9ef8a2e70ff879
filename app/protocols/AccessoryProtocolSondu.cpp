/*
 * Decodes the packets of this family and builds its commands around one calibration record.
 * parseDiscoverReply fills that record, and the support flags, the power and spectrum parsers, the
 * settings builder and the device description all read it, so an accepted discover reply has to
 * come before their results mean anything. getFrameLength cuts the byte stream into packets for
 * the parsers, and reorderSamples brings the values of several packets into bin order afterwards.
 * The settings builder also writes to the record, as the command sequence number lives there.
 */
#include "protocols/AccessoryProtocolSondu.h"

#include "protocols/DeviceDescription.h"
#include "protocols/PowerTrigger.h"
#include "protocols/WireFormat.h"
#include "state/AppState.h"

#include <algorithm>
#include <cstring>

namespace {

// This family's spectrum calibration, fixed whatever the reply says
// (the multiplier is 45/124 in single precision).
constexpr float fixedSpectrumMultiplier = 0.36290324f;
constexpr float fixedSpectrumOffset = -100.0f;

// Where this family's power and spectrum packets keep their values.
using SonduFamily = AccessoryProtocolSondu;
// The last field is the band code: 0 here, since a power packet reports none and parsePowerPacket
// passes no place for it.
constexpr SingleBandPacket sonduPowerPacket{
    codePower, SonduFamily::powerPacketLength, 2, SonduFamily::samplesPerPowerPacket, true, 0};
constexpr SingleBandPacket sonduSpectrumPacket{
    codeSpectrum, SonduFamily::spectrumPacketLength, 2, SonduFamily::levelsPerSpectrumPacket, true, bandCode2p4GHz};

} // namespace

// The table is indexed by packet type. A type marked unusedType passes through complete unchanged,
// as it is negative; a power packet with 40 of its 62 bytes on hand gives needMore.
int AccessoryProtocolSondu::getFrameLength(const uint8_t* data, unsigned available) const
{
    if (const int start = FrameLength::start(data, available, wire::sync); start != FrameLength::typeReadable)
        return start;
    static constexpr int lengths[8] = {FrameLength::unusedType, powerPacketLength,       3,
                                       discoverLength,          FrameLength::unusedType, spectrumPacketLength,
                                       FrameLength::unusedType, FrameLength::unusedType};
    const int length = lengths[wire::packetType(data)];
    return FrameLength::complete(length, available);
}

int AccessoryProtocolSondu::spectrumPacketsPerSweep(int) const { return 2; }

// calib_ keeps its old content unless every check passes. The length check also covers each fixed
// position read below and in fillHardwareInfo, the last being byte 64 of 68.
int AccessoryProtocolSondu::parseDiscoverReply(const uint8_t* data, unsigned length, HardwareInfo* info)
{
    if (const int status = checkDiscoverReply(data, length, discoverLength, familyCode); status != ParseStatus::ok)
        return status;

    CalibrationRecord& c = calib_;
    c.id = {familyCode, data[3],  data[4],      data[6],      data[7],
            data[10],   data[11], data[8] != 0, data[9] != 0, data[8] != 0};
    // Emptied first, as a second discover reply would otherwise append eight more steps. The eight
    // floats fill bytes 12 to 43, right up to the power multiplier at 44.
    c.attenuation.clear();
    for (unsigned i = 0; i < 8; ++i)
        c.attenuation.push_back(wire::readFloat(data + 12 + 4 * i));
    SingleBandCalibration& l = c.levels;
    l.powerMultiplier = wire::readFloat(data + 44);
    l.powerOffset = wire::readFloat(data + 48);
    l.spectrumMultiplier = fixedSpectrumMultiplier;
    l.spectrumOffset = fixedSpectrumOffset;
    l.noiseByte = data[64];
    // Uses the fixed multiplier and offset, so they must be set first. A noise byte of 20 gives 20
    // * 0.3629 - 100, about -92.7.
    l.noiseFloor = l.noiseByte * l.spectrumMultiplier + l.spectrumOffset;

    // Comes last because fillHardwareInfo copies from calib_ and would otherwise publish the
    // values of the previous reply.
    if (info != nullptr)
        fillHardwareInfo(data, info);
    return ParseStatus::ok;
}

// Takes nearly everything from calib_ or from constants; the raw reply is needed just for the word
// at byte 60, which calib_ does not keep.
void AccessoryProtocolSondu::fillHardwareInfo(const uint8_t* data, HardwareInfo* info) const
{
    HardwareInfo& h = *info;
    fillSingleBandInfo(h, calib_.id, calib_.levels);
    h.supportsAttenuator = 1;
    h.ssid2p4GHz = 0;
    h.siliconId.assign(1, '0');
    h.attenuatorPresent = 0;
    // attenuationSteps must have room for the eight steps parseDiscoverReply collected, since
    // std::copy does not check the destination.
    std::copy(calib_.attenuation.begin(), calib_.attenuation.end(), h.attenuationSteps.begin());
    h.attenuationStepCount = static_cast<uint32_t>(calib_.attenuation.size());
    h.attenuationExtra = static_cast<int32_t>(wire::readU32(data + 60));
    h.modeFlags[0] = 6;
    h.modeFlags[1] = 0;
    h.modeFlags[2] = 2;
    h.modeFlags[3] = 0;
    h.keepPolling = 1;
    h.utilizationScale[0] = 100;
    h.utilizationScale[1] = 0;
    // Six packets of 40 samples make one trace. buildSettingsCommand hands this count on to the
    // trigger computation, so it has to agree with powerPacketsPerTrace.
    h.powerTracePoints = 240;
    h.bandPoints[0] = 0;
    h.bandPoints[1] = 96;
    h.bandPoints[2] = 0;
    h.sweepPeriodSeconds[0] = 0.25f;
    h.sweepPeriodSeconds[1] = 0.1f;
    h.sweepPeriodSeconds[2] = 0.1f;
    h.ssidFirstDelaySeconds = 0.0f;
    h.ssidNextDelaySeconds = 20.0f;
}

// Returns the command length, or buildFailed before anything is written or counted, so a refused
// call uses up no sequence number.
int AccessoryProtocolSondu::buildSettingsCommand(uint8_t* buffer, unsigned size, AppState* state)
{
    if (buffer == nullptr || size < settingsCommandLength || state == nullptr)
        return buildFailed;
    const CommonSettings& common = state->commonSettings;
    const PowerSettings& power = state->powerSettings;
    const bool powerDisplay = common.displayMode == DisplayMode::power;

    uint8_t* b = buffer;
    // Bytes not assigned below go out as zero; outside the power display these include the trigger
    // level, holdoff and offset.
    std::memset(b, 0, settingsCommandLength);
    b[0] = wire::sync;
    b[1] = settingsCommandLength;
    b[2] = codeSettings;
    b[3] = 'S';
    // Incremented before use, so the first command carries 1; after 255 the counter wraps to 0.
    b[22] = ++calib_.sequence;
    b[14] = 0xFF;
    b[23] = common.displayMode == DisplayMode::power ? 1 : 0;
    b[11] = common.internalAttenuationIndex < 7 ? common.internalAttenuationIndex : 0;

    const bool rolling = state->isRollingPowerMode();
    // Keeps the index valid for the powerTimeBase lookup below, whatever the stored setting holds.
    const int index = std::clamp<int32_t>(power.timeScaleIndex, 0, powerTimeBaseCount - 1);
    b[6] = static_cast<uint8_t>(index);

    // While rolling, nothing is computed into this, and the level, holdoff and offset written at
    // the end are the defaults of the type.
    PowerTriggerFields trigger;
    if (rolling) {
        // The time scale just below the roll threshold is sent as 5: with a threshold index of 9,
        // index 8 becomes 5 while the other indices go out as they are.
        if (index == state->hardware.rollThresholdIndex - 1)
            b[6] = 5;
        if (powerDisplay)
            b[10] = 2;
    } else if (powerDisplay) {
        b[10] = static_cast<uint8_t>(power.triggerAuto);
        // The trigger settings are converted with the attenuation offset and the power
        // calibration, so this result also depends on the last discover reply.
        trigger = computePowerTriggerFields(power, {state->attenuationOffset(), calib_.levels.powerMultiplier,
                                                    calib_.levels.powerOffset, powerTimeBase[index],
                                                    state->hardware.powerTracePoints});
        b[9] = trigger.slope;
        b[20] = trigger.digitalType;
        b[21] = trigger.sources;
    }
    if (powerDisplay) {
        wire::writeU16(b + 4, trigger.level);
        wire::writeU32(b + 24, trigger.holdoff);
        wire::writeU32(b + 28, trigger.offset);
    }
    return settingsCommandLength;
}

// Converts with calib_.levels; the null argument stands where the spectrum parser passes its band
// code.
int AccessoryProtocolSondu::parsePowerPacket(const uint8_t* data, unsigned length, float* values, unsigned capacity,
                                             unsigned* count, uint8_t* packetIndex, bool* triggered) const
{
    return parseSingleBandPacket(sonduPowerPacket, calib_.levels, data, length, values, capacity, count, packetIndex,
                                 nullptr, triggered);
}

// Writes three bytes, the size getPowerRequestSize announces.
int AccessoryProtocolSondu::buildPowerRequest(uint8_t* buffer, unsigned size) const
{
    return buildRequest(buffer, size, codePower);
}

int AccessoryProtocolSondu::parseSpectrumPacket(const uint8_t* data, unsigned length, float* values, unsigned capacity,
                                                unsigned* count, int* bandCode, uint8_t* packetIndex) const
{
    return parseSingleBandPacket(sonduSpectrumPacket, calib_.levels, data, length, values, capacity, count, packetIndex,
                                 bandCode, nullptr);
}

// With two packets, level k of packet 0 lands in bin 2k and level k of packet 1 in bin 2k + 1, so
// 50 levels each fill bins 0 to 99.
bool AccessoryProtocolSondu::reorderSamples(float* values, unsigned count, const uint8_t* packetOrder,
                                            unsigned packets) const
{
    return reorderInterleaved(values, count, packetOrder, packets);
}

std::string AccessoryProtocolSondu::describeDevice() const
{
    const SingleBandIdentity& id = calib_.id;
    const SingleBandCalibration& l = calib_.levels;
    DeviceDescription d;
    d.line("Product Name: Sondu")
        .line("Product Id: ", id.product)
        .line("Version No: ", id.version)
        .line("Candidate: ", id.candidate)
        .line("Num of Trigger: ", id.triggerCount)
        .line("msps: ", id.megasamples)
        .enabled("spectrum: ", id.spectrum)
        .enabled("power: ", id.power)
        .line("FPGA Protocol: ", id.fpgaProtocol)
        .line("FPGA Protocol: ", id.fpgaVersion)
        .pair("RSSI (M,b): ", l.spectrumMultiplier, l.spectrumOffset)
        .noise("RSSI Noise: ", l.noiseFloor, l.noiseByte)
        .pair("Power (M,b): ", l.powerMultiplier, l.powerOffset)
        .line("Attenuation:");
    // One line for each step; before the first accepted discover reply the list is empty and the
    // heading stands alone.
    for (float value : calib_.attenuation)
        d.line(" ", DeviceDescription::fixed(value));
    return d.text();
}
