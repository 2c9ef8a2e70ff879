#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace demo {

using Bytes = std::vector<uint8_t>;

// One Wi-Fi network of the demo surroundings, described as an instrument
// would hear it.
struct DemoNetwork {
    std::string ssid; // empty: a hidden network
    std::array<uint8_t, 6> bssid;
    int band;          // AccessPoint::Band
    uint8_t channel;   // primary channel
    int widthMhz;      // 20, 40, 80 or 160
    int secondary;     // AccessPoint::SecondaryChannel of a 40 MHz network
    uint8_t segment1;  // centre channel of an 80 or 160 MHz network
    uint8_t segment2;  // second segment of a 160 MHz network
    uint8_t protocols; // AccessPoint::Protocol bits
    int security;      // AccessPoint::Security
    int cipher;        // AccessPoint::Cipher
    int levelDbm;
    uint32_t rateKbps;
};

// A dozen networks on 2.4 GHz and five on 5 GHz, with every width,
// security and cipher the views distinguish; two are the demo's
// "Free WiFi" networks.
const std::vector<DemoNetwork>& demoNetworks();

// The 64-byte checksummed record of families 6 and 7 (family 6 numbers its
// protocols instead of setting bits), with the level moved by levelShift.
Bytes accessPointRecord(const DemoNetwork& network, bool protocolIndex, int levelShift);

// The 802.11 beacon frame the network sends, from its frame-control field.
Bytes beaconFrame(const DemoNetwork& network);

} // namespace demo
