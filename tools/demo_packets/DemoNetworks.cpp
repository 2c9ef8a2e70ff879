/*
 * Holds a fixed table of demo Wi-Fi networks and turns an entry into the bytes an instrument would
 * report for it. One encoder fills a fixed-layout record closed by a checksum; the other builds a
 * beacon frame out of tagged elements, with small helpers supplying the cipher and key-management
 * bodies. Both encoders work from their arguments alone and return a fresh buffer, so calls do not
 * affect each other.
 */
#include "DemoNetworks.h"

#include "protocols/AccessoryProtocolSondu25.h"
#include "protocols/WireFormat.h"
#include "radio/AccessPoint.h"

#include <algorithm>
#include <numeric>

namespace demo {

namespace {

using AP = AccessPoint;

// The two "Free WiFi" entries share demoBssid except for the lowest bit of its last byte. A last
// byte of 0x37 would become 0x36 for lowBit 0 and stay 0x37 for lowBit 1. lowBit must be 0 or 1,
// as a larger value would alter bits the mask keeps.
std::array<uint8_t, 6> freeWifiBssid(uint8_t lowBit)
{
    std::array<uint8_t, 6> bssid = AccessoryProtocolSondu25::demoBssid;
    bssid[5] = static_cast<uint8_t>((bssid[5] & 0xFE) | lowBit);
    return bssid;
}

// Packs security and cipher into one word: one bit for the security type, ORed with the cipher
// bits. WPA2 with CCMP gives 1 << 22 | 1 << 2 = 0x400004, with the mixed cipher 0x400006. Open and
// WEP ignore the cipher, and an unlisted security value sets all bits.
uint32_t securityFlags(int security, int cipher)
{
    static constexpr uint32_t tkip = 1u << 1, ccmp = 1u << 2;
    const uint32_t ciphers = cipher == AP::CipherTkip    ? tkip
                             : cipher == AP::CipherCcmp  ? ccmp
                             : cipher == AP::CipherMixed ? tkip | ccmp
                                                         : 0;
    switch (security) {
    case AP::SecurityOpen:
        return 0;
    case AP::SecurityWps:
        return 1u << 20 | ciphers;
    case AP::SecurityWpa:
        return 1u << 21 | ciphers;
    case AP::SecurityWpa2:
        return 1u << 22 | ciphers;
    case AP::SecurityWep:
        return 1u;
    default:
        return 0xFFFFFFFFu;
    }
}

void append(Bytes& out, std::initializer_list<uint8_t> bytes) { out.insert(out.end(), bytes); }

// Appends id, length and body. The length is a single byte, so a body must not exceed 255 bytes,
// or a reader would lose its place in the elements that follow.
void element(Bytes& out, uint8_t id, const Bytes& body)
{
    out.push_back(id);
    out.push_back(static_cast<uint8_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
}

uint8_t cipherSuite(int cipher) { return cipher == AP::CipherTkip ? 2 : 4; }

// The pairwise suites of a cipher choice under the given OUI.
Bytes suites(int cipher, std::initializer_list<uint8_t> oui)
{
    // A two-byte little-endian count comes first, then four bytes per suite. Mixed under 00 0F AC
    // gives 02 00, 00 0F AC 02, 00 0F AC 04, ten bytes in all; a single cipher gives six.
    Bytes out;
    const std::vector<uint8_t> types =
        cipher == AP::CipherMixed ? std::vector<uint8_t>{2, 4} : std::vector<uint8_t>{cipherSuite(cipher)};
    append(out, {static_cast<uint8_t>(types.size()), 0});
    for (uint8_t type : types) {
        out.insert(out.end(), oui);
        out.push_back(type);
    }
    return out;
}

Bytes rsnBody(int cipher)
{
    // The group cipher is CCMP only when the network uses CCMP alone. A mixed network takes TKIP
    // (2) here, because group traffic must be readable by stations that know only TKIP.
    Bytes body{1, 0, 0x00, 0x0F, 0xAC, cipher == AP::CipherCcmp ? uint8_t{4} : uint8_t{2}};
    const Bytes pairwise = suites(cipher, {0x00, 0x0F, 0xAC});
    body.insert(body.end(), pairwise.begin(), pairwise.end());
    append(body, {1, 0, 0x00, 0x0F, 0xAC, 2, 0, 0});
    return body;
}

// WPA travels in a vendor element, so the body opens with an OUI and type 1 before the version.
// The group cipher is TKIP whatever cipher is passed, and no capability bytes follow as they do in
// rsnBody.
Bytes wpaBody(int cipher)
{
    Bytes body{0x00, 0x50, 0xF2, 1, 1, 0, 0x00, 0x50, 0xF2, 2};
    const Bytes pairwise = suites(cipher, {0x00, 0x50, 0xF2});
    body.insert(body.end(), pairwise.begin(), pairwise.end());
    append(body, {1, 0, 0x00, 0x50, 0xF2, 2});
    return body;
}

} // namespace

const std::vector<DemoNetwork>& demoNetworks()
{
    // Entries are filled by position, so their values must keep the order of DemoNetwork's fields.
    // Segments hold centre channels, not primary ones: primary 36 at 80 MHz spans channels 36 to
    // 48 and is centred on 42. As a static local the table is built once, and the returned
    // reference stays valid until the program ends.
    static const std::vector<DemoNetwork> networks = {
        {"Morvane-Office",
         {0x02, 0x10, 0x22, 0x31, 0x40, 0x01},
         AP::Band24Ghz,
         1,
         20,
         AP::SecondaryNone,
         0,
         0,
         AP::ProtocolB | AP::ProtocolG | AP::ProtocolN,
         AP::SecurityWpa2,
         AP::CipherCcmp,
         -52,
         144400},
        {"Harbor Cafe",
         {0x02, 0x10, 0x22, 0x31, 0x40, 0x02},
         AP::Band24Ghz,
         6,
         40,
         AP::SecondaryAbove,
         0,
         0,
         AP::ProtocolB | AP::ProtocolG | AP::ProtocolN,
         AP::SecurityWpa2,
         AP::CipherCcmp,
         -61,
         300000},
        {"Free WiFi", freeWifiBssid(0), AP::Band24Ghz, 11, 20, AP::SecondaryNone, 0, 0, AP::ProtocolB | AP::ProtocolG,
         AP::SecurityOpen, AP::CipherNone, -58, 54000},
        {"LabNet",
         {0x02, 0x10, 0x22, 0x31, 0x40, 0x04},
         AP::Band24Ghz,
         11,
         20,
         AP::SecondaryNone,
         0,
         0,
         AP::ProtocolB | AP::ProtocolG,
         AP::SecurityWpa,
         AP::CipherMixed,
         -70,
         54000},
        {"PrinterSetup",
         {0x02, 0x10, 0x22, 0x31, 0x40, 0x05},
         AP::Band24Ghz,
         3,
         20,
         AP::SecondaryNone,
         0,
         0,
         AP::ProtocolB | AP::ProtocolG | AP::ProtocolN,
         AP::SecurityWps,
         AP::CipherCcmp,
         -75,
         72200},
        {"Legacy-b",
         {0x02, 0x10, 0x22, 0x31, 0x40, 0x06},
         AP::Band24Ghz,
         9,
         20,
         AP::SecondaryNone,
         0,
         0,
         AP::ProtocolB,
         AP::SecurityWep,
         AP::CipherNone,
         -80,
         11000},
        {"",
         {0x02, 0x10, 0x22, 0x31, 0x40, 0x07},
         AP::Band24Ghz,
         1,
         20,
         AP::SecondaryNone,
         0,
         0,
         AP::ProtocolB | AP::ProtocolG | AP::ProtocolN,
         AP::SecurityWpa2,
         AP::CipherCcmp,
         -83,
         72200},
        {"Guest-Lounge",
         {0x02, 0x10, 0x22, 0x31, 0x40, 0x08},
         AP::Band24Ghz,
         6,
         20,
         AP::SecondaryNone,
         0,
         0,
         AP::ProtocolB | AP::ProtocolG | AP::ProtocolN,
         AP::SecurityOpen,
         AP::CipherNone,
         -66,
         72200},
        {"SensorNet",
         {0x02, 0x10, 0x22, 0x31, 0x40, 0x09},
         AP::Band24Ghz,
         4,
         20,
         AP::SecondaryNone,
         0,
         0,
         AP::ProtocolB | AP::ProtocolG | AP::ProtocolN,
         AP::SecurityWpa2,
         AP::CipherCcmp,
         -78,
         65000},
        {"Warehouse-2G",
         {0x02, 0x10, 0x22, 0x31, 0x40, 0x0A},
         AP::Band24Ghz,
         11,
         40,
         AP::SecondaryBelow,
         0,
         0,
         AP::ProtocolB | AP::ProtocolG | AP::ProtocolN,
         AP::SecurityWpa2,
         AP::CipherMixed,
         -73,
         150000},
        {"Studio",
         {0x02, 0x10, 0x22, 0x31, 0x40, 0x0B},
         AP::Band24Ghz,
         8,
         20,
         AP::SecondaryNone,
         0,
         0,
         AP::ProtocolB | AP::ProtocolG,
         AP::SecurityWpa,
         AP::CipherTkip,
         -85,
         54000},
        {"Kiosk",
         {0x02, 0x10, 0x22, 0x31, 0x40, 0x0C},
         AP::Band24Ghz,
         13,
         20,
         AP::SecondaryNone,
         0,
         0,
         AP::ProtocolB | AP::ProtocolG | AP::ProtocolN,
         AP::SecurityWps,
         AP::CipherCcmp,
         -81,
         72200},
        {"Morvane-5G",
         {0x02, 0x10, 0x22, 0x31, 0x50, 0x01},
         AP::Band5Ghz,
         36,
         80,
         AP::SecondaryAbove,
         42,
         0,
         AP::ProtocolA | AP::ProtocolN | AP::ProtocolAc,
         AP::SecurityWpa2,
         AP::CipherCcmp,
         -55,
         866700},
        {"Free WiFi", freeWifiBssid(1), AP::Band5Ghz, 44, 40, AP::SecondaryAbove, 0, 0, AP::ProtocolA | AP::ProtocolN,
         AP::SecurityOpen, AP::CipherNone, -66, 300000},
        {"Studio160",
         {0x02, 0x10, 0x22, 0x31, 0x50, 0x03},
         AP::Band5Ghz,
         100,
         160,
         AP::SecondaryAbove,
         106,
         114,
         AP::ProtocolA | AP::ProtocolN | AP::ProtocolAc,
         AP::SecurityWpa2,
         AP::CipherMixed,
         -72,
         1733300},
        {"Harbor Cafe 5G",
         {0x02, 0x10, 0x22, 0x31, 0x50, 0x04},
         AP::Band5Ghz,
         149,
         20,
         AP::SecondaryNone,
         0,
         0,
         AP::ProtocolA | AP::ProtocolN,
         AP::SecurityWpa2,
         AP::CipherCcmp,
         -64,
         144400},
        {"Warehouse",
         {0x02, 0x10, 0x22, 0x31, 0x50, 0x05},
         AP::Band5Ghz,
         157,
         80,
         AP::SecondaryBelow,
         155,
         0,
         AP::ProtocolA | AP::ProtocolN | AP::ProtocolAc,
         AP::SecurityWpa2,
         AP::CipherTkip,
         -77,
         433300},
    };
    return networks;
}

Bytes accessPointRecord(const DemoNetwork& n, bool protocolIndex, int levelShift)
{
    Bytes r(64, 0);
    r[1] = n.channel;
    // A negative level is stored as two's complement: -52 dBm with no shift becomes 0xFFCC.
    wire::writeU16(r.data() + 2, static_cast<uint16_t>(static_cast<int16_t>(n.levelDbm + levelShift)));
    std::copy(n.bssid.begin(), n.bssid.end(), r.begin() + 4);
    // Wider 5 GHz networks report 40 MHz and name their centre segments.
    const unsigned widthCode = n.widthMhz == 20 ? 2 : 3;
    const unsigned secondaryCode = n.secondary == AP::SecondaryAbove ? 1 : n.secondary == AP::SecondaryBelow ? 2 : 0;
    wire::writeU16(r.data() + 10, static_cast<uint16_t>(widthCode << 10 | secondaryCode << 8));
    r[12] = static_cast<uint8_t>(n.ssid.size());
    // The name field runs from byte 13 to 44, with the protocol byte right behind it, so ssid must
    // not exceed 32 bytes. The unused tail stays zero from the initial fill.
    std::copy(n.ssid.begin(), n.ssid.end(), r.begin() + 13);
    if (protocolIndex)
        r[45] = (n.protocols & AP::ProtocolN) ? 4 : (n.protocols & AP::ProtocolG) ? 2 : 1;
    else
        r[45] = n.protocols & 0x1F;
    r[46] = n.band == AP::Band5Ghz ? 0 : 1;
    r[47] = 0;
    r[50] = n.segment1;
    r[51] = n.segment2;
    wire::writeU32(r.data() + 52, securityFlags(n.security, n.cipher));
    wire::writeU32(r.data() + 56, n.rateKbps);
    // Has to come last, as it covers the 63 bytes before it. The checksum makes all 64 bytes add
    // up to 0 modulo 256: a sum of 1000 leaves 232 and stores 24, while a sum of 1024 gives 256,
    // which the cast turns into 0.
    const unsigned sum = std::accumulate(r.begin(), r.end() - 1, 0u);
    r[63] = static_cast<uint8_t>(256 - sum % 256);
    return r;
}

// The fixed header comes first, then the elements chosen by band, protocol and security. WEP has
// no element of its own: it shows as the privacy bit (0x10) set without an RSN or WPA element.
Bytes beaconFrame(const DemoNetwork& n)
{
    const bool secured = n.security != AP::SecurityOpen;
    Bytes f;
    f.reserve(256);
    append(f, {0x80, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    f.insert(f.end(), n.bssid.begin(), n.bssid.end());
    f.insert(f.end(), n.bssid.begin(), n.bssid.end());
    append(f, {0x10, 0x00}); // sequence
    f.insert(f.end(), 8, 0); // timestamp
    append(f, {0x64, 0x00}); // beacon interval
    append(f, {static_cast<uint8_t>(secured ? 0x11 : 0x01), 0x00});

    element(f, 0, Bytes(n.ssid.begin(), n.ssid.end()));
    const bool band5 = n.band == AP::Band5Ghz;
    // Rates count in steps of 500 kb/s, with the top bit marking a basic rate: 0x8C is 0x80 + 12,
    // a basic rate of 6 Mb/s.
    if (band5)
        element(f, 1, {0x8C, 0x12, 0x98, 0x24, 0xB0, 0x48, 0x60, 0x6C});
    else if (n.protocols & AP::ProtocolG)
        element(f, 1, {0x82, 0x84, 0x8B, 0x96, 0x0C, 0x12, 0x18, 0x24});
    else
        element(f, 1, {0x82, 0x84, 0x8B, 0x96});
    if (!band5)
        element(f, 3, {n.channel});
    if (n.security == AP::SecurityWpa2)
        element(f, 48, rsnBody(n.cipher));
    if (n.protocols & AP::ProtocolN) {
        Bytes capabilities(26, 0);
        capabilities[0] = n.widthMhz > 20 ? 0x02 : 0x00;
        capabilities[3] = 0xFF; // MCS 0-7
        capabilities[4] = 0xFF; // MCS 8-15
        element(f, 45, capabilities);
        Bytes operation(22, 0);
        operation[0] = n.channel;
        // 0x04 permits widths above 20 MHz, and the low two bits place the secondary channel, 1
        // above or 3 below. The byte is 0x05 for "Harbor Cafe" and 0x07 for "Warehouse-2G".
        if (n.widthMhz > 20)
            operation[1] = static_cast<uint8_t>(0x04 | (n.secondary == AP::SecondaryBelow ? 3 : 1));
        element(f, 61, operation);
    }
    if (n.protocols & AP::ProtocolAc) {
        Bytes capabilities(12, 0);
        capabilities[0] = n.widthMhz == 160 ? 0x04 : 0x00;
        capabilities[4] = 0xFA; // MCS 0-9 on two streams
        capabilities[5] = 0xFF;
        capabilities[8] = 0xFA;
        capabilities[9] = 0xFF;
        element(f, 191, capabilities);
        // Width code 1 serves both 80 and 160 MHz. The second segment tells them apart: 0 for 80
        // MHz, and for 160 MHz a centre 8 channels from the first, as in 106 and 114.
        element(f, 192, {1, n.segment1, n.segment2, 0xFC, 0xFF});
    }
    if (n.security == AP::SecurityWpa)
        element(f, 221, wpaBody(n.cipher));
    // A WPS network is presented as an RSN network with an extra vendor element of type 4.
    if (n.security == AP::SecurityWps) {
        element(f, 48, rsnBody(n.cipher));
        element(f, 221, {0x00, 0x50, 0xF2, 4, 0x10, 0x4A, 0x00, 0x01, 0x10});
    }
    return f;
}

} // namespace demo
