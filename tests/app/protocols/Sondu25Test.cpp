/*
 * Runs discover, spectrum, access-point and settings data through one protocol class and compares
 * the decoded fields with values worked out by hand. A discover reply has to be parsed before a
 * spectrum packet, because the protocol object keeps the calibration and noise floor that turn raw
 * bytes into levels. Access-point records are built and sealed by local helpers, then parsed into
 * a list. One test also switches a flag in the application-wide state and puts it back at its end.
 */
#include "Packets.h"

#include "protocols/AccessoryProtocolSondu25.h"
#include "radio/AccessPoint.h"
#include "state/AppState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// Passing 0 for the last flag makes a device without 5 GHz, while the 5 GHz calibration bytes stay
// in the reply.
Packet sondu25DiscoverReply(uint8_t band5 = 'S')
{
    Packet p(56, {0xAA, 0x60, 7, 5, 1, 0, 0, 0, 'S', 'S', band5});
    for (int i = 0; i < 12; ++i)
        p.set(12 + i, static_cast<uint8_t>(0xA0 + i));
    // A level is raw * multiplier + offset, so the noise floor here is 30 * 0.5 - 110 = -95 dBm.
    // On the next line it is 41 * 0.25 - 100 = -89.75 dBm.
    p.setFloat(24, 0.5f).setFloat(28, -110.0f).set(36, 30);
    p.setFloat(40, 0.25f).setFloat(44, -100.0f).set(52, 41);
    return p;
}

TEST(Sondu25Discover, FillsBothBands)
{
    AccessoryProtocolSondu25 proto;
    HardwareInfo h;
    const Packet reply = sondu25DiscoverReply();
    ASSERT_EQ(proto.parseDiscoverReply(reply.data(), reply.size(), &h), 0);
    EXPECT_EQ(h.product, 7);
    EXPECT_EQ(h.version, 5);
    EXPECT_EQ(h.candidate, 1);
    EXPECT_EQ(h.siliconId, "a0a1a2a3a4a5a6a7a8a9aaab");
    EXPECT_EQ(h.supports2p4GHz, 1);
    EXPECT_EQ(h.supports5GHz, 1);
    EXPECT_EQ(h.ssid2p4GHz, 1);
    EXPECT_EQ(h.ssid5GHz, 1);
    EXPECT_EQ(h.supportsPower, 0);
    EXPECT_EQ(h.ssidWithoutScanPhases, 0);
    EXPECT_EQ(h.utilizationScale[0], 256);
    EXPECT_EQ(h.utilizationScale[1], 512);
    EXPECT_EQ(h.powerTracePoints, 0);
    EXPECT_EQ(h.bandPoints[2], 512);
    // The row count comes to 256 minus the raw noise floor, so raw values under the floor get no
    // row.
    EXPECT_EQ(h.heatMapRows[1], 226); // 256 - (−95 + 110) / 0.5
    EXPECT_EQ(h.heatMapRows[2], 215); // 256 - (−89.75 + 100) / 0.25
    EXPECT_FLOAT_EQ(h.sweepPeriodSeconds[2], 1.25f);
    EXPECT_FLOAT_EQ(h.ssidNextDelaySeconds, 4.0f);
    EXPECT_TRUE(h.powerTimeScales.empty());
    // Without power measurement the related fields hold markers for absence: no time scales, index
    // -1 and not-a-number limits.
    EXPECT_EQ(h.rollThresholdIndex, -1);
    EXPECT_TRUE(std::isnan(h.powerRange.minimum));
    EXPECT_FLOAT_EQ(h.range2p4GHz.minimum, -95.0f);
    // The top of the range is the largest raw byte: 255 * 0.5 - 110 = 17.5.
    EXPECT_FLOAT_EQ(h.range2p4GHz.maximum, 17.5f);
    EXPECT_FLOAT_EQ(h.range5GHz.minimum, -89.75f);
    EXPECT_FLOAT_EQ(h.range5GHz.maximum, -36.25f);
    EXPECT_FLOAT_EQ(h.calibration5GHz.multiplier, 0.25f);
    EXPECT_FALSE(h.powerCalibration.present());
    EXPECT_EQ(h.noiseFloorRaw[1], 30);
    EXPECT_EQ(h.noiseFloorRaw[2], 41);

    const std::string text = proto.describeDevice();
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(text.rfind("Product Name: Sondu Tern\nProduct Id: 7\n", 0), 0u);
    EXPECT_NE(text.find("Spectrum (5GHz): Enabled\nSSID: Enabled\n"), std::string::npos);
    EXPECT_NE(text.find("Noise: 5 GHz:-89.75000dBm (41)\n"), std::string::npos);
}

TEST(Sondu25Discover, WithoutFiveGigahertz)
{
    AccessoryProtocolSondu25 proto;
    HardwareInfo h;
    const Packet reply = sondu25DiscoverReply(0);
    ASSERT_EQ(proto.parseDiscoverReply(reply.data(), reply.size(), &h), 0);
    EXPECT_EQ(h.supports5GHz, 0);
    EXPECT_EQ(h.ssid5GHz, 0);
    // Not-a-number never equals itself, so the absent range needs isnan instead of a comparison.
    EXPECT_TRUE(std::isnan(h.range5GHz.minimum) && std::isnan(h.range5GHz.maximum));
    EXPECT_FALSE(h.calibration5GHz.present());
    // The reply still carries 41 at offset 52, so 0 shows that the byte is ignored when the band
    // is absent.
    EXPECT_EQ(h.noiseFloorRaw[2], 0);
    EXPECT_EQ(proto.parseDiscoverReply(reply.data(), 55, &h), -2);
}

TEST(Sondu25Spectrum, OneSweepPerPacketAndEmptyPackets)
{
    AccessoryProtocolSondu25 proto;
    const Packet reply = sondu25DiscoverReply();
    // The spectrum checks below depend on the calibration kept from this call. The caller's own
    // copy is optional, hence the null.
    ASSERT_EQ(proto.parseDiscoverReply(reply.data(), reply.size(), nullptr), 0);

    Packet five(516, {0xAA, 0xA0, 1});
    // Halving the index spreads the raw bytes 0 to 255 over 512 points, two neighbours to each
    // value.
    for (int i = 0; i < 512; ++i)
        five.set(4 + i, static_cast<uint8_t>(i / 2));
    std::vector<float> levels(768);
    unsigned count = 0;
    int band = 0;
    // Starts at a value the parser should not give, so the 0 checked below must have been written.
    uint8_t index = 255;
    ASSERT_EQ(proto.parseSpectrumPacket(five.data(), 516, levels.data(), 768, &count, &band, &index), 0);
    EXPECT_EQ(count, 512u);
    EXPECT_EQ(band, 2);
    EXPECT_EQ(index, 0);
    // Raw 0 would be -100 dBm, but levels under the noise floor are raised to it. Raw 100 is above
    // the floor and stays at -75 dBm.
    EXPECT_FLOAT_EQ(levels[0], -89.75f); // noise floor
    EXPECT_FLOAT_EQ(levels[511], 255 * 0.25f - 100.0f);
    EXPECT_FLOAT_EQ(levels[200], 100 * 0.25f - 100.0f);
    // A packet one byte short and an output array one value short both give -2, while a band
    // selector of 2 gives -99.
    EXPECT_EQ(proto.parseSpectrumPacket(five.data(), 515, levels.data(), 768, &count, &band, &index), -2);
    EXPECT_EQ(proto.parseSpectrumPacket(five.data(), 516, levels.data(), 511, &count, &band, &index), -2);
    EXPECT_EQ(proto.parseSpectrumPacket(Packet(five).set(2, 2).data(), 516, levels.data(), 768, &count, &band, &index),
              -99);

    Packet two(260, {0xAA, 0xA0, 0});
    // The other band's calibration applies here: 100 * 0.5 - 110 = -60 dBm.
    std::fill(two.bytes.begin() + 4, two.bytes.end(), 100);
    ASSERT_EQ(proto.parseSpectrumPacket(two.data(), 260, levels.data(), 768, &count, &band, &index), 0);
    EXPECT_EQ(count, 256u);
    EXPECT_EQ(band, 1);
    EXPECT_FLOAT_EQ(levels[255], -60.0f);

    const uint8_t empty[] = {0xAA, 0xA1, 0x00, 0x00};
    // Set to a non-zero value first, because an empty packet counts as success and must still
    // write a count of 0.
    count = 9;
    EXPECT_EQ(proto.getFrameLength(empty, 4), 4);
    EXPECT_EQ(proto.parseSpectrumPacket(empty, 4, levels.data(), 768, &count, &band, &index), 0);
    EXPECT_EQ(count, 0u);

    float power[1000];
    bool triggered;
    EXPECT_EQ(proto.parsePowerPacket(five.data(), 516, power, 1000, &count, &index, &triggered), -99);
}

// Lays out one record field by field: signal level at 2, BSSID at 4, name length and name from 12,
// protocols and band from 45, and the two segments at 50. Sealing comes last, as the checksum
// covers all the bytes before it.
std::vector<uint8_t> record(uint8_t channel, uint8_t bandFlag, uint8_t protocols, uint16_t flags, uint8_t seg1,
                            uint8_t seg2, uint8_t lastBssidByte = 1)
{
    std::vector<uint8_t> r(64, 0);
    r[1] = channel;
    wire::writeU16(&r[2], static_cast<uint16_t>(-50));
    const uint8_t bssid[6] = {0x10, 0x20, 0x30, 0x40, 0x50, lastBssidByte};
    std::copy(bssid, bssid + 6, r.begin() + 4);
    wire::writeU16(&r[10], flags);
    r[12] = 4;
    std::memcpy(&r[13], "Home", 4);
    r[45] = protocols;
    r[46] = bandFlag;
    r[50] = seg1;
    r[51] = seg2;
    wire::writeU32(&r[52], (1u << 22) | (1u << 2));
    return sealRecord(r);
}

TEST(Sondu25Ssid, WidensVhtNetworksFromTheirSegments)
{
    AccessoryProtocolSondu25 proto;
    const uint8_t ac = AccessPoint::ProtocolA | AccessPoint::ProtocolN | AccessPoint::ProtocolAc;
    struct Case {
        uint8_t bandFlag, protocols, seg1, seg2;
        int width;
    } cases[] = {
        {0, ac, 42, 0, 80},   {0, ac, 50, 0, 160}, {0, ac, 42, 106, 160}, {0, ac, 42, 7, 40}, {0, ac, 42, 50, 160},
        {0, ac, 42, 255, 80}, {0, ac, 255, 0, 40}, {0, 0x0C, 42, 0, 40},  {1, ac, 42, 0, 40},
    };
    // The primary channel is 36 and the fallback width is 40 MHz. Segment 42 alone gives 80, while
    // 50, or 42 together with 50 or 106, gives 160. A second segment of 7 brings the width back to
    // 40, but 255 counts as no second segment. Without the ac bit, or with the 2.4 GHz flag, the
    // segments are kept in the result but do not widen the network.
    for (const Case& c : cases) {
        const Packet p = ssidPacket({record(36, c.bandFlag, c.protocols, 0x0C00, c.seg1, c.seg2)});
        AccessPointList aps;
        ASSERT_EQ(proto.parseSsidRecords(p.data(), p.size(), nullptr, nullptr, &aps), 0);
        ASSERT_EQ(aps.size(), 1u);
        EXPECT_EQ(aps[0]->widthMhz, c.width) << int(c.seg1) << "/" << int(c.seg2);
        EXPECT_EQ(aps[0]->segment1, c.seg1);
        EXPECT_EQ(aps[0]->segment2, c.seg2);
        EXPECT_EQ(aps[0]->protocols, c.protocols & 0x1F);
    }
}

TEST(Sondu25Ssid, FlagsSkipsAndLogLines)
{
    AccessoryProtocolSondu25 proto;
    std::vector<std::string> lines;
    proto.setScreenLog([&](ScreenLogLevel, const std::string& line) { lines.push_back(line); });

    // The helper has already sealed this record, so clearing the BSSID makes the checksum stale.
    // It is sealed again when the packet is put together.
    std::vector<uint8_t> noBssid = record(36, 0, 0x18, 0x0800, 0, 0);
    std::fill(noBssid.begin() + 4, noBssid.begin() + 10, 0);
    const Packet p =
        ssidPacket({record(36, 0, 0x18, 0x0C00, 42, 0), record(6, 1, 0x07, 0x0800, 0, 0), sealRecord(noBssid),
                    record(0, 0, 0x08, 0x0800, 0, 0), record(255, 0, 0x08, 0x0800, 0, 0)},
                   0xE1);
    bool start = false;
    bool complete = false;
    AccessPointList aps;
    ASSERT_EQ(proto.parseSsidRecords(p.data(), p.size(), &start, &complete, &aps), 0);
    // The low bit of 0xE1 marks the start. The packet is also the last one, as it holds 5 records,
    // fewer than the full 20.
    EXPECT_TRUE(start);
    EXPECT_TRUE(complete);
    // The zero BSSID and the channels 0 and 255 are skipped without failing the packet.
    ASSERT_EQ(aps.size(), 2u);
    EXPECT_EQ(aps[1]->band, AccessPoint::Band24Ghz);
    ASSERT_EQ(lines.size(), 2u); // the 2.4 GHz record is not logged
    EXPECT_EQ(lines[1], "0) Home CH: 36 BW:80 SB:0 Alt: 42 0 Sec 4 Enc: 2 a/ac/  0c00");

    std::vector<std::vector<uint8_t>> twenty(20, record(1, 1, 1, 0x0800, 0, 0));
    const Packet full = ssidPacket(twenty, 0xE0);
    // Both flags are still true from the first packet, so the false values below must have been
    // written. The list is optional.
    ASSERT_EQ(proto.parseSsidRecords(full.data(), full.size(), &start, &complete, nullptr), 0);
    EXPECT_FALSE(start);
    EXPECT_FALSE(complete);
    twenty.pop_back();
    const Packet nineteen = ssidPacket(twenty, 0xE0);
    ASSERT_EQ(proto.parseSsidRecords(nineteen.data(), nineteen.size(), &start, &complete, nullptr), 0);
    EXPECT_TRUE(complete);
}

TEST(Sondu25Ssid, DemoNetworksAreRenamedOnlyWithoutAnInstrument)
{
    AccessoryProtocolSondu25 proto;
    const auto& demo = AccessoryProtocolSondu25::demoBssid;
    std::vector<uint8_t> a = record(6, 1, 1, 0x0800, 0, 0);
    std::copy(demo.begin(), demo.end(), a.begin() + 4);
    std::vector<uint8_t> b = a;
    // Changes only the lowest bit of the BSSID's last byte. The demo match has to accept this
    // neighbour as well as the exact address.
    b[9] ^= 1;
    const Packet p = ssidPacket({sealRecord(a), sealRecord(b), record(6, 1, 1, 0x0800, 0, 0)});

    // This is the shared instance that the parser consults, so the flag set in the loop would
    // otherwise reach later tests in the same process.
    AppState& state = *AppState::getInstance();
    for (bool connected : {false, true}) {
        state.deviceConnected = connected;
        AccessPointList aps;
        ASSERT_EQ(proto.parseSsidRecords(p.data(), p.size(), nullptr, nullptr, &aps), 0);
        ASSERT_EQ(aps.size(), 3u);
        const std::string expected = connected ? "Home" : "Free WiFi";
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(aps[i]->ssid.data()), aps[i]->ssidLength), expected);
        // The third network is no demo address and keeps its four-letter name in both rounds.
        EXPECT_EQ(aps[2]->ssidLength, 4);
    }
    state.deviceConnected = false;
}

TEST(Sondu25Settings, SelectsTheBand)
{
    AccessoryProtocolSondu25 proto;
    static AppState state;
    uint8_t b[8];
    state.spectrumSettings.band = SpectrumBand::Ghz5;
    ASSERT_EQ(proto.buildSettingsCommand(b, 8, &state), 8);
    // Byte 4 counts the commands, 1 here and 2 in the next, so both must come from the same
    // protocol object. Byte 5 is 1 for 5 GHz and 0 for 2.4 GHz.
    EXPECT_EQ(std::vector<uint8_t>(b, b + 8), (std::vector<uint8_t>{0xAA, 0x08, 0x02, 0x53, 1, 1, 0, 0}));
    state.spectrumSettings.band = SpectrumBand::Ghz2p4;
    ASSERT_EQ(proto.buildSettingsCommand(b, 8, &state), 8);
    EXPECT_EQ(std::vector<uint8_t>(b, b + 8), (std::vector<uint8_t>{0xAA, 0x08, 0x02, 0x53, 2, 0, 0, 0}));
    EXPECT_EQ(proto.buildSettingsCommand(b, 7, &state), -1);
    EXPECT_EQ(proto.buildSettingsCommand(b, 8, nullptr), -1);
}

} // namespace
