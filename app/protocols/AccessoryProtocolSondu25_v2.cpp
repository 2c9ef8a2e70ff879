/*
 * Handles a dual-band analyzer that adds authentication, battery voltage, zoomed sweeps and
 * requested access-point scans to plain sweeps. A discover reply fills calib_, on which spectrum
 * framing and decoding rely, and hands over the challenge for authentication. Scan results arrive
 * as CRC-protected fragments that parseSsidRecords gathers in ssid_ across calls; when the last
 * one arrives, parseBlock cuts the joined block into records and decodes the beacon frames in
 * them. The fragments of a block must therefore go to the same object, in order.
 */
#include "protocols/AccessoryProtocolSondu25_v2.h"

#include "protocols/CalibrationRanges.h"
#include "protocols/Crc16.h"
#include "protocols/DeviceDescription.h"
#include "protocols/SweepOnlyInfo.h"
#include "protocols/WireFormat.h"
#include "protocols/ZoomSpan.h"
#include "radio/AccessPoint.h"
#include "state/AppState.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr ZoomBand zoom2p4GHz{2400.0f, 2500.0f, 255.0f};
constexpr ZoomBand zoom5GHz{5145.0f, 5865.0f, 511.0f};

// Bit i of the scan request's 5 GHz mask selects channel i of this table.
constexpr uint8_t scanChannels5GHz[] = {36,  40,  44,  48,  52,  56,  60,  64,  100, 104, 108, 112, 116,
                                        120, 124, 128, 132, 136, 140, 144, 149, 153, 157, 161, 165};

constexpr unsigned ssidHeaderSize = 8;
constexpr unsigned blockHeaderSize = 28;
// Includes the two-byte frame length at offset 82, so the frame begins right after it.
constexpr unsigned recordHeaderSize = 84;
// An 802.11 management header of 24 bytes plus the 12 fixed bytes of a beacon: timestamp, interval
// and capabilities.
constexpr unsigned minBeaconLength = 36;

// Little-endian fields of the access-point packets and the scan request.
uint16_t readLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more shifted by 24
// would run into the sign bit.
uint32_t readLe32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Stores the lowest byte first: 0x1234 in 2 bytes becomes 34 12. The count must not exceed 4, as a
// shift by 32 or more is undefined for this type.
void writeLe(uint8_t* p, uint32_t v, unsigned bytes)
{
    for (unsigned i = 0; i < bytes; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The 5 GHz mask comes first, which matters for the braced returns in masksFor: {0, 0xFFFF} means
// 2.4 GHz only.
struct ChannelMasks {
    uint32_t band5GHz;
    uint16_t band2p4GHz;
};

// Mode 1 selects all of 2.4 GHz, mode 2 all of 5 GHz and mode 3 the listed channels; other modes
// select both bands in full and ignore the list. In mode 3 an empty list yields two zero masks.
ChannelMasks masksFor(int mode, const std::vector<uint8_t>& channels)
{
    switch (mode) {
    case 1:
        return {0, 0xFFFF};
    case 2:
        return {0xFFFFFFFF, 0};
    case 3: {
        ChannelMasks masks{0, 0};
        for (uint8_t channel : channels) {
            if (channel >= 1 && channel <= 14) {
                // Channel 1 is bit 0, so channel 6 sets 0x0020 and channel 14 sets 0x2000. A
                // repeated channel changes nothing.
                masks.band2p4GHz = static_cast<uint16_t>(masks.band2p4GHz | 1u << (channel - 1));
                continue;
            }
            const uint8_t* end = std::end(scanChannels5GHz);
            const uint8_t* at = std::lower_bound(std::begin(scanChannels5GHz), end, channel);
            // lower_bound gives the first entry not below the channel, so equality has to be
            // tested: 38 lands on 40 and is ignored.
            if (at != end && *at == channel)
                masks.band5GHz |= 1u << (at - std::begin(scanChannels5GHz));
        }
        return masks;
    }
    default:
        return {0xFFFFFFFF, 0xFFFF};
    }
}

} // namespace

AccessoryProtocolSondu25_v2::AccessoryProtocolSondu25_v2(std::optional<AuthenticationSecrets> secrets)
    : AuthenticatedAccessoryProtocol(std::move(secrets), 3)
{}

int AccessoryProtocolSondu25_v2::getFrameLength(const uint8_t* data, unsigned available) const
{
    if (const int start = FrameLength::start(data, available, wire::sync); start != FrameLength::typeReadable)
        return start;
    unsigned length;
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
    case codeBattery:
        length = 4;
        break;
    case codeStreamControl:
        length = 4;
        break;
    case codeSpectrum:
        return bandSweepFrameLength(data, available, calib_.bands.sweeps());
    case codeSsid:
        // The payload length sits in bytes 4 and 5, so the whole header is awaited before it is
        // read. A length of 1000 makes a packet of 1008 bytes, while one above the limit is
        // refused at once instead of being waited for.
        if (available < ssidHeaderSize)
            return FrameLength::needMore;
        if (readLe16(data + 4) > maxSsidPayload)
            return FrameLength::outOfRange;
        length = ssidHeaderSize + readLe16(data + 4);
        break;
    default:
        return FrameLength::unusedType;
    }
    return FrameLength::complete(static_cast<int>(length), available);
}

int AccessoryProtocolSondu25_v2::parseDiscoverReply(const uint8_t* data, unsigned length, HardwareInfo* info)
{
    if (const int status = checkDiscoverReply(data, length, discoverLength, familyCode); status != ParseStatus::ok)
        return status;
    CalibrationRecord& c = calib_;
    c.product = familyCode;
    c.version = data[3];
    c.candidate = data[4];
    c.siliconId = hexDigits(data + 12, 12);
    c.bands.read(data);
    // Each accepted reply supplies a new challenge, whether or not the caller wants the hardware
    // info.
    takeChallenge(data + challengeOffset);
    if (info != nullptr)
        fillHardwareInfo(*info);
    return ParseStatus::ok;
}

void AccessoryProtocolSondu25_v2::fillHardwareInfo(HardwareInfo& h) const
{
    const CalibrationRecord& r = calib_;
    const DualBandCalibration& c = r.bands;
    fillSweepOnlyInfo(h, familyCode, r.version, r.candidate, r.siliconId);
    h.requiresAuthentication = 1;
    h.hasBattery = 1;
    h.supports6GHz = 0;
    h.supportsRssiZoom = 1;
    h.ssid2p4GHz = c.ssidScan && c.band2p4GHz;
    h.ssid5GHz = c.ssidScan && c.band5GHz;
    h.modeFlags[0] = 1;
    h.modeFlags[1] = 0;
    h.modeFlags[2] = 1;
    h.modeFlags[3] = 1;
    h.utilizationScale[0] = 256;
    h.utilizationScale[1] = 512;
    h.bandPoints[0] = 0;
    h.bandPoints[1] = 245;
    h.bandPoints[2] = 512;
    // Binds each band's calibration to its fields in h by reference, so one loop fills both. The
    // entries are const, but writes through their references still reach h.
    const struct {
        bool present;
        const BandCalibration& cal;
        size_t slot;
        uint8_t& supported;
        AmplitudeRange& range;
        Calibration& calibration;
    } bands[] = {{c.band2p4GHz, c.cal2p4GHz, 1, h.supports2p4GHz, h.range2p4GHz, h.calibration2p4GHz},
                 {c.band5GHz, c.cal5GHz, 2, h.supports5GHz, h.range5GHz, h.calibration5GHz}};
    for (const auto& band : bands) {
        const BandCalibration& b = band.cal;
        band.supported = band.present;
        h.heatMapRows[band.slot] = heatMapRowsFor(b.multiplier, b.offset, b.noiseFloor);
        // An absent band keeps the range, calibration and raw noise that h already had; only its
        // support flag and heat map rows are written.
        if (!band.present)
            continue;
        band.range = spectrumRangeFor(b.multiplier, b.offset, b.noiseFloor);
        band.calibration = {b.multiplier, b.offset};
        h.noiseFloorRaw[band.slot] = static_cast<int8_t>(static_cast<int>(b.rawNoise));
    }
}

int AccessoryProtocolSondu25_v2::buildSettingsCommand(uint8_t* buffer, unsigned size, AppState* state)
{
    if (buffer == nullptr || size < settingsCommandLength || state == nullptr)
        return buildFailed;
    const bool band5 = state->spectrumSettings.band == SpectrumBand::Ghz5;
    buffer[0] = wire::sync;
    buffer[1] = settingsCommandLength;
    buffer[2] = codeSettings;
    buffer[3] = 'S';
    buffer[4] = ++calib_.sequence;
    buffer[5] = band5 ? 1 : 0;
    buffer[6] = 0;
    // The same band5 picks the band code in byte 5 and the zoom limits here, so the span sent
    // belongs to the band selected.
    writeZoomSpan(zoomSpanFor(band5 ? zoom5GHz : zoom2p4GHz, *state), buffer + 7, buffer + 8);
    return settingsCommandLength;
}

int AccessoryProtocolSondu25_v2::parseSpectrumPacket(const uint8_t* data, unsigned length, float* values,
                                                     unsigned capacity, unsigned* count, int* bandCode,
                                                     uint8_t* packetIndex) const
{
    return parseBandSweep(data, length, values, capacity, count, bandCode, packetIndex, calib_.bands.sweeps());
}

// Although const, this method changes ssid_ and so depends on earlier calls. Fragments numbered
// from 0 are appended as they arrive, and the records come out with the last one.
int AccessoryProtocolSondu25_v2::parseSsidRecords(const uint8_t* data, unsigned length, bool* startFlag,
                                                  bool* scanComplete, AccessPointList* records) const
{
    if (data == nullptr)
        return ParseStatus::nullArgument;
    if (length < ssidHeaderSize)
        return ParseStatus::tooShort;
    if (data[0] != wire::sync)
        return ParseStatus::noSync;
    const uint16_t payloadLength = readLe16(data + 4);
    if (length < ssidHeaderSize + payloadLength)
        return ParseStatus::tooShort;
    const bool status = (data[1] & 0x01) != 0;
    if (startFlag != nullptr)
        *startFlag = status;
    const uint8_t* payload = data + ssidHeaderSize;
    // A damaged fragment is dropped without an error and without writing scanComplete, so callers
    // should give that flag a value beforehand. Since the fragment is not counted, its block fails
    // the completeness test later.
    if (computeCrc16(payload, payloadLength) != readLe16(data + 6))
        return ParseStatus::ok;

    const unsigned index = data[2];
    const unsigned fragments = data[3];
    // Fragment 0 opens a new block and discards whatever an unfinished one left behind.
    if (index == 0) {
        ssid_.buffer.clear();
        ssid_.fragments = 0;
    }
    if (index < fragments) {
        ++ssid_.fragments;
        ssid_.buffer.insert(ssid_.buffer.end(), payload, payload + payloadLength);
    }
    if (index + 1 != fragments) {
        if (scanComplete != nullptr)
            *scanComplete = false;
        return ParseStatus::ok;
    }

    // The block ends here whatever its state; the counter restarts with it,
    // so that a block whose fragment 0 was lost is not taken for complete.
    if (ssid_.fragments == fragments && !status)
        parseBlock(ssid_.buffer, records);
    ssid_.buffer.clear();
    ssid_.fragments = 0;
    if (scanComplete != nullptr)
        *scanComplete = true;
    return ParseStatus::ok;
}

// Expects a 28-byte header followed by records, each made of an 84-byte header and a frame of
// variable length. A block with a wrong first byte or a short record area adds nothing.
void AccessoryProtocolSondu25_v2::parseBlock(const std::vector<uint8_t>& block, AccessPointList* records) const
{
    if (block.size() < blockHeaderSize || block[0] != 0x01)
        return;
    // Held in 64 bits so the sum below cannot wrap: in 32 bits, 28 + 0xFFFFFFFF would be 27 and
    // pass the size test.
    const uint64_t recordArea = readLe32(block.data() + 24);
    if (block.size() < blockHeaderSize + recordArea)
        return;

    AccessPointList found;
    const uint8_t* at = block.data() + blockHeaderSize;
    const uint8_t* end = at + recordArea;
    // Compares the bytes left instead of moving the pointer past the end. Each turn advances by at
    // least 84 bytes, so the loop ends even with empty frames; a 100-byte frame advances it by
    // 184.
    while (static_cast<size_t>(end - at) >= recordHeaderSize) {
        const unsigned frameLength = readLe16(at + 82);
        // A record cut short ends the walk, but those found before it are kept.
        if (static_cast<size_t>(end - at) < recordHeaderSize + frameLength)
            break;
        const uint8_t* frame = at + recordHeaderSize;
        // The mask removes the two protocol version bits, leaving type and subtype; 0x80 is a
        // beacon, so probe responses (0x50) and other frames are skipped.
        if (frameLength >= minBeaconLength && (frame[0] & 0xFC) == 0x80) {
            std::unique_ptr<AccessPoint> ap(AccessPoint::fromBeaconFrame(frame, frameLength, at[8]));
            if (ap) {
                // The level is a signed number: 0xFFFFFFC4 has to become -60, not 4294967236.
                ap->levelDbm = static_cast<float>(static_cast<int32_t>(readLe32(at + 32)));
                const auto same = std::find_if(found.begin(), found.end(),
                                               [&](const auto& other) { return other->bssid == ap->bssid; });
                // A later beacon with the same BSSID replaces the earlier one in its place, so the
                // block yields one entry per BSSID. Entries already in *records are not compared.
                if (same != found.end())
                    *same = std::move(ap);
                else
                    found.push_back(std::move(ap));
            }
        }
        at += recordHeaderSize + frameLength;
    }
    if (records != nullptr)
        std::move(found.begin(), found.end(), std::back_inserter(*records));
}

int AccessoryProtocolSondu25_v2::buildSsidScanRequest(uint8_t* buffer, unsigned size, int mode,
                                                      const std::vector<uint8_t>& channels) const
{
    if (buffer == nullptr || size < ssidScanRequestLength)
        return buildFailed;
    // Bytes not set below are sent as 0, and they count in the checksum.
    std::memset(buffer, 0, ssidScanRequestLength);
    const uint8_t head[] = {wire::sync, 0x00, codeSsid, 0x02};
    std::memcpy(buffer, head, sizeof head);
    const ChannelMasks masks = masksFor(mode, channels);
    // In mode 3, channels 1, 6 and 36 give 01 00 00 00 here and 21 00 in the next field.
    writeLe(buffer + 4, masks.band5GHz, 4);
    writeLe(buffer + 8, masks.band2p4GHz, 2);
    buffer[14] = 0x64;
    const uint8_t constants[] = {0xFF, 0xFF, 0x01, 0x00, 0xFF, 0x00, 0x80};
    std::memcpy(buffer + 16, constants, sizeof constants);
    buffer[62] = 0xFF;
    buffer[63] = 0xFF;
    // Has to be the last write, since it covers bytes 0 to 241; a field changed afterwards would
    // make the checksum wrong.
    writeLe(buffer + 242, computeCrc16(buffer, 242), 2);
    return ssidScanRequestLength;
}

int AccessoryProtocolSondu25_v2::parseBatteryVoltage(const uint8_t* data, unsigned length, float* volts) const
{
    if (data == nullptr)
        return ParseStatus::nullArgument;
    if (length < 4)
        return ParseStatus::tooShort;
    if (data[0] != wire::sync)
        return ParseStatus::noSync;
    if (wire::packetType(data) != codeBattery)
        return ParseStatus::wrongType;
    // The packet counts in thousandths of a volt, so 3700 becomes 3.7. With a null pointer the
    // packet is still checked.
    if (volts != nullptr)
        *volts = static_cast<float>(wire::readU16(data + 2) * 0.001);
    return ParseStatus::ok;
}

int AccessoryProtocolSondu25_v2::buildBatteryVoltageRequest(uint8_t* buffer, unsigned size) const
{
    return buildRequest(buffer, size, codeBattery);
}

std::string AccessoryProtocolSondu25_v2::describeDevice() const
{
    const CalibrationRecord& c = calib_;
    const BandCalibration& b24 = c.bands.cal2p4GHz;
    const BandCalibration& b5 = c.bands.cal5GHz;
    DeviceDescription d;
    // The edition flag changes only the product name; the other lines come from the same
    // calibration fields in either case.
    d.line(c.partnerEdition ? "Product Name: Tavik Nimbo" : "Product Name: Sondu Kelp")
        .line("Product Id: ", c.product)
        .line("Version No: ", c.version)
        .line("Candidate: ", c.candidate)
        .enabled("spectrum (2.4GHz): ", c.bands.band2p4GHz)
        .enabled("spectrum (5GHz): ", c.bands.band5GHz)
        .enabled("SSID: ", c.bands.ssidScan)
        .line("Silicon ID: ", c.siliconId)
        .pair("Spectrum 2.4 Ghz (M,b): ", b24.multiplier, b24.offset)
        .noise("Noise: 2.4GHz:", b24.noiseFloor, static_cast<unsigned>(b24.rawNoise))
        .pair("Spectrum 5 Ghz (M,b): ", b5.multiplier, b5.offset)
        .noise("Noise: 5 GHz:", b5.noiseFloor, static_cast<unsigned>(b5.rawNoise));
    return d.text();
}
