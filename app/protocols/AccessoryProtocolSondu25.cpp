/*
 * Turns the byte stream of a family 7 analyzer into calibration data, sweeps and access points,
 * and builds its settings command. The discover reply has to be parsed first: it fills calib_, and
 * both the length of a spectrum packet and the decoding of its values depend on the sweeps
 * described there. getFrameLength finds where a packet ends, after which the parser for that type
 * takes the whole packet. Access-point packets are split into records, each checked and converted
 * on its own, so one bad record does not cost the rest.
 */
#include "protocols/AccessoryProtocolSondu25.h"

#include "protocols/CalibrationRanges.h"
#include "protocols/DeviceDescription.h"
#include "protocols/SsidRecords.h"
#include "protocols/SweepOnlyInfo.h"
#include "protocols/WireFormat.h"
#include "radio/AccessPoint.h"
#include "records/Format.h"
#include "state/AppState.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t vht80Centres[] = {42, 58, 106, 122, 138, 155};
constexpr uint8_t vht160Centres[] = {50, 114};

// The value stays an int for the comparison. Narrowed to uint8_t, 298 would turn into 42 and match
// by mistake.
template <size_t N>
bool contains(const uint8_t (&list)[N], int value)
{
    return std::find(std::begin(list), std::end(list), value) != std::end(list);
}

// Both 0 and 255 count as "no segment given".
bool isSegment(int value) { return value != 0 && value != 255; }

// A 5 GHz ac network reports 40 MHz in its flags; its channel-centre
// segments tell whether it really spans 80 or 160 MHz.
int vhtWidth(int width, int segment1, int segment2)
{
    // Only a reported 40 MHz is open to correction; 20 MHz, or a missing first segment, is
    // returned as it came.
    if (width != 40 || !isSegment(segment1))
        return width;
    // A second segment means 160 MHz in two forms: the centre of a 160 MHz block (42 with 50) or a
    // separate 80 MHz block (42 with 155).
    if (contains(vht160Centres, segment2) || (isSegment(segment2) && contains(vht80Centres, segment2)))
        return 160;
    // With one segment its table decides: 42 alone gives 80, 50 alone gives 160. A second segment
    // found in neither table, as in 42 with 60, leaves the width at 40.
    if (!isSegment(segment2)) {
        if (contains(vht80Centres, segment1))
            return 80;
        if (contains(vht160Centres, segment1))
            return 160;
    }
    return width;
}

// Joins the names of the set bits in table order and keeps the slash after the last one, so A, N
// and Ac together give "a/n/ac/". No bits give an empty string.
std::string sondu25ProtocolText(uint8_t protocols)
{
    static constexpr struct {
        uint8_t bit;
        const char* text;
    } names[] = {{AccessPoint::ProtocolA, "a/"},
                 {AccessPoint::ProtocolB, "b/"},
                 {AccessPoint::ProtocolG, "g/"},
                 {AccessPoint::ProtocolN, "n/"},
                 {AccessPoint::ProtocolAc, "ac/"}};
    std::string text;
    for (const auto& name : names)
        if (protocols & name.bit)
            text += name.text;
    return text;
}

} // namespace

int AccessoryProtocolSondu25::getFrameLength(const uint8_t* data, unsigned available) const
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
        // The length depends on the band's sweep, so it comes from the calibration of the last
        // discover reply; parseSpectrumPacket uses the same sweeps, which keeps framing and
        // decoding in step.
        return bandSweepFrameLength(data, available, calib_.bands.sweeps());
    case codeSsid:
        if (available < 3)
            return FrameLength::needMore;
        if (available >= 4 && ssid::recordCount(data) > maxSsidRecords)
            return FrameLength::outOfRange;
        length = static_cast<int>(ssid::headerSize + ssid::recordCount(data) * ssid::recordSize);
        break;
    default:
        return FrameLength::unusedType;
    }
    return FrameLength::complete(length, available);
}

int AccessoryProtocolSondu25::parseDiscoverReply(const uint8_t* data, unsigned length, HardwareInfo* info)
{
    // Checked before calib_ is touched, so a rejected reply leaves the previous calibration in
    // force.
    if (const int status = checkDiscoverReply(data, length, discoverLength, familyCode); status != ParseStatus::ok)
        return status;

    // The fields are assigned one by one instead of replacing the record, so the settings sequence
    // number keeps running across a repeated discovery.
    CalibrationRecord& c = calib_;
    c.product = familyCode;
    c.version = data[3];
    c.candidate = data[4];
    c.siliconId = hexDigits(data + 12, 12);
    c.bands.read(data);

    if (info != nullptr)
        fillHardwareInfo(info);
    return ParseStatus::ok;
}

void AccessoryProtocolSondu25::fillHardwareInfo(HardwareInfo* info) const
{
    const CalibrationRecord& c = calib_;
    HardwareInfo& h = *info;
    // Runs before the assignments below, so where both set a field the value given here stands.
    fillSweepOnlyInfo(h, familyCode, c.version, c.candidate, c.siliconId);
    // Spectrum support needs the general flag and the band flag, while the SSID flags pair the
    // band with ssidScan. A device that scans but has no sweep can therefore have ssid2p4GHz set
    // and supports2p4GHz clear.
    const bool has2p4 = c.bands.spectrum && c.bands.band2p4GHz;
    const bool has5 = c.bands.spectrum && c.bands.band5GHz;
    h.supports2p4GHz = has2p4;
    h.supports5GHz = has5;
    h.ssid2p4GHz = c.bands.ssidScan && c.bands.band2p4GHz;
    h.ssid5GHz = c.bands.ssidScan && c.bands.band5GHz;
    h.modeFlags[0] = 1;
    h.modeFlags[1] = 0;
    h.modeFlags[2] = 1;
    h.modeFlags[3] = 1;
    h.reservedCount = 0;
    h.utilizationScale[0] = 256;
    h.utilizationScale[1] = 512;
    h.bandPoints[0] = 0;
    h.bandPoints[1] = 245;
    h.bandPoints[2] = 512;
    const BandCalibration& b24 = c.bands.cal2p4GHz;
    const BandCalibration& b5 = c.bands.cal5GHz;
    // Computed for both bands even when one is absent; the ranges and calibrations below fall back
    // to neutral values instead.
    h.heatMapRows[1] = heatMapRowsFor(b24.multiplier, b24.offset, b24.noiseFloor);
    h.heatMapRows[2] = heatMapRowsFor(b5.multiplier, b5.offset, b5.noiseFloor);
    h.range2p4GHz = has2p4 ? spectrumRangeFor(b24.multiplier, b24.offset, b24.noiseFloor) : absentRange;
    h.range5GHz = has5 ? spectrumRangeFor(b5.multiplier, b5.offset, b5.noiseFloor) : absentRange;
    h.calibration2p4GHz = has2p4 ? Calibration{b24.multiplier, b24.offset} : Calibration{};
    h.calibration5GHz = has5 ? Calibration{b5.multiplier, b5.offset} : Calibration{};
    // The low byte is taken as signed, so a raw 160 is stored as -96.
    h.noiseFloorRaw[1] = static_cast<int8_t>(has2p4 ? static_cast<int>(b24.rawNoise) : 0);
    h.noiseFloorRaw[2] = static_cast<int8_t>(has5 ? static_cast<int>(b5.rawNoise) : 0);
}

int AccessoryProtocolSondu25::buildSettingsCommand(uint8_t* buffer, unsigned size, AppState* state)
{
    if (buffer == nullptr || size < settingsCommandLength || state == nullptr)
        return buildFailed;
    buffer[0] = wire::sync;
    buffer[1] = settingsCommandLength;
    buffer[2] = codeSettings;
    buffer[3] = 'S';
    // Incremented before use, so the first command carries 1 and 255 is followed by 0. The
    // argument checks come first, so a failed build uses up no number.
    buffer[4] = ++calib_.sequence;
    buffer[5] = state->spectrumSettings.band == SpectrumBand::Ghz5 ? 1 : 0;
    buffer[6] = 0;
    buffer[7] = 0;
    return settingsCommandLength;
}

int AccessoryProtocolSondu25::parseSpectrumPacket(const uint8_t* data, unsigned length, float* values,
                                                  unsigned capacity, unsigned* count, int* bandCode,
                                                  uint8_t* packetIndex) const
{
    return parseBandSweep(data, length, values, capacity, count, bandCode, packetIndex, calib_.bands.sweeps());
}

// Returns null for a record that holds no usable access point, which the caller skips. The caller
// has already verified the checksum.
std::unique_ptr<AccessPoint> AccessoryProtocolSondu25::parseRecord(const uint8_t* r) const
{
    static constexpr uint8_t noBssid[6] = {};
    if (std::memcmp(r + 4, noBssid, sizeof noBssid) == 0 || r[1] == 0 || r[1] == 255)
        return nullptr;
    std::unique_ptr<AccessPoint> ap = ssid::commonFields(r);
    // Keeps the low five bits, the ones sondu25ProtocolText can name.
    ap->protocols = r[45] & 0x1F;
    ap->segment1 = r[50];
    ap->segment2 = r[51];
    if ((ap->protocols & AccessPoint::ProtocolAc) && r[46] == 0)
        ap->widthMhz = vhtWidth(ap->widthMhz, ap->segment1, ap->segment2);

    // The first five bytes must match exactly; setting bit 0 on both sides of the last one makes
    // 0x2A and 0x2B equal.
    const bool demoNetwork = std::equal(demoBssid.begin(), demoBssid.end() - 1, ap->bssid.begin()) &&
                             (ap->bssid[5] | 1) == (demoBssid[5] | 1);
    if (demoNetwork && !AppState::getInstance()->deviceConnected) {
        static constexpr char freeWifi[] = "Free WiFi";
        // Clears the whole field first so that no tail of a longer name remains. The nine
        // characters are copied without their terminator.
        ap->ssid.fill(0);
        std::copy(freeWifi, freeWifi + 9, ap->ssid.begin());
        ap->ssidLength = 9;
    }
    return ap;
}

int AccessoryProtocolSondu25::parseSsidRecords(const uint8_t* data, unsigned length, bool* startFlag,
                                               bool* scanComplete, AccessPointList* records) const
{
    const int status = ssid::checkPacket(data, length);
    if (status != ParseStatus::ok)
        return status;
    const unsigned n = ssid::recordCount(data);
    if (startFlag != nullptr)
        *startFlag = (data[1] & 0x01) != 0;
    // A full packet announces another: 45 access points arrive as 20, 20 and 5, and only the last
    // one reports completion. The count is that of the packet, so records dropped below do not
    // change the result.
    if (scanComplete != nullptr)
        *scanComplete = n < maxSsidRecords;
    writeScreenLog("--------------");
    // The flags are already set here, so a caller interested only in them may pass null.
    if (records == nullptr)
        return ParseStatus::ok;

    for (unsigned i = 0; i < n; ++i) {
        const uint8_t* r = ssid::record(data, i);
        if (!ssid::checksumValid(r)) {
            ssid::reportChecksumFailure(i);
            continue;
        }
        std::unique_ptr<AccessPoint> ap = parseRecord(r);
        if (!ap)
            continue;
        // Must come before the push_back, which moves ap away. Only 5 GHz entries are logged,
        // under their position in the packet.
        if (ap->band == AccessPoint::Band5Ghz)
            writeScreenLog(ssid::logLine(i, *ap) + formatString(" %s  %.4x", sondu25ProtocolText(ap->protocols).c_str(),
                                                                ssid::channelFlags(r)));
        records->push_back(std::move(ap));
    }
    return ParseStatus::ok;
}

// Prints calib_ as it stands, hence defaults before the first discover reply. The spectrum lines
// show the band flags alone, without the general spectrum flag that fillHardwareInfo also
// requires.
std::string AccessoryProtocolSondu25::describeDevice() const
{
    const CalibrationRecord& c = calib_;
    const BandCalibration& b24 = c.bands.cal2p4GHz;
    const BandCalibration& b5 = c.bands.cal5GHz;
    DeviceDescription d;
    d.line("Product Name: Sondu Tern")
        .line("Product Id: ", c.product)
        .line("Version No: ", c.version)
        .line("Candidate: ", c.candidate)
        .enabled("Spectrum (2.4GHz): ", c.bands.band2p4GHz)
        .enabled("Spectrum (5GHz): ", c.bands.band5GHz)
        .enabled("SSID: ", c.bands.ssidScan)
        .pair("Spectrum 2.4 Ghz (M,b): ", b24.multiplier, b24.offset)
        .noise("Noise: 2.4GHz:", b24.noiseFloor, static_cast<unsigned>(b24.rawNoise))
        .pair("Spectrum 5 Ghz (M,b): ", b5.multiplier, b5.offset)
        .noise("Noise: 5 GHz:", b5.noiseFloor, static_cast<unsigned>(b5.rawNoise));
    return d.text();
}
