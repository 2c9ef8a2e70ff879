/*
 * Feeds hand-built byte packets to AccessoryProtocolSondu2 and compares the decoded records, float
 * levels, access points and command bytes with values worked out by hand. A parsed discover reply
 * leaves calibration in the protocol object, so the sample and settings tests parse one before
 * anything else, while the access point tests need none. Parsers return 0 on success and builders
 * return the command length; negative results tell the kinds of refusal apart. The packet helpers
 * hold the byte layout, so a change of offset there shifts what the tests below expect.
 */
#include "Packets.h"

#include "protocols/AccessoryProtocolSondu2.h"
#include "radio/AccessPoint.h"
#include "state/AppState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// Bytes 16 to 32 hold the 17 identity bytes, 0x00, 0x0F up to 0xF0, which makes a shifted or cut
// copy show in the hex text. Two multiplier and offset pairs follow: power at 36 and 40, signal
// level at 44 and 48. Raw noise 60 at byte 56 means 60 * 0.5 - 120 = -90 dBm. The power argument
// lands in byte 9 and switches the power feature on or off.
Packet sondu2DiscoverReply(uint8_t power = 1)
{
    Packet p(60, {0xAA, 0x60, 6, 4, 2, 2, 3, 50, 1, power, 0, 0, 0, 0, 31, 32});
    for (int i = 0; i < 17; ++i)
        p.set(16 + i, static_cast<uint8_t>(i * 15));
    p.setFloat(36, 0.25f).setFloat(40, 3.0f).setFloat(44, 0.5f).setFloat(48, -120.0f);
    p.set(56, 60);
    return p;
}

TEST(Sondu2Discover, FillsCalibrationAndHardwareRecord)
{
    AccessoryProtocolSondu2 proto;
    HardwareInfo h;
    const Packet reply = sondu2DiscoverReply();
    ASSERT_EQ(proto.parseDiscoverReply(reply.data(), reply.size(), &h), 0);

    EXPECT_EQ(h.product, 6);
    EXPECT_EQ(h.version, 4);
    EXPECT_EQ(h.candidate, 2);
    EXPECT_EQ(h.identityExtra, (std::array<uint8_t, 3>{0, 3, 50}));
    EXPECT_EQ(h.fpgaProtocol, 31);
    EXPECT_EQ(h.fpgaVersion, 32);
    EXPECT_EQ(h.siliconId, "000f1e2d3c4b5a69788796a5b4c3d2e1f0");
    EXPECT_EQ(h.supports2p4GHz, 1);
    EXPECT_EQ(h.ssid2p4GHz, 1);
    EXPECT_EQ(h.supportsSsid, 0);
    EXPECT_EQ(h.supportsAttenuator, 0);
    EXPECT_EQ(h.supportsPower, 1);
    EXPECT_EQ(h.attenuatorPresent, 1);
    EXPECT_EQ(h.attenuationStepCount, 0u);
    EXPECT_EQ(h.modeFlags[0], 1);
    EXPECT_EQ(h.modeFlags[3], 1);
    EXPECT_EQ(h.keepPolling, 0);
    EXPECT_EQ(h.utilizationScale[0], 256);
    EXPECT_EQ(h.powerTracePoints, 1000);
    EXPECT_EQ(h.bandPoints[1], 245);
    EXPECT_EQ(h.heatMapRows[1], 196); // 256 - (−90 + 120) / 0.5
    EXPECT_FLOAT_EQ(h.sweepPeriodSeconds[1], 0.2f);
    EXPECT_FLOAT_EQ(h.ssidFirstDelaySeconds, 110.0f);
    EXPECT_FLOAT_EQ(h.ssidNextDelaySeconds, 20.0f);
    EXPECT_EQ(h.powerTimeScales.size(), 18u);
    // The power offset 3.0 of the reply is used as −2.0.
    EXPECT_FLOAT_EQ(h.powerCalibration.multiplier, 0.25f);
    EXPECT_FLOAT_EQ(h.powerCalibration.offset, -2.0f);
    EXPECT_FLOAT_EQ(h.powerRange.minimum, -2.0f);
    // The raw top value gives 255 * 0.25 - 2 = 61.75, so the cut at 0 is what decides the upper
    // end of the range.
    EXPECT_FLOAT_EQ(h.powerRange.maximum, 0.0f); // −2 .. 61.75 cut at 0
    EXPECT_FLOAT_EQ(h.range2p4GHz.minimum, -90.0f);
    // The minimum is the noise floor and the maximum comes from the largest raw byte: 255 * 0.5 -
    // 120 = 7.5.
    EXPECT_FLOAT_EQ(h.range2p4GHz.maximum, 7.5f);
    EXPECT_FLOAT_EQ(h.calibration2p4GHz.offset, -120.0f);
    EXPECT_FALSE(h.calibration5GHz.present());
    EXPECT_EQ(h.noiseFloorRaw[1], 60);

    const std::string text = proto.describeDevice();
    // A reverse search that starts at position 0 can only match there, so this tests how the text
    // begins.
    EXPECT_EQ(text.rfind("Product Name: Sondu-Aria Duet\n", 0), 0u);
    EXPECT_NE(text.find("NumRF: 2\n"), std::string::npos);
    EXPECT_NE(text.find("Silicon ID: 000f1e2d3c4b5a69788796a5b4c3d2e1f0\n"), std::string::npos);
    EXPECT_NE(text.find("RSSI Noise: -90.00000dBm (60)\n"), std::string::npos);
    EXPECT_NE(text.find("Power (M,b): (0.25000,-2.00000)\n"), std::string::npos);

    // With power byte 0 the name loses its last word. Passing a null record is allowed, and
    // describeDevice still has its data, because the protocol object keeps what it parsed.
    AccessoryProtocolSondu2 aria;
    const Packet noPower = sondu2DiscoverReply(0);
    ASSERT_EQ(aria.parseDiscoverReply(noPower.data(), noPower.size(), nullptr), 0);
    EXPECT_EQ(aria.describeDevice().rfind("Product Name: Sondu-Aria\n", 0), 0u);
    // Product byte 7 instead of 6 is refused. The changed copy is a temporary that lives until the
    // end of the full expression, so its data pointer stays valid during the call.
    EXPECT_EQ(aria.parseDiscoverReply(Packet(noPower).set(2, 7).data(), 60, nullptr), -99);
}

TEST(Sondu2Packets, PowerAndSpectrumConvertEveryByte)
{
    AccessoryProtocolSondu2 proto;
    const Packet reply = sondu2DiscoverReply();
    ASSERT_EQ(proto.parseDiscoverReply(reply.data(), reply.size(), nullptr), 0);

    // The samples start at byte 4, and 250 bytes are left over after the thousandth. Taking the
    // remainder by 251 keeps the pattern out of step with blocks of 256.
    Packet power(1254, {0xAA, 0x33, 0xFF, 0xFF});
    for (int i = 0; i < 1000; ++i)
        power.set(4 + i, static_cast<uint8_t>(i % 251));
    std::vector<float> samples(1000);
    unsigned count = 0;
    // Index and trigger flag start with values other than the expected ones, so the checks pass
    // only if the parser writes them.
    uint8_t index = 255;
    bool triggered = false;
    ASSERT_EQ(proto.parsePowerPacket(power.data(), power.size(), samples.data(), 1000, &count, &index, &triggered), 0);
    EXPECT_EQ(count, 1000u);
    EXPECT_EQ(index, 3);
    EXPECT_TRUE(triggered);
    // The largest sample is 250 * 0.25 - 2 = 60.5. It is expected unchanged, so the display range
    // that ends at 0 must not limit the samples themselves.
    for (int i = 0; i < 1000; ++i)
        ASSERT_FLOAT_EQ(samples[i], (i % 251) * 0.25f - 2.0f) << i;
    // Room for 999 floats is one too few, and the packet is refused rather than shortened.
    EXPECT_EQ(proto.parsePowerPacket(power.data(), power.size(), samples.data(), 999, &count, &index, &triggered), -2);

    Packet spectrum(260, {0xAA, 0xA5});
    for (int i = 0; i < 256; ++i)
        spectrum.set(4 + i, static_cast<uint8_t>(i));
    // The buffer has room for 768 levels, but the count must report only the 256 that the packet
    // carries.
    std::vector<float> levels(768);
    int band = 0;
    ASSERT_EQ(proto.parseSpectrumPacket(spectrum.data(), 260, levels.data(), 768, &count, &band, &index), 0);
    EXPECT_EQ(count, 256u);
    EXPECT_EQ(band, 1);
    EXPECT_EQ(index, 0);
    EXPECT_FLOAT_EQ(levels[0], -90.0f); // raised to the noise floor
    // Raw 60 is exactly the floor, 60 * 0.5 - 120 = -90, so raw 0 and raw 60 give the same level.
    EXPECT_FLOAT_EQ(levels[60], -90.0f);
    EXPECT_FLOAT_EQ(levels[255], 7.5f);
}

// Builds one 64-byte access point record. The name field runs from byte 13 to 44, so a name may
// have at most 32 bytes before it meets the protocol code at 45. Sealing comes last because the
// checksum depends on the other bytes.
std::vector<uint8_t> record(uint8_t channel, const char* name, uint8_t protocol, uint32_t security,
                            uint16_t flags = 0x0800, uint8_t bandFlag = 1)
{
    std::vector<uint8_t> r(64, 0);
    r[1] = channel;
    // The level is signed but travels as an unsigned word: -67 becomes 65469 and must be read back
    // as signed.
    wire::writeU16(&r[2], static_cast<uint16_t>(-67));
    const uint8_t bssid[6] = {0x10, 0x20, 0x30, 0x40, 0x50, channel};
    std::copy(bssid, bssid + 6, r.begin() + 4);
    wire::writeU16(&r[10], flags);
    r[12] = static_cast<uint8_t>(std::strlen(name));
    std::memcpy(&r[13], name, std::strlen(name));
    r[45] = protocol;
    r[46] = bandFlag;
    r[47] = 0;
    wire::writeU32(&r[52], security);
    wire::writeU32(&r[56], 54000);
    return sealRecord(r);
}

TEST(Sondu2Ssid, ParsesRecordsAndSkipsBadChecksums)
{
    AccessoryProtocolSondu2 proto;
    std::vector<std::string> lines;
    proto.setScreenLog([&](ScreenLogLevel level, const std::string& line) {
        EXPECT_EQ(level, ScreenLogLevel::accessPointRecord);
        lines.push_back(line);
    });

    std::vector<uint8_t> broken = record(6, "broken", 2, 0);
    broken[63] += 1; // sums to 1 modulo 256
    std::vector<uint8_t> hidden = record(11, "HIDDN", 1, 1u << 20, 0x0D00);
    hidden[13] = 0;
    // Clearing the first name byte changes the sum, so the record needs a new seal or it would be
    // dropped like the broken one.
    hidden = sealRecord(hidden);
    // Four records go in and three should come out. In the security words, bit 2 alone gives CCMP,
    // while bits 1 and 2 together give the mixed cipher.
    const Packet p = ssidPacket({record(1, "Office", 4, (1u << 22) | (1u << 2)), broken, hidden,
                                 record(3, "Lab", 9, (1u << 1) | (1u << 2), 0x0A00, 0)},
                                0xE0, 1);

    bool start = false;
    bool complete = false;
    AccessPointList aps;
    ASSERT_EQ(proto.parseSsidRecords(p.data(), p.size(), &start, &complete, &aps), 0);
    EXPECT_TRUE(start);
    EXPECT_TRUE(complete);
    ASSERT_EQ(aps.size(), 3u);

    const AccessPoint& office = *aps[0];
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(office.ssid.data()), office.ssidLength), "Office");
    EXPECT_EQ(office.channel, 1);
    EXPECT_FLOAT_EQ(office.levelDbm, -67.0f);
    EXPECT_EQ(office.bssid, (std::array<uint8_t, 6>{0x10, 0x20, 0x30, 0x40, 0x50, 1}));
    EXPECT_EQ(office.networkType, AccessPoint::NetworkInfrastructure);
    EXPECT_EQ(office.band, AccessPoint::Band24Ghz);
    EXPECT_EQ(office.protocols, AccessPoint::ProtocolN);
    EXPECT_EQ(office.widthMhz, 20);
    EXPECT_EQ(office.secondaryChannel, AccessPoint::SecondaryNone);
    EXPECT_EQ(office.security, AccessPoint::SecurityWpa2);
    EXPECT_EQ(office.cipher, AccessPoint::CipherCcmp);
    EXPECT_EQ(office.maxDataRateKbps, 54000u);

    const AccessPoint& h = *aps[1];
    // The stored length is still 5, but a name that starts with a zero byte counts as hidden: the
    // length becomes 0 and the whole name field is cleared.
    EXPECT_EQ(h.ssidLength, 0);
    EXPECT_EQ(h.ssid, (std::array<uint8_t, 32>{}));
    EXPECT_EQ(h.widthMhz, 40);
    EXPECT_EQ(h.secondaryChannel, AccessPoint::SecondaryAbove);
    EXPECT_EQ(h.security, AccessPoint::SecurityWps);
    EXPECT_EQ(h.cipher, AccessPoint::CipherNone);
    EXPECT_EQ(h.protocols, AccessPoint::ProtocolB);

    const AccessPoint& lab = *aps[2];
    EXPECT_EQ(lab.band, AccessPoint::Band5Ghz);
    EXPECT_EQ(lab.protocols, 0); // code 9 is none
    EXPECT_EQ(lab.secondaryChannel, AccessPoint::SecondaryBelow);
    EXPECT_EQ(lab.security, AccessPoint::SecurityUnknown);
    EXPECT_EQ(lab.cipher, AccessPoint::CipherMixed);

    // One separator line plus three records. The broken record logs nothing but keeps its position
    // in the count, which is why the last line is numbered 3 and not 2.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "--------------");
    EXPECT_EQ(lines[1], "0) Office CH: 1 BW:20 SB:0 Alt: 0 0 Sec 4 Enc: 2");
    EXPECT_EQ(lines[3], "3) Lab CH: 3 BW:20 SB:2 Alt: 0 0 Sec -1 Enc: 3");
}

TEST(Sondu2Ssid, HeaderOnlyAndShortPackets)
{
    AccessoryProtocolSondu2 proto;
    int logged = 0;
    proto.setScreenLog([&](ScreenLogLevel, const std::string&) { ++logged; });
    // A packet without records is valid: it sets the start flag, adds no access point and logs a
    // single line.
    const Packet empty = ssidPacket({}, 0xE0, 1);
    bool start = false;
    bool complete = false;
    AccessPointList aps;
    ASSERT_EQ(proto.parseSsidRecords(empty.data(), empty.size(), &start, &complete, &aps), 0);
    EXPECT_TRUE(start);
    EXPECT_TRUE(aps.empty());
    EXPECT_EQ(logged, 1);

    const Packet one = ssidPacket({record(1, "A", 1, 0)});
    // A missing last byte and a length below the header both give -2, while a null pointer gives
    // -3 and a wrong first byte gives -1.
    EXPECT_EQ(proto.parseSsidRecords(one.data(), one.size() - 1, &start, &complete, &aps), -2);
    EXPECT_EQ(proto.parseSsidRecords(one.data(), 3, &start, &complete, &aps), -2);
    EXPECT_EQ(proto.parseSsidRecords(nullptr, 68, &start, &complete, &aps), -3);
    EXPECT_EQ(proto.parseSsidRecords(Packet(one).set(0, 0).data(), one.size(), &start, &complete, &aps), -1);
    // The list may be null. The start flag was true from the first packet, so false here proves
    // that the parser writes it in both cases.
    ASSERT_EQ(proto.parseSsidRecords(one.data(), one.size(), &start, &complete, nullptr), 0);
    EXPECT_FALSE(start);
    EXPECT_TRUE(aps.empty());
}

TEST(Sondu2Ssid, LengthBeyondTheFieldIsCut)
{
    AccessoryProtocolSondu2 proto;
    // All 32 name bytes are filled and no zero ends them, so only the limit of 32 keeps the
    // claimed length of 200 from running into the fields behind the name.
    std::vector<uint8_t> r = record(1, "x", 1, 0);
    std::fill(r.begin() + 13, r.begin() + 45, 'z');
    r[12] = 200;
    const Packet p = ssidPacket({sealRecord(r)});
    std::string line;
    proto.setScreenLog([&](ScreenLogLevel, const std::string& l) { line = l; });
    AccessPointList aps;
    ASSERT_EQ(proto.parseSsidRecords(p.data(), p.size(), nullptr, nullptr, &aps), 0);
    ASSERT_EQ(aps.size(), 1u);
    EXPECT_EQ(aps[0]->ssidLength, 32);
    EXPECT_EQ(line, "0) " + std::string(32, 'z') + " CH: 1 BW:20 SB:0 Alt: 0 0 Sec 0 Enc: 0");
}

TEST(Sondu2Settings, SpectrumRollingAndTriggeredPower)
{
    AccessoryProtocolSondu2 proto;
    static AppState state;
    const Packet reply = sondu2DiscoverReply();
    // Parsing must come first: the raw trigger level expected further down depends on the power
    // calibration in this reply.
    ASSERT_EQ(proto.parseDiscoverReply(reply.data(), reply.size(), &state.hardware), 0);
    uint8_t b[20];

    state.commonSettings.displayMode = DisplayMode::spectrum;
    state.powerSettings.timeScaleIndex = 15;
    ASSERT_EQ(proto.buildSettingsCommand(b, sizeof b, &state), 20);
    // Comparing all 20 bytes also proves that the fields used for power mode stay zero in spectrum
    // mode.
    EXPECT_EQ(std::vector<uint8_t>(b, b + 20),
              (std::vector<uint8_t>{0xAA, 0x14, 0x02, 0x53, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    state.commonSettings.displayMode = DisplayMode::power;
    state.powerSettings.timeScaleIndex = 1; // below the roll threshold
    ASSERT_EQ(proto.buildSettingsCommand(b, sizeof b, &state), 20);
    EXPECT_EQ(b[4], 2);
    EXPECT_EQ(b[5], 13);
    EXPECT_EQ(b[9], 2);
    EXPECT_EQ(wire::readU32(b + 12), 1u);
    EXPECT_EQ(wire::readU32(b + 16), 1u);

    // 1000 samples over 10 divisions of 1 s: 100 samples per second.
    state.powerSettings.timeScaleIndex = 0;
    // Index 0 is not below a threshold of 0, so power mode now takes the triggered branch instead
    // of rolling.
    state.hardware.rollThresholdIndex = 0;
    state.powerSettings.triggerPower = TriggerSource::power;
    state.powerSettings.triggerAuto = TriggerMode::automatic;
    state.powerSettings.analogLevel = 10.0f; // (10 + 2) / 0.25 = 48
    state.powerSettings.analogSlope = TriggerSlope::rising;
    state.powerSettings.triggerPosition = 0.5f;
    state.powerSettings.triggerHoldoff = 20.0f;
    // Times are sent as sample counts at 100 per second. Hold-off 20 s is 2000 samples; taking
    // away the 550 samples of the trigger offset leaves 1450.
    ASSERT_EQ(proto.buildSettingsCommand(b, sizeof b, &state), 20);
    EXPECT_EQ(b[5], 17);
    EXPECT_EQ(wire::readU16(b + 6), 48);
    EXPECT_EQ(b[8], 1);
    EXPECT_EQ(b[9], 1);
    EXPECT_EQ(wire::readU32(b + 16), 550u);  // (5 + 0.5) s
    EXPECT_EQ(wire::readU32(b + 12), 1450u); // hold-off end 2000 less the offset
    EXPECT_EQ(proto.buildSettingsCommand(b, 19, &state), -1);
}

} // namespace
