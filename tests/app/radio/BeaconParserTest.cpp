/*
 * Builds beacon frames byte by byte and checks the access point record that
 * AccessPoint::fromBeaconFrame derives from them. The Beacon helper writes the fixed part, appends
 * elements in call order and parses the result; small functions supply the element bodies. Most
 * tests are tables in which a row varies one element and names the expected fields. Channel, band,
 * width, protocols, rate and security depend on several elements together, so the rows also pin
 * down which element wins. Another test checks the rate tables directly.
 */
#include "radio/AccessPoint.h"
#include "radio/WifiRates.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint16_t kEss = 0x0001;
constexpr uint16_t kIbss = 0x0002;
constexpr uint16_t kPrivacy = 0x0010;

// A beacon frame: the 36-byte fixed part, then the elements appended in order.
struct Beacon {
    Bytes bytes;

    // The 36 bytes are a 24-byte management header, an 8-byte timestamp, a 2-byte interval and the
    // 2-byte capability field. The elements begin right behind them.
    explicit Beacon(uint16_t capability = kEss) : bytes(36, 0)
    {
        // Frame control 0x80 is subtype 8, a beacon, in the high nibble with type and version bits
        // 0.
        bytes[0] = 0x80;
        const uint8_t bssid[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
        // Offset 16 is the third address of the header, which holds the BSSID.
        std::copy(bssid, bssid + 6, bytes.begin() + 16);
        // Multi-byte fields in these frames are little-endian, so the low byte goes first here and
        // in the body builders below.
        bytes[34] = capability & 0xFF;
        bytes[35] = capability >> 8;
    }

    // The length field is a single byte, so a body must not exceed 255 bytes or the stored length
    // would no longer match. Returning the object allows chained calls, and the call order is the
    // order in the frame.
    Beacon& element(uint8_t id, const Bytes& body)
    {
        bytes.push_back(id);
        bytes.push_back(static_cast<uint8_t>(body.size()));
        bytes.insert(bytes.end(), body.begin(), body.end());
        return *this;
    }

    std::unique_ptr<AccessPoint> parse(unsigned channel = 6) const
    {
        // fromBeaconFrame returns a raw pointer that the caller owns; wrapping it at once frees
        // the record even when an assertion ends the test early. A rejected frame gives an empty
        // pointer.
        return std::unique_ptr<AccessPoint>(AccessPoint::fromBeaconFrame(bytes.data(), bytes.size(), channel));
    }
};

// Rates count in units of 500 kbit/s and the top bit just marks a basic rate. 0x8B is therefore 11
// * 500 = 5500 kbit/s, and the highest entry here, 0x24 = 36, gives 18000.
const Bytes kRatesBg{0x82, 0x84, 0x8B, 0x96, 0x0C, 0x12, 0x18, 0x24};
// These are the OFDM rates alone, from 0x8C for 6 Mbit/s up to 0x6C = 108 for 54 Mbit/s.
const Bytes kRatesOfdm{0x8C, 0x12, 0x98, 0x24, 0xB0, 0x48, 0x60, 0x6C};

// The low two bits of the info byte give the secondary channel, 1 above and 3 below, and bit 2
// allows more than 20 MHz. So 0x05 means above and wide, 0x07 below and wide.
Bytes htOperation(uint8_t primary, uint8_t info)
{
    return Bytes{primary, info, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
}
// The last two bytes are the basic MCS map, which these tests leave at 0.
Bytes vhtOperation(uint8_t width, uint8_t centre0, uint8_t centre1) { return Bytes{width, centre0, centre1, 0, 0}; }

// HT capabilities with the given receive MCS bitmask bytes and highest-rate field.
Bytes htCapabilities(std::initializer_list<uint8_t> mcs, uint16_t highestMbps = 0)
{
    Bytes body(26, 0);
    // The MCS bitmask starts at byte 3, one bit per index. A list of more than 10 bytes would run
    // into the highest-rate field at bytes 13 and 14.
    std::copy(mcs.begin(), mcs.end(), body.begin() + 3);
    body[13] = highestMbps & 0xFF;
    body[14] = highestMbps >> 8;
    return body;
}

Bytes vhtCapabilities(uint32_t info, uint16_t mcsMap, uint16_t rxHighest = 0, uint16_t txHighest = 0)
{
    Bytes body(12, 0);
    for (int i = 0; i < 4; ++i) {
        body[i] = static_cast<uint8_t>(info >> (8 * i));
    }
    // The map has two bits per stream, lowest stream first: 0 means up to MCS 7, 1 up to MCS 8, 2
    // up to MCS 9 and 3 unsupported. In 0xFFFA the two lowest pairs are 2, so two streams reach
    // MCS 9.
    body[4] = mcsMap & 0xFF;
    body[5] = mcsMap >> 8;
    body[6] = rxHighest & 0xFF;
    body[7] = rxHighest >> 8;
    body[8] = 0xFE; // transmit MCS map: ignored
    body[9] = 0xFF;
    body[10] = txHighest & 0xFF;
    body[11] = txHighest >> 8;
    return body;
}

// A suite list element body: optional prefix, version 1, group suite, pairwise suites.
Bytes suiteList(const Bytes& prefix, const Bytes& oui, std::initializer_list<uint8_t> pairwise)
{
    // An RSN body starts directly with the version, while a WPA body sits in a vendor element and
    // needs its OUI and type in front.
    Bytes body = prefix;
    body.insert(body.end(), {0x01, 0x00});
    body.insert(body.end(), oui.begin(), oui.end());
    body.push_back(0x04);
    // The suite count is a 16-bit field; the high byte is written as 0 on the next line. An empty
    // list gives a count of 0 with the group suite still present.
    body.push_back(static_cast<uint8_t>(pairwise.size()));
    body.push_back(0);
    for (uint8_t type : pairwise) {
        body.insert(body.end(), oui.begin(), oui.end());
        body.push_back(type);
    }
    body.insert(body.end(), {0x01, 0x00}); // one AKM suite
    body.insert(body.end(), oui.begin(), oui.end());
    body.push_back(0x02);
    return body;
}

const Bytes kOuiIeee{0x00, 0x0F, 0xAC};
const Bytes kOuiMs{0x00, 0x50, 0xF2};
Bytes rsn(std::initializer_list<uint8_t> pairwise) { return suiteList({}, kOuiIeee, pairwise); }
Bytes wpa(std::initializer_list<uint8_t> pairwise) { return suiteList({0x00, 0x50, 0xF2, 0x01}, kOuiMs, pairwise); }
// Shares the OUI of the WPA element and differs in the type byte, 4 instead of 1, so the parser
// has to compare all four bytes.
const Bytes kWps{0x00, 0x50, 0xF2, 0x04, 0x10, 0x4A, 0x00, 0x01, 0x10};

constexpr uint8_t kTkip = 2;
constexpr uint8_t kCcmp = 4;

} // namespace

TEST(BeaconParserTest, RejectsWhatIsNotABeacon)
{
    const Beacon beacon;
    EXPECT_EQ(AccessPoint::fromBeaconFrame(nullptr, 100, 6), nullptr);
    // 35 bytes is one short of the fixed part, so the capability field would be incomplete.
    EXPECT_EQ(AccessPoint::fromBeaconFrame(beacon.bytes.data(), 35, 6), nullptr);
    // 0x81 differs from a beacon just in the version bits, so these must be compared too; the
    // other values have another subtype.
    for (uint8_t frameControl : {0x40, 0x50, 0x81, 0x90, 0x00}) {
        Beacon other;
        other.bytes[0] = frameControl;
        EXPECT_EQ(other.parse(), nullptr) << int(frameControl);
    }
    // The type bits are not examined.
    Beacon typed;
    // 0x8C keeps subtype and version of a beacon and sets both type bits.
    typed.bytes[0] = 0x8C;
    EXPECT_NE(typed.parse(), nullptr);
}

TEST(BeaconParserTest, BareBeaconTakesTheReceivedChannel)
{
    // The network type needs exactly one of the two mode bits: 0x0003 sets both and 0x0000
    // neither, and both rows give unknown. The privacy bit without an RSN or WPA element means
    // WEP. Channel 0x124 is 292, of which the low byte 0x24 = 36 is kept, and that puts the record
    // on 5 GHz.
    const struct {
        uint16_t capability;
        unsigned channel;
        int band;
        uint16_t expectedChannel;
        int networkType;
        int security;
    } cases[] = {
        {kEss, 6, AccessPoint::Band24Ghz, 6, AccessPoint::NetworkInfrastructure, AccessPoint::SecurityOpen},
        {kIbss | kPrivacy, 6, AccessPoint::Band24Ghz, 6, AccessPoint::NetworkAdHoc, AccessPoint::SecurityWep},
        {0x0003, 14, AccessPoint::Band24Ghz, 14, AccessPoint::NetworkUnknown, AccessPoint::SecurityOpen},
        {0x0000, 0x124, AccessPoint::Band5Ghz, 0x24, AccessPoint::NetworkUnknown, AccessPoint::SecurityOpen},
    };
    for (const auto& c : cases) {
        const auto ap = Beacon(c.capability).parse(c.channel);
        ASSERT_NE(ap, nullptr);
        EXPECT_EQ(ap->band, c.band);
        EXPECT_EQ(ap->channel, c.expectedChannel);
        EXPECT_EQ(ap->widthMhz, 20);
        EXPECT_EQ(ap->secondaryChannel, AccessPoint::SecondaryNone);
        EXPECT_EQ(ap->protocols, 0);
        EXPECT_EQ(ap->maxDataRateKbps, 0u);
        EXPECT_EQ(ap->networkType, c.networkType);
        EXPECT_EQ(ap->security, c.security);
        EXPECT_EQ(ap->cipher, AccessPoint::CipherNone);
        EXPECT_EQ(ap->ssidLength, 0);
        EXPECT_EQ(ap->bssid, (std::array<uint8_t, 6>{0x02, 0x11, 0x22, 0x33, 0x44, 0x55}));
        // Level and seen count do not come from the frame; the parser leaves them at 0.
        EXPECT_EQ(ap->levelDbm, 0);
        EXPECT_EQ(ap->seenCount, 0u);
    }
}

TEST(BeaconParserTest, Ssid)
{
    Bytes long40(40, 'n');
    // Index 35 lies beyond the 32 bytes that are kept, so a Z in the result would betray a wrong
    // cut.
    long40[35] = 'Z';
    const struct {
        const char* what;
        Bytes body;
        std::string expected;
    } cases[] = {
        {"plain", {'H', 'o', 'm', 'e'}, "Home"},
        {"longer than 32", long40, std::string(32, 'n')},
        {"hidden by a zero byte", {0, 0, 0, 0}, ""},
        {"empty", {}, ""},
        {"zero bytes inside are kept", {'a', 0, 'b'}, std::string("a\0b", 3)},
    };
    for (const auto& c : cases) {
        const auto ap = Beacon().element(0, c.body).parse();
        ASSERT_NE(ap, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(ap->ssid.data()), ap->ssidLength), c.expected) << c.what;
        // The rest of the array must be zero as well, including for a hidden name, so no bytes of
        // a dropped or shortened SSID linger behind the length.
        for (size_t i = ap->ssidLength; i < ap->ssid.size(); ++i) {
            EXPECT_EQ(ap->ssid[i], 0) << c.what;
        }
    }
}

TEST(BeaconParserTest, RatesSetLegacyProtocolsAndTheRate)
{
    const auto bg = Beacon().element(1, kRatesBg).element(3, {6}).parse();
    EXPECT_EQ(bg->protocols, AccessPoint::ProtocolB | AccessPoint::ProtocolG);
    EXPECT_EQ(bg->maxDataRateKbps, 18000u);
    EXPECT_EQ(bg->channel, 6);

    // Element 50 continues the list of element 1. The first holds 1 and 2 Mbit/s, the second 24 to
    // 54, so protocol G and the rate of 54000 come from the second one.
    const auto extended =
        Beacon().element(1, {0x82, 0x84}).element(50, {0x30, 0x48, 0x60, 0x6C}).element(3, {1}).parse();
    EXPECT_EQ(extended->protocols, AccessPoint::ProtocolB | AccessPoint::ProtocolG);
    EXPECT_EQ(extended->maxDataRateKbps, 54000u);

    // On 5 GHz the OFDM rates mean 802.11a.
    const auto a = Beacon().element(1, kRatesOfdm).parse(36);
    EXPECT_EQ(a->band, AccessPoint::Band5Ghz);
    EXPECT_EQ(a->protocols, AccessPoint::ProtocolA);

    // A DS element naming a channel outside 1-14 is ignored.
    const auto badDs = Beacon().element(1, kRatesBg).element(3, {36}).parse(11);
    EXPECT_EQ(badDs->channel, 11);
    EXPECT_EQ(badDs->band, AccessPoint::Band24Ghz);
}

TEST(BeaconParserTest, HtCapabilitiesRate)
{
    // Without the highest-rate field, the top MCS bit sets the rate at 20 MHz: bit 15 gives 130000
    // kbit/s. Byte 3 with 0x80 is bit 31, hence 260000. The field itself counts in Mbit/s and the
    // upper two bits are masked off, so 0xC000 | 400 reads as 400. A 14-byte body ends before byte
    // 14, the field's second byte, and the legacy rate of 18000 remains.
    const struct {
        const char* what;
        Bytes body;
        uint32_t rate;
    } cases[] = {
        {"MCS 0-7", htCapabilities({0xFF}), 65000},
        {"MCS 0-15", htCapabilities({0xFF, 0xFF}), 130000},
        {"MCS 31 only", htCapabilities({0, 0, 0, 0x80}), 260000},
        {"highest-rate field wins", htCapabilities({0xFF}, 300), 300000},
        {"14-bit field", htCapabilities({}, 0xC000 | 400), 400000},
        {"body too short: absent", Bytes(14, 0xFF), 18000},
    };
    for (const auto& c : cases) {
        const auto ap = Beacon().element(1, kRatesBg).element(45, c.body).element(3, {1}).parse();
        EXPECT_EQ(ap->maxDataRateKbps, c.rate) << c.what;
    }
}

TEST(BeaconParserTest, FiveGigahertzWidthFromHtAndVhtOperation)
{
    // With VHT width byte 1, the distance between the segments decides: 0 for the second gives 80
    // MHz, 42 and 50 are 8 apart and give 160, 42 and 44 give 40. With byte 0, a centre such as 38
    // or 40 replaces the primary channel 36. HT offset 3 is reported as secondary 2, and the
    // reserved offset 2 as none, though the width stays 40. On 2.4 GHz the VHT element changes
    // nothing.
    const struct {
        const char* what;
        Bytes ht;
        Bytes vht; // empty: no VHT operation
        uint16_t channel;
        int width, secondary, segment1, segment2;
        uint8_t protocols;
    } cases[] = {
        {"80", htOperation(36, 0x05), vhtOperation(1, 42, 0), 36, 80, 1, 42, 0,
         AccessPoint::ProtocolN | AccessPoint::ProtocolAc | AccessPoint::ProtocolA},
        {"160 by second segment", htOperation(36, 0x05), vhtOperation(1, 42, 50), 36, 160, 1, 42, 50,
         AccessPoint::ProtocolN | AccessPoint::ProtocolAc | AccessPoint::ProtocolA},
        {"40 centre moves the channel", htOperation(36, 0x05), vhtOperation(0, 38, 0), 38, 40, 1, 38, 0,
         AccessPoint::ProtocolN | AccessPoint::ProtocolAc | AccessPoint::ProtocolA},
        {"20 channel", htOperation(36, 0x05), vhtOperation(0, 40, 0), 40, 20, 1, 40, 0,
         AccessPoint::ProtocolN | AccessPoint::ProtocolAc | AccessPoint::ProtocolA},
        {"width byte 2", htOperation(100, 0x07), vhtOperation(2, 114, 0), 100, 160, 2, 114, 0,
         AccessPoint::ProtocolN | AccessPoint::ProtocolAc | AccessPoint::ProtocolA},
        {"width byte 3", htOperation(100, 0x07), vhtOperation(3, 106, 0), 100, 80, 2, 106, 0,
         AccessPoint::ProtocolN | AccessPoint::ProtocolAc | AccessPoint::ProtocolA},
        {"unknown second segment", htOperation(36, 0x05), vhtOperation(1, 42, 44), 36, 40, 1, 42, 44,
         AccessPoint::ProtocolN | AccessPoint::ProtocolAc | AccessPoint::ProtocolA},
        {"HT only, 20", htOperation(149, 0x00), {}, 149, 20, 0, 0, 0, AccessPoint::ProtocolN | AccessPoint::ProtocolA},
        {"HT offset 2 means none",
         htOperation(149, 0x06),
         {},
         149,
         40,
         0,
         0,
         0,
         AccessPoint::ProtocolN | AccessPoint::ProtocolA},
        {"HT on channel 11 ignores VHT", htOperation(11, 0x07), vhtOperation(1, 42, 0), 11, 40, 2, 0, 0,
         AccessPoint::ProtocolN | AccessPoint::ProtocolG},
    };
    for (const auto& c : cases) {
        Beacon beacon;
        beacon.element(1, kRatesOfdm).element(61, c.ht);
        // An empty body in the table means that the element is left out, not that it is sent with
        // length 0.
        if (!c.vht.empty()) {
            beacon.element(192, c.vht);
        }
        // The frame is received on channel 1, so the expected channels and the 5 GHz band can come
        // just from the operation elements.
        const auto ap = beacon.parse(1);
        SCOPED_TRACE(c.what);
        ASSERT_NE(ap, nullptr);
        EXPECT_EQ(ap->band, c.channel > 14 ? AccessPoint::Band5Ghz : AccessPoint::Band24Ghz);
        EXPECT_EQ(ap->channel, c.channel);
        EXPECT_EQ(ap->widthMhz, c.width);
        EXPECT_EQ(ap->secondaryChannel, c.secondary);
        EXPECT_EQ(ap->segment1, c.segment1);
        EXPECT_EQ(ap->segment2, c.segment2);
        EXPECT_EQ(ap->protocols, c.protocols);
    }
}

TEST(BeaconParserTest, VhtRates)
{
    // Short guard support is flagged per width, bit 5 for 80 MHz and bit 6 for 160 MHz. That is
    // why the second row, with the 80 MHz bit on a 160 MHz channel, expects the long guard rate.
    const uint32_t sgi80 = 1u << 5, sgi160 = 1u << 6;
    const struct {
        const char* what;
        Bytes caps;
        Bytes vht;
        uint32_t rate;
    } cases[] = {
        {"2 streams MCS 9, 160 short guard", vhtCapabilities(sgi160, 0xFFFA), vhtOperation(2, 50, 0), 1733300},
        {"2 streams MCS 9, 160 long guard", vhtCapabilities(sgi80, 0xFFFA), vhtOperation(2, 50, 0), 1560000},
        {"1 stream MCS 7, 80 short guard", vhtCapabilities(sgi80, 0xFFFC), vhtOperation(1, 42, 0), 325000},
        {"3 streams MCS 8, 80 long guard", vhtCapabilities(0, 0xFFD5), vhtOperation(1, 42, 0), 1053000},
        {"MCS 9 at 20 MHz with one stream is not defined", vhtCapabilities(0, 0xFFFE), vhtOperation(0, 36, 0), 54000},
        {"advertised highest rate", vhtCapabilities(0, 0xFFFF, 0, 780), vhtOperation(1, 42, 0), 780000},
        {"receive highest rate", vhtCapabilities(0, 0xFFFF, 2000, 100), vhtOperation(1, 42, 0), 2000000},
        {"no VHT capabilities: no VHT rate", {}, vhtOperation(1, 42, 0), 54000},
    };
    for (const auto& c : cases) {
        Beacon beacon;
        // HT advertises 50 Mbit/s, below the legacy 54. A row without a usable VHT rate therefore
        // ends at 54000, as with MCS 9 for one stream at 20 MHz, where no lower MCS is tried.
        // Where both VHT highest-rate fields are set, the larger wins: 2000 over 100.
        beacon.element(1, kRatesOfdm).element(45, htCapabilities({}, 50)).element(61, htOperation(36, 0x05));
        if (!c.caps.empty()) {
            beacon.element(191, c.caps);
        }
        beacon.element(192, c.vht);
        const auto ap = beacon.parse(36);
        EXPECT_EQ(ap->maxDataRateKbps, c.rate) << c.what;
    }
}

TEST(BeaconParserTest, RateTables)
{
    // Entries are in units of 100 kbit/s, so 65 stands for 6.5 Mbit/s. The HT table is indexed by
    // MCS, with eight entries per stream count.
    EXPECT_EQ(kHtRates100Kbps[0], 65);
    EXPECT_EQ(kHtRates100Kbps[7], 650);
    EXPECT_EQ(kHtRates100Kbps[15], 1300);
    EXPECT_EQ(kHtRates100Kbps[31], 2600);
    // Spot values of the VHT tables, and the combinations that are not defined.
    EXPECT_EQ(vhtRate100Kbps(2, 9, 160, true), 17333u);
    EXPECT_EQ(vhtRate100Kbps(1, 7, 20, false), 650u);
    EXPECT_EQ(vhtRate100Kbps(1, 8, 20, true), 867u);
    EXPECT_EQ(vhtRate100Kbps(3, 9, 20, true), 2889u);
    EXPECT_EQ(vhtRate100Kbps(1, 9, 40, true), 2000u);
    EXPECT_EQ(vhtRate100Kbps(8, 9, 160, true), 69333u);
    // Undefined combinations return 0 instead of a neighbouring rate, so a caller has to treat 0
    // as no rate. MCS 9 at 20 MHz is missing for one stream but exists for three and six. Nine
    // streams and a width of 10 MHz lie outside the tables and also return 0.
    EXPECT_EQ(vhtRate100Kbps(1, 9, 20, false), 0u);
    EXPECT_EQ(vhtRate100Kbps(6, 9, 80, true), 0u);
    EXPECT_EQ(vhtRate100Kbps(3, 9, 160, false), 0u);
    EXPECT_EQ(vhtRate100Kbps(6, 9, 20, false), 5200u);
    EXPECT_EQ(vhtRate100Kbps(9, 7, 20, false), 0u);
    EXPECT_EQ(vhtRate100Kbps(1, 7, 10, false), 0u);
}

TEST(BeaconParserTest, HeOperationSetsAxWhenAChannelIsNamed)
{
    // Id 255 is shared by extension elements, and the first body byte says which one it is: 35 for
    // HE capabilities, 36 for HE operation. The operation element comes second in the frame below,
    // so the search must go on past the first 255.
    const Bytes heCapabilities{35, 0, 0};
    const Bytes heOperation{36, 0, 0, 0, 0, 0};
    const auto named = Beacon().element(255, heCapabilities).element(255, heOperation).element(3, {6}).parse();
    EXPECT_EQ(named->protocols, AccessPoint::ProtocolAx);

    // The received channel does not count as a named one: without the DS element the ax flag stays
    // clear.
    const auto unnamed = Beacon().element(255, heOperation).parse(6);
    EXPECT_EQ(unnamed->protocols, 0);

    // An empty body has no extension byte. Reading one anyway would hit the id of the next
    // element.
    const auto emptyExtension = Beacon().element(255, {}).element(3, {6}).parse();
    EXPECT_EQ(emptyExtension->protocols, 0);
}

TEST(BeaconParserTest, SecurityAndCipher)
{
    // Long enough to be examined but with a foreign OUI. Placed first, it ends the search for WPA,
    // whereas a vendor element too short to hold OUI and type is passed over.
    const Bytes otherVendor{0x00, 0x10, 0x18, 0x02, 0x00};
    // Security is ranked WPS, then RSN, then WPA, and the privacy bit matters when none of them is
    // found. The cipher comes from the pairwise suites, not the group suite: a count of 0 gives
    // none although a group suite is present. An RSN body of 7 bytes is treated as absent. If the
    // count claims more suites than fit, the complete ones are used, and when not even one is
    // complete the cipher is unknown.
    const struct {
        const char* what;
        uint16_t capability;
        std::vector<std::pair<uint8_t, Bytes>> elements;
        int security, cipher;
    } cases[] = {
        {"open", kEss, {}, AccessPoint::SecurityOpen, AccessPoint::CipherNone},
        {"WEP", kEss | kPrivacy, {}, AccessPoint::SecurityWep, AccessPoint::CipherNone},
        {"RSN CCMP", kEss | kPrivacy, {{48, rsn({kCcmp})}}, AccessPoint::SecurityWpa2, AccessPoint::CipherCcmp},
        {"RSN CCMP with WPA TKIP",
         kEss | kPrivacy,
         {{48, rsn({kCcmp})}, {221, wpa({kTkip})}},
         AccessPoint::SecurityWpa2,
         AccessPoint::CipherCcmp},
        {"WPA TKIP and CCMP",
         kEss | kPrivacy,
         {{221, wpa({kTkip, kCcmp})}},
         AccessPoint::SecurityWpa,
         AccessPoint::CipherMixed},
        {"WPA TKIP", kEss, {{221, wpa({kTkip})}}, AccessPoint::SecurityWpa, AccessPoint::CipherTkip},
        {"later WPA element replaces the cipher",
         kEss,
         {{221, wpa({kTkip})}, {221, wpa({kCcmp})}},
         AccessPoint::SecurityWpa,
         AccessPoint::CipherCcmp},
        {"other vendor hides WPA",
         kEss | kPrivacy,
         {{221, otherVendor}, {221, wpa({kTkip})}},
         AccessPoint::SecurityWep,
         AccessPoint::CipherNone},
        {"WPS overrides WPA2",
         kEss | kPrivacy,
         {{48, rsn({kCcmp})}, {221, kWps}},
         AccessPoint::SecurityWps,
         AccessPoint::CipherCcmp},
        {"WPS before WPA", kEss, {{221, kWps}, {221, wpa({kTkip})}}, AccessPoint::SecurityWps, AccessPoint::CipherTkip},
        {"short vendor element is skipped",
         kEss,
         {{221, {0x00, 0x50}}, {221, wpa({kTkip})}},
         AccessPoint::SecurityWpa,
         AccessPoint::CipherTkip},
        {"RSN mixed", kEss, {{48, rsn({kTkip, kCcmp})}}, AccessPoint::SecurityWpa2, AccessPoint::CipherMixed},
        {"RSN foreign suite", kEss, {{48, rsn({kCcmp, 8})}}, AccessPoint::SecurityWpa2, AccessPoint::CipherUnknown},
        {"RSN without pairwise suites", kEss, {{48, rsn({})}}, AccessPoint::SecurityWpa2, AccessPoint::CipherNone},
        {"RSN too short is absent",
         kEss | kPrivacy,
         {{48, {1, 0, 0, 0x0F, 0xAC, 4, 1}}},
         AccessPoint::SecurityWep,
         AccessPoint::CipherNone},
        {"RSN suite cut off",
         kEss,
         {{48, {1, 0, 0, 0x0F, 0xAC, 4, 2, 0, 0, 0x0F, 0xAC, 4, 0, 0x0F}}},
         AccessPoint::SecurityWpa2,
         AccessPoint::CipherCcmp},
        {"RSN claims a suite it lacks",
         kEss,
         {{48, {1, 0, 0, 0x0F, 0xAC, 4, 1, 0}}},
         AccessPoint::SecurityWpa2,
         AccessPoint::CipherUnknown},
        {"WPA with another version is ignored",
         kEss,
         {{221, {0x00, 0x50, 0xF2, 1, 2, 0, 0, 0x50, 0xF2, 2, 0, 0}}},
         AccessPoint::SecurityOpen,
         AccessPoint::CipherNone},
    };
    for (const auto& c : cases) {
        Beacon beacon(c.capability);
        beacon.element(0, {'n', 'e', 't'}).element(3, {1});
        // The elements are appended in table order, which matters for the rows that put one vendor
        // element before another.
        for (const auto& [id, body] : c.elements) {
            beacon.element(id, body);
        }
        const auto ap = beacon.parse();
        ASSERT_NE(ap, nullptr) << c.what;
        EXPECT_EQ(ap->security, c.security) << c.what;
        EXPECT_EQ(ap->cipher, c.cipher) << c.what;
    }
}

TEST(BeaconParserTest, TruncatedElementsAreAbsentAndNeverOverread)
{
    // Each frame is cut inside its last element; the parser sees only the
    // exact heap buffer, so a read past it is caught.
    const Beacon full = Beacon()
                            .element(0, {'a', 'b', 'c'})
                            .element(1, kRatesBg)
                            .element(3, {6})
                            .element(45, htCapabilities({0xFF}))
                            .element(61, htOperation(36, 0x05))
                            .element(191, vhtCapabilities(0, 0xFFFA))
                            .element(192, vhtOperation(1, 42, 0))
                            .element(48, rsn({kCcmp}))
                            .element(221, wpa({kTkip}))
                            .element(255, {36, 0});
    // Starts at 36, the shortest frame that is accepted, and ends with the uncut one. Every length
    // in between must still give a record, since a damaged element is ignored rather than
    // rejecting the beacon.
    for (size_t length = 36; length <= full.bytes.size(); ++length) {
        const Bytes cut(full.bytes.begin(), full.bytes.begin() + static_cast<std::ptrdiff_t>(length));
        std::unique_ptr<AccessPoint> ap(AccessPoint::fromBeaconFrame(cut.data(), cut.size(), 6));
        ASSERT_NE(ap, nullptr) << length;
        // An SSID cut short counts as absent, so the length can be 0 or 3 but never more than the
        // name holds.
        EXPECT_LE(ap->ssidLength, 3) << length;
    }
    // HT operation names channel 36 and overrides DS channel 6. The rate list with its 802.11b
    // rates therefore sets protocol A and not B or G, and the VHT element yields 80 MHz. RSN
    // outranks the WPA element behind it.
    const auto ap = full.parse();
    EXPECT_EQ(ap->widthMhz, 80);
    EXPECT_EQ(ap->security, AccessPoint::SecurityWpa2);
    EXPECT_EQ(ap->protocols,
              AccessPoint::ProtocolN | AccessPoint::ProtocolAc | AccessPoint::ProtocolA | AccessPoint::ProtocolAx);
}
