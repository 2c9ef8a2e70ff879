// Turns one 802.11 beacon frame into an access-point record: identity,
// band and channel layout, protocol set, highest data rate and security.
#include "radio/AccessPoint.h"
#include "radio/WifiChannels.h"
#include "radio/WifiRates.h"

#include <algorithm>
#include <new>

namespace {

// 24 bytes of MAC header, 8 of timestamp, 2 of interval and 2 of capability make 36, so the
// elements start right after the capability field at 34.
constexpr unsigned kHeaderLength = 36; // MAC header, timestamp, interval, capability
constexpr unsigned kBssidOffset = 16;
constexpr unsigned kCapabilityOffset = 34;

constexpr uint8_t kElementSsid = 0;
constexpr uint8_t kElementRates = 1;
constexpr uint8_t kElementDsParameters = 3;
constexpr uint8_t kElementHtCapabilities = 45;
constexpr uint8_t kElementRsn = 48;
constexpr uint8_t kElementExtendedRates = 50;
constexpr uint8_t kElementHtOperation = 61;
constexpr uint8_t kElementVhtCapabilities = 191;
constexpr uint8_t kElementVhtOperation = 192;
constexpr uint8_t kElementVendor = 221;
constexpr uint8_t kElementExtension = 255;
constexpr uint8_t kExtensionHeOperation = 36;

constexpr uint8_t kOuiIeee[3] = {0x00, 0x0F, 0xAC};
constexpr uint8_t kOuiMicrosoft[3] = {0x00, 0x50, 0xF2};
constexpr uint8_t kVendorTypeWpa = 1;
constexpr uint8_t kVendorTypeWps = 4;
constexpr uint8_t kSuiteTkip = 2;
constexpr uint8_t kSuiteCcmp = 4;

// Rates in units of 500 kbit/s, as the rates elements carry them.
constexpr uint16_t kDsssRates[] = {2, 4, 11, 22};
constexpr uint16_t kOfdmRates[] = {12, 18, 24, 36, 48, 72, 96, 108};

// Built byte by byte, so the frame needs no alignment and the host's byte order does not matter.
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p) { return le16(p) | (static_cast<uint32_t>(le16(p + 2)) << 16); }

unsigned bodyLength(const uint8_t* element) { return element[1]; }

// The information elements after the fixed header. Elements are addressed
// from their id byte, so the body starts at element byte 2.
class ElementArea {
public:
    // Only the pointer is stored, so the frame must outlive this object and the element pointers
    // it hands out.
    ElementArea(const uint8_t* bytes, unsigned length) : bytes_(bytes), length_(length) {}

    // The first element with `id`, or null when it is absent, overruns the
    // area or is too short to hold the fields read from it.
    const uint8_t* find(uint8_t id, unsigned minBody = 0) const
    {
        const uint8_t* element = AccessPoint::findInformationElement(bytes_, length_, id);
        // Only the first match is tested: when it is too short the result is null, with no search
        // for a later, longer one.
        return element != nullptr && bodyLength(element) >= minBody ? element : nullptr;
    }

    // Calls `visit` on every element with `id` in turn, each search starting
    // right after the previous find, until `visit` returns false.
    template <typename Visit>
    void forEach(uint8_t id, Visit visit) const
    {
        unsigned offset = 0;
        while (offset < length_) {
            const uint8_t* element = AccessPoint::findInformationElement(bytes_ + offset, length_ - offset, id);
            if (element == nullptr || !visit(element)) {
                return;
            }
            // Skips id, length and body, so the offset grows by at least 2 on each pass and the
            // loop ends even on empty elements.
            offset = static_cast<unsigned>(element - bytes_) + 2 + bodyLength(element);
        }
    }

private:
    const uint8_t* bytes_;
    unsigned length_;
};

// The pairwise cipher of an RSN or WPA suite list; only whole suites inside
// the element are read.
int pairwiseCipher(const uint8_t* element, unsigned countOffset, const uint8_t (&oui)[3])
{
    // countOffset counts from the id byte: 8 in an RSN element (2 header, 2 version, 4 group
    // suite) and 12 in a WPA one, which has 4 more bytes of OUI and type. The callers' minimum
    // bodies of 8 and 12 keep both count bytes inside the element.
    const unsigned count = le16(element + countOffset);
    if (count == 0) {
        return AccessPoint::CipherNone;
    }
    const unsigned elementEnd = 2 + bodyLength(element);
    const unsigned suitesOffset = countOffset + 2;
    // With an RSN body of 20 the end is 22 and the suites start at 10, so 3 would fit. A count of
    // 1 still stops the loop before the key-management bytes, while an inflated count stops at 3.
    const unsigned present = elementEnd > suitesOffset ? (elementEnd - suitesOffset) / 4 : 0;
    bool tkip = false, ccmp = false, foreign = false;
    for (unsigned i = 0; i < std::min(count, present); ++i) {
        const uint8_t* suite = element + suitesOffset + 4 * i;
        const bool ours = std::equal(oui, oui + 3, suite);
        tkip |= ours && suite[3] == kSuiteTkip;
        ccmp |= ours && suite[3] == kSuiteCcmp;
        foreign |= !ours || (suite[3] != kSuiteTkip && suite[3] != kSuiteCcmp);
    }
    // One unfamiliar suite decides the result, even beside TKIP or CCMP, so this test must come
    // before the others.
    if (foreign) {
        return AccessPoint::CipherUnknown;
    }
    if (tkip && ccmp) {
        return AccessPoint::CipherMixed;
    }
    if (tkip) {
        return AccessPoint::CipherTkip;
    }
    // A list that claims suites but holds none whole says nothing about the cipher.
    return ccmp ? AccessPoint::CipherCcmp : AccessPoint::CipherUnknown;
}

// Running result of the rate scans. maxKbps only rises, so the scans may come in any order; the
// two flags later choose the legacy protocol bits.
struct RateScan {
    uint32_t maxKbps = 0;
    bool dsss = false;
    bool ofdm = false;

    void offer(uint32_t kbps) { maxKbps = std::max(maxKbps, kbps); }

    void scanRates(const uint8_t* element)
    {
        if (element == nullptr) {
            return;
        }
        for (unsigned i = 0; i < bodyLength(element); ++i) {
            // The top bit marks a basic rate and is masked off: 0x8C becomes 12, which is 6000
            // kbit/s and an OFDM rate.
            const uint16_t halfMbps = element[2 + i] & 0x7F;
            dsss |= std::find(std::begin(kDsssRates), std::end(kDsssRates), halfMbps) != std::end(kDsssRates);
            ofdm |= std::find(std::begin(kOfdmRates), std::end(kOfdmRates), halfMbps) != std::end(kOfdmRates);
            offer(halfMbps * 500u);
        }
    }

    void scanHtCapabilities(const uint8_t* element)
    {
        // Bytes 15 and 16 are the last of the 15-byte body the caller insists on. Unlike
        // scanRates, this method does not accept null.
        const unsigned highestMbps = le16(element + 15) & 0x3FFF;
        if (highestMbps != 0) {
            offer(highestMbps * 1000u);
            return;
        }
        // One bit per MCS from byte 5 on. With bytes 5 and 6 both 0xFF the highest is MCS 15, 1300
        // in the table, so 130000 kbit/s.
        for (unsigned mcs = 0; mcs < kHtRates100Kbps.size(); ++mcs) {
            if (element[5 + mcs / 8] & (1u << (mcs % 8))) {
                offer(kHtRates100Kbps[mcs] * 100u);
            }
        }
    }
};

void setSsid(AccessPoint& ap, const uint8_t* element)
{
    // The length is tested before element[2] because the SSID is looked up without a minimum body.
    // A leading zero byte alone counts as hidden, whatever follows it.
    if (element == nullptr || bodyLength(element) == 0 || element[2] == 0) {
        return; // hidden network: the SSID stays empty
    }
    ap.ssidLength = static_cast<uint8_t>(std::min(bodyLength(element), AccessPoint::kMaxSsidLength));
    std::copy_n(element + 2, ap.ssidLength, ap.ssid.begin());
}

void applyHtOperation(AccessPoint& ap, const uint8_t* element)
{
    ap.protocols |= AccessPoint::ProtocolN;
    ap.channel = element[2];
    // The element carries no band, so it is derived: a primary channel from 1 to 14 means 2.4 GHz,
    // any other 5 GHz.
    ap.band = channelInSet(kChannels24Ghz20Mhz, ap.channel) ? AccessPoint::Band24Ghz : AccessPoint::Band5Ghz;
    const uint8_t info = element[3];
    // Bit 2 allows the wider channel and the low two bits place the secondary: 0x05 gives 40 MHz
    // with the secondary above, 0x07 below, while 0x01 stays at 20 MHz with none.
    if (info & 0x04) {
        constexpr int32_t kOffsets[4] = {AccessPoint::SecondaryNone, AccessPoint::SecondaryAbove,
                                         AccessPoint::SecondaryNone, AccessPoint::SecondaryBelow};
        ap.widthMhz = 40;
        ap.secondaryChannel = kOffsets[info & 0x03];
    } else {
        ap.widthMhz = 20;
        ap.secondaryChannel = AccessPoint::SecondaryNone;
    }
}

// Refines what HT operation set. A width code or centre it does not recognise leaves the earlier
// channel and width in place, though both segments are stored regardless.
void applyVhtOperation(AccessPoint& ap, const uint8_t* element)
{
    ap.protocols |= AccessPoint::ProtocolAc;
    const uint8_t centre0 = element[3];
    const uint8_t centre1 = element[4];
    ap.segment1 = centre0;
    ap.segment2 = centre1;
    switch (element[2]) {
    case 0:
        // A centre of 0 is in neither set, so the channel and width from HT operation survive.
        if (channelInSet(kChannels5Ghz20Mhz, centre0)) {
            ap.channel = centre0;
            ap.widthMhz = 20;
        } else if (channelInSet(kCentres5Ghz40Mhz, centre0)) {
            ap.channel = centre0;
            ap.widthMhz = 40;
        }
        break;
    case 1:
        // The second centre tells the widths apart: 42 with 0 is 80 MHz, while 42 with 50 or 155
        // is 160 MHz.
        if (centre1 == 0) {
            ap.widthMhz = 80;
        } else if (channelInSet(kCentres5Ghz160Mhz, centre1) || channelInSet(kCentres5Ghz80Mhz, centre1) ||
                   channelInSet(kCentres6Ghz160Mhz, centre1)) {
            ap.widthMhz = 160;
        } else if (channelInSet(kCentres6Ghz80Mhz, centre1)) {
            ap.widthMhz = 80;
        }
        break;
    case 2:
        ap.widthMhz = 160;
        break;
    case 3:
        ap.widthMhz = 80;
        break;
    default:
        break;
    }
}

// The VHT capabilities' rates: the advertised highest rates, then the
// highest MCS of each spatial-stream count at the network's width.
void scanVhtRates(RateScan& rates, const uint8_t* capabilities, int widthMhz)
{
    // All ones marks every stream count as unsupported, so absent capabilities add no rate in the
    // loop below.
    uint16_t mcsMap = 0xFFFF;
    bool shortGuard80 = false, shortGuard160 = false;
    if (capabilities != nullptr) {
        const uint32_t info = le32(capabilities + 2);
        shortGuard80 = info & (1u << 5);
        shortGuard160 = info & (1u << 6);
        mcsMap = le16(capabilities + 6);
        for (unsigned offset : {12u, 8u}) {
            const unsigned highestMbps = le16(capabilities + offset) & 0x1FFF;
            if (highestMbps != 0) {
                rates.offer(highestMbps * 1000u);
            }
        }
    }
    const bool shortGuard = (widthMhz == 80 && shortGuard80) || (widthMhz == 160 && shortGuard160);
    for (unsigned streams = 1; streams <= kVhtMaxStreams; ++streams) {
        // Two bits per stream count: 0 to 2 select MCS 7 to 9 and 3 means unsupported. A map of
        // 0xFFFA gives MCS 9 for one and two streams; at 80 MHz with the short guard interval, two
        // streams offer 866700 kbit/s. Undefined combinations come back as 0, which leaves the
        // maximum alone.
        const unsigned highest = (mcsMap >> (2 * (streams - 1))) & 3;
        if (highest != 3) {
            rates.offer(vhtRate100Kbps(streams, kVhtFirstMcs + highest, widthMhz, shortGuard) * 100u);
        }
    }
}

void setLegacyProtocols(AccessPoint& ap, const RateScan& rates)
{
    if (ap.band == AccessPoint::Band24Ghz) {
        ap.protocols |= (rates.dsss ? AccessPoint::ProtocolB : 0) | (rates.ofdm ? AccessPoint::ProtocolG : 0);
    } else if (ap.band == AccessPoint::Band5Ghz && rates.ofdm) {
        ap.protocols |= AccessPoint::ProtocolA;
    }
}

// The order of the steps sets the precedence: RSN beats WPA, WPS replaces either label but keeps
// the cipher, and WEP is concluded from the privacy bit only when the network still counts as
// open.
void setSecurity(AccessPoint& ap, const ElementArea& elements, uint16_t capability)
{
    ap.security = AccessPoint::SecurityOpen;
    ap.cipher = AccessPoint::CipherNone;
    if (const uint8_t* rsn = elements.find(kElementRsn, 8)) {
        ap.security = AccessPoint::SecurityWpa2;
        ap.cipher = pairwiseCipher(rsn, 8, kOuiIeee);
    }

    bool wpsSeen = false, wpaSeen = false;
    int wpaCipher = AccessPoint::CipherNone;
    // Vendor elements are read in order up to the first one of another vendor.
    elements.forEach(kElementVendor, [&](const uint8_t* vendor) {
        if (bodyLength(vendor) < 4) {
            return true;
        }
        if (!std::equal(kOuiMicrosoft, kOuiMicrosoft + 3, vendor + 2)) {
            return false;
        }
        if (vendor[5] == kVendorTypeWps) {
            wpsSeen = true;
        } else if (vendor[5] == kVendorTypeWpa && bodyLength(vendor) >= 12 && le16(vendor + 6) == 1) {
            wpaSeen = true;
            wpaCipher = pairwiseCipher(vendor, 12, kOuiMicrosoft);
        }
        return true;
    });

    if (wpaSeen && ap.security == AccessPoint::SecurityOpen) {
        ap.security = AccessPoint::SecurityWpa;
        ap.cipher = wpaCipher;
    }
    if (wpsSeen) {
        ap.security = AccessPoint::SecurityWps;
    }
    if ((capability & 0x10) && ap.security == AccessPoint::SecurityOpen) {
        ap.security = AccessPoint::SecurityWep;
    }
}

} // namespace

// Returns a heap record the caller owns, or null for a refused frame or a failed allocation. DS
// parameters, HT operation and VHT operation are applied in that order, and each can replace the
// channel set before it.
AccessPoint* AccessPoint::fromBeaconFrame(const uint8_t* frame, unsigned length, unsigned receivedChannel)
{
    if (frame == nullptr || length < kHeaderLength || (frame[0] & 0xF3) != 0x80) {
        return nullptr;
    }
    auto* ap = new (std::nothrow) AccessPoint();
    if (ap == nullptr) {
        return nullptr;
    }
    std::copy_n(frame + kBssidOffset, ap->bssid.size(), ap->bssid.begin());

    const uint16_t capability = le16(frame + kCapabilityOffset);
    constexpr int32_t kNetworkTypes[4] = {NetworkUnknown, NetworkInfrastructure, NetworkAdHoc, NetworkUnknown};
    ap->networkType = kNetworkTypes[capability & 0x03];

    // The length check above keeps this subtraction from wrapping; a frame of exactly 36 bytes
    // gives an empty area.
    const ElementArea elements(frame + kHeaderLength, length - kHeaderLength);
    setSsid(*ap, elements.find(kElementSsid));

    RateScan rates;
    rates.scanRates(elements.find(kElementRates));
    rates.scanRates(elements.find(kElementExtendedRates));

    ap->band = Band24Ghz;
    ap->protocols = 0;
    ap->widthMhz = 20;
    ap->secondaryChannel = SecondaryNone;
    ap->channel = 0;
    bool channelKnown = false;

    if (const uint8_t* ds = elements.find(kElementDsParameters, 1); ds && channelInSet(kChannels24Ghz20Mhz, ds[2])) {
        ap->band = Band24Ghz;
        ap->channel = ds[2];
        channelKnown = true;
    }
    if (const uint8_t* htCapabilities = elements.find(kElementHtCapabilities, 15)) {
        rates.scanHtCapabilities(htCapabilities);
    }
    if (const uint8_t* htOperation = elements.find(kElementHtOperation, 2)) {
        applyHtOperation(*ap, htOperation);
        channelKnown = true;
    }
    // Only HT operation can have set Band5Ghz by now, so VHT elements count only beside it. VHT
    // operation goes first because the rate scan needs the final width.
    if (ap->band == Band5Ghz) {
        if (const uint8_t* vhtOperation = elements.find(kElementVhtOperation, 3)) {
            applyVhtOperation(*ap, vhtOperation);
            channelKnown = true;
        }
        scanVhtRates(rates, elements.find(kElementVhtCapabilities, 12), ap->widthMhz);
    }

    elements.forEach(kElementExtension, [&](const uint8_t* extension) {
        if (bodyLength(extension) > 0 && extension[2] == kExtensionHeOperation) {
            ap->protocols |= ProtocolAx;
        }
        return true;
    });

    if (!channelKnown) {
        // No element names a channel: trust the channel the frame came in on.
        const uint8_t lowByte = static_cast<uint8_t>(receivedChannel & 0xFF);
        // With a received channel of 0x0124 the low byte is 0x24, channel 36, which is above 14
        // and so 5 GHz.
        ap->band = lowByte <= 14 ? Band24Ghz : Band5Ghz;
        ap->protocols = 0;
        ap->widthMhz = 20;
        ap->secondaryChannel = SecondaryNone;
        ap->channel = lowByte;
        ap->segment1 = 0;
        ap->segment2 = 0;
    }
    // Must follow the fallback, which may have changed the band and cleared the protocol bits.
    setLegacyProtocols(*ap, rates);
    ap->maxDataRateKbps = rates.maxKbps;

    setSecurity(*ap, elements, capability);
    return ap;
}
