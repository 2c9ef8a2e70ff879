/*
 * Sizes, decodes and builds the packets of the three-band analyzer. A valid discover reply comes
 * first: it fills calib_ and hands the challenge to the base class, and from then on sweeps()
 * exposes the calibrations that turn spectrum bytes into levels. Settings commands take another
 * path, in which the band chosen in AppState picks a row of plans, which is written out slot by
 * slot with the zoom span after it. Spectrum framing and parsing share the table from sweeps(), so
 * a packet's length and its decoding cannot disagree on the band.
 */
#include "protocols/AccessoryProtocolSondu6E.h"

#include "protocols/CalibrationRanges.h"
#include "protocols/DeviceDescription.h"
#include "protocols/SweepOnlyInfo.h"
#include "protocols/WireFormat.h"
#include "protocols/ZoomSpan.h"
#include "state/AppState.h"

#include <cstring>

namespace {

// The receiver's plan of one band: `segments` consecutive segments of equal
// span, each written as one 24-byte slot of the settings command.
struct SegmentPlan {
    uint8_t bandNumber; // byte 388
    uint8_t bandIndex;  // byte 397
    uint8_t segments;   // byte 398
    uint16_t levels;    // per segment
    uint8_t tuning4;    // slot byte 6
    uint8_t gain;       // slot byte 10
    uint8_t mode;       // slot byte 13
    uint8_t step;       // slot byte 15
    uint16_t firstMHz;  // slot bytes 18-19 of segment 0: 800 MHz below its start
    uint16_t spanMHz;
    // 255 lies past any segment number, so those bands keep slot byte 2 at 0; with 9, segments 9
    // to 11 get 1.
    uint8_t highFrom; // first segment whose slot byte 2 is 1
    ZoomBand zoom;
};

// planFor picks rows by position, so their order matters. Segments times levels must equal the
// sweep length in sweeps(): 1 x 256, 8 x 64 = 512 and 12 x 64 = 768. Segments times span covers
// the zoom band: 8 x 90 = 720 MHz from 5145 to 5865, and 12 x 100 = 1200 MHz from 5925 to 7125.
// The single 2.4 GHz segment needs no span.
constexpr SegmentPlan plans[] = {
    {1, 0, 1, 256, 0xEE, 0x2F, 0x00, 0x10, 1600, 0, 255, {2400.0f, 2500.0f, 255.0f}},
    {2, 1, 8, 64, 0xBC, 0x1F, 0x01, 0x0A, 4345, 90, 255, {5145.0f, 5865.0f, 511.0f}},
    {3, 2, 12, 64, 0xEE, 0x0F, 0x01, 0x0A, 5125, 100, 9, {5925.0f, 7125.0f, 767.0f}},
};

// The longest plan ends at byte 4 + 12 x 24 = 292, clear of the band fields that start at 388.
constexpr unsigned segmentsOffset = 4;
constexpr unsigned slotSize = 24;

// Any band other than 5 or 6 GHz falls back to the 2.4 GHz plan.
const SegmentPlan& planFor(SpectrumBand band)
{
    switch (band) {
    case SpectrumBand::Ghz5:
        return plans[1];
    case SpectrumBand::Ghz6:
        return plans[2];
    default:
        return plans[0];
    }
}

// Relies on the caller having zeroed the buffer: slot bytes 11, 16, 17 and 20 to 23 are not
// written here.
void writeSegment(uint8_t* slot, const SegmentPlan& plan, unsigned k)
{
    wire::writeU16(slot, plan.levels);
    slot[2] = k >= plan.highFrom ? 1 : 0;
    // Seven bytes copied to slot bytes 3 to 9, which puts tuning4 at byte 6.
    const uint8_t fixed[] = {0xEC, 0xC4, 0x1E, plan.tuning4, 0x23, 0x03, 0x7A};
    std::memcpy(slot + 3, fixed, sizeof fixed);
    slot[10] = plan.gain;
    slot[12] = 0x07;
    slot[13] = plan.mode;
    slot[14] = 0x03;
    slot[15] = plan.step;
    // For 5 GHz and k = 7 this gives 4345 + 7 x 90 = 4975, 800 below the segment's start at 5775
    // MHz.
    wire::writeU16(slot + 18, static_cast<uint16_t>(plan.firstMHz + plan.spanMHz * k));
}

} // namespace

AccessoryProtocolSondu6E::AccessoryProtocolSondu6E(std::optional<AuthenticationSecrets> secrets)
    : AuthenticatedAccessoryProtocol(std::move(secrets), 0)
{}

// A packet's byte 2 indexes this table, so the order is part of the wire format. The entries point
// into calib_ and must not outlive this object.
std::array<BandSweep, 3> AccessoryProtocolSondu6E::sweeps() const
{
    return {{{256, bandCode2p4GHz, &calib_.cal2p4GHz},
             {512, bandCode5GHz, &calib_.cal5GHz},
             {768, bandCode6GHz, &calib_.cal6GHz}}};
}

int AccessoryProtocolSondu6E::getFrameLength(const uint8_t* data, unsigned available) const
{
    if (const int start = FrameLength::start(data, available, wire::sync); start != FrameLength::typeReadable)
        return start;
    int length;
    switch (wire::packetType(data)) {
    case codeAuthentication:
        length = 4;
        break;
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
        // The length depends on the band in byte 2: 260, 516 or 772 bytes, or 4 for the empty
        // packet.
        return bandSweepFrameLength(data, available, sweeps());
    default:
        return FrameLength::unusedType;
    }
    return FrameLength::complete(length, available);
}

int AccessoryProtocolSondu6E::parseDiscoverReply(const uint8_t* data, unsigned length, HardwareInfo* info)
{
    if (const int status = checkDiscoverReply(data, length, discoverLength, familyCode); status != ParseStatus::ok)
        return status;
    // Nothing in calib_ changes until the reply has passed the check, so a rejected reply leaves
    // the previous calibration in place.
    CalibrationRecord& c = calib_;
    c.product = familyCode;
    c.version = data[3];
    c.candidate = data[4];
    c.siliconId = hexDigits(data + 8, 12);
    c.spectrum = c.band2p4GHz = c.band5GHz = c.band6GHz = true;
    c.cal2p4GHz.read(data + 20, data[32]);
    c.cal5GHz.read(data + 36, data[48]);
    // The 6 GHz band uses the 2.4 GHz calibration, so this copy has to follow that read.
    c.cal6GHz = c.cal2p4GHz;
    // Taken before info is looked at, so a caller that passes null can still go on to
    // authenticate.
    takeChallenge(data + challengeOffset);
    if (info != nullptr)
        fillHardwareInfo(*info);
    return ParseStatus::ok;
}

void AccessoryProtocolSondu6E::fillHardwareInfo(HardwareInfo& h) const
{
    const CalibrationRecord& c = calib_;
    // Runs first so that the assignments below win over the common values it sets.
    fillSweepOnlyInfo(h, familyCode, c.version, c.candidate, c.siliconId);
    h.requiresAuthentication = 1;
    h.supports2p4GHz = h.supports5GHz = h.supports6GHz = h.supportsRssiZoom = 1;
    h.modeFlags = {1, 0, 1, 1, 1};
    h.utilizationScale = {256, 512, 768};
    h.bandPoints = {0, 256, 512, 768};
    h.sweepPeriodSeconds[3] = 1.75f;
    const BandCalibration* bands[] = {&c.cal2p4GHz, &c.cal5GHz, &c.cal6GHz};
    AmplitudeRange* ranges[] = {&h.range2p4GHz, &h.range5GHz, &h.range6GHz};
    Calibration* calibrations[] = {&h.calibration2p4GHz, &h.calibration5GHz, &h.calibration6GHz};
    // Slot 0 of the per-band arrays belongs to the sub-1 GHz band, hence i + 1.
    for (size_t i = 0; i < 3; ++i) {
        const BandCalibration& b = *bands[i];
        h.heatMapRows[i + 1] = heatMapRowsFor(b.multiplier, b.offset, b.noiseFloor);
        // The step through int makes raw bytes above 127 wrap, 200 becoming -56; converting such a
        // float straight to int8_t would be undefined.
        h.noiseFloorRaw[i + 1] = static_cast<int8_t>(static_cast<int>(b.rawNoise));
        *ranges[i] = spectrumRangeFor(b.multiplier, b.offset, b.noiseFloor);
        *calibrations[i] = {b.multiplier, b.offset};
    }
}

int AccessoryProtocolSondu6E::buildSettingsCommand(uint8_t* buffer, unsigned size, AppState* state)
{
    if (buffer == nullptr || size < settingsCommandLength || state == nullptr)
        return buildFailed;
    std::memset(buffer, 0, settingsCommandLength);
    buffer[0] = wire::sync;
    // Only the low byte of the length fits: 400 is 0x190, so 0x90 is sent.
    buffer[1] = static_cast<uint8_t>(settingsCommandLength & 0xFF);
    buffer[2] = codeSettings;
    // The first command carries 1, and the count wraps from 255 to 0. A refused call returns above
    // without using up a number.
    buffer[3] = ++calib_.sequence;
    buffer[399] = 'S';

    const SegmentPlan& plan = planFor(state->spectrumSettings.band);
    for (unsigned k = 0; k < plan.segments; ++k)
        writeSegment(buffer + segmentsOffset + k * slotSize, plan, k);
    buffer[388] = plan.bandNumber;
    buffer[397] = plan.bandIndex;
    buffer[398] = plan.segments;
    writeZoomSpan(zoomSpanFor(plan.zoom, *state), buffer + 396, buffer + 392);
    return settingsCommandLength;
}

int AccessoryProtocolSondu6E::parseSpectrumPacket(const uint8_t* data, unsigned length, float* values,
                                                  unsigned capacity, unsigned* count, int* bandCode,
                                                  uint8_t* packetIndex) const
{
    return parseBandSweep(data, length, values, capacity, count, bandCode, packetIndex, sweeps());
}

std::string AccessoryProtocolSondu6E::describeDevice() const
{
    const CalibrationRecord& c = calib_;
    // rawNoise is held as a float but printed as the whole byte it came from.
    const auto raw = [](const BandCalibration& b) { return static_cast<unsigned>(b.rawNoise); };
    DeviceDescription d;
    d.line(c.candidate >= 10 ? "Product Name: Tavik Pellam" : "Product Name: Sondu Ostra")
        .line("Product Id: ", c.product)
        .line("Version No: ", c.version)
        .line("Candidate: ", c.candidate)
        .enabled("Spectrum (2.4GHz): ", c.band2p4GHz)
        .enabled("Spectrum (5GHz): ", c.band5GHz)
        .enabled("Spectrum (6E): ", c.band6GHz)
        .line("Silicon ID: ", c.siliconId)
        .pair("Spectrum 2.4 Ghz (M,b): ", c.cal2p4GHz.multiplier, c.cal2p4GHz.offset)
        .noise("Noise: 2.4GHz:", c.cal2p4GHz.noiseFloor, raw(c.cal2p4GHz))
        .pair("Spectrum 5 Ghz (M,b): ", c.cal5GHz.multiplier, c.cal5GHz.offset)
        .noise("Noise: 5 GHz:", c.cal5GHz.noiseFloor, raw(c.cal5GHz))
        .pair("Spectrum 6E (M,b): ", c.cal6GHz.multiplier, c.cal6GHz.offset)
        .noise("Noise: 6E:", c.cal6GHz.noiseFloor, raw(c.cal6GHz));
    return d.text();
}
