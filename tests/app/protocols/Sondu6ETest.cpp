/*
 * Checks AccessoryProtocolSondu6E from discovery through authentication to settings and spectrum
 * data. A discover reply supplies both the calibration for later sweeps and an encrypted
 * challenge, from which the authentication answer is built if the object was given secrets.
 * Settings commands need neither a reply nor secrets, so their fixture works with a bare protocol
 * object and an AppState. Features that the family lacks must answer with fixed refusals.
 */
#include "Packets.h"

#include "protocols/AccessoryProtocolSondu6E.h"
#include "records/HardwareInfo.h"
#include "state/AppState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// The same set must reach the protocol object and the helpers that encrypt or decrypt, otherwise
// the challenge does not survive the round trip.
AuthenticationSecrets madeUpSondu6ESecrets()
{
    AuthenticationSecrets s;
    s.key = {0xA1B2, 0xC3D4, 0xE5F6, 0x0718, 0x293A, 0x4B5C, 0x6D7E, 0x8F90};
    s.roundConstant = 0x3E9B;
    s.answerAddend = 0x5C;
    return s;
}

// The run counts down through zero, so its last six bytes are large enough to overflow when the
// addend is added.
const uint8_t plainChallenge[16] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0xFF, 0xFE, 0xFD, 0xFC, 0xFB, 0xFA};

// Two calibration groups differ on purpose of the checks: multiplier 0.5, offset -120 and raw
// noise 20 give a floor of -110, while 0.25, -110 and 40 give -100. Mixing up the bands therefore
// changes the results. The encrypted challenge fills the last 16 bytes, from 52 to 67.
Packet sondu6EDiscoverReply(uint8_t candidate = 3)
{
    Packet p(68, {0xAA, 0x60, 12, 2, candidate});
    for (int i = 0; i < 12; ++i)
        p.set(8 + i, static_cast<uint8_t>(0xC0 + i));
    p.setFloat(20, 0.5f).setFloat(24, -120.0f).set(32, 20);
    p.setFloat(36, 0.25f).setFloat(40, -110.0f).set(48, 40);
    uint8_t challenge[16];
    std::memcpy(challenge, plainChallenge, 16);
    // The cipher works in place on eight bytes, so the 16-byte challenge takes two calls, the
    // second starting at byte 8.
    encryptAuthenticationBlock(challenge, madeUpSondu6ESecrets());
    encryptAuthenticationBlock(challenge + 8, madeUpSondu6ESecrets());
    std::copy(challenge, challenge + 16, p.bytes.begin() + 52);
    return p;
}

TEST(Sondu6EDiscover, FillsThreeBandsAndAsksForAuthentication)
{
    AccessoryProtocolSondu6E proto(madeUpSondu6ESecrets());
    HardwareInfo h;
    const Packet reply = sondu6EDiscoverReply();
    ASSERT_EQ(proto.parseDiscoverReply(reply.data(), reply.size(), &h), 0);
    EXPECT_EQ(h.product, 12);
    EXPECT_TRUE(h.requiresAuthentication);
    EXPECT_TRUE(h.supports2p4GHz && h.supports5GHz && h.supports6GHz && h.supportsRssiZoom);
    EXPECT_FALSE(h.supportsSsid || h.supportsPower || h.hasBattery);
    EXPECT_EQ(h.siliconId, "c0c1c2c3c4c5c6c7c8c9cacb");
    EXPECT_EQ(h.bandPoints, (std::array<int32_t, 4>{0, 256, 512, 768}));
    // Rows are 256 less the raw noise floor: 256 - 20 = 236 and 256 - 40 = 216. The 6 GHz entry is
    // 236 because that band shares the calibration of the 2.4 GHz band. The first entry has no
    // points and keeps all 256.
    EXPECT_EQ(h.heatMapRows, (std::array<int32_t, 4>{256, 236, 216, 236}));
    EXPECT_FLOAT_EQ(h.calibration6GHz.multiplier, 0.5f);
    EXPECT_FLOAT_EQ(h.calibration6GHz.offset, -120.0f);
    EXPECT_FLOAT_EQ(h.range5GHz.minimum, -100.0f);
    EXPECT_EQ(h.noiseFloorRaw[3], 20);
    // A band that the device lacks is marked by NaN, not by zero, which would be a valid level.
    EXPECT_TRUE(std::isnan(h.subGhzRange.minimum));
    EXPECT_EQ(proto.getAuthenticationResponseSize(), 20);

    const std::string text = proto.describeDevice();
    EXPECT_EQ(text.substr(0, 26), "Product Name: Sondu Ostra\n");
    EXPECT_NE(text.find("Spectrum (6E): Enabled\nSilicon ID: c0c1c2c3c4c5c6c7c8c9cacb\n"), std::string::npos);
    EXPECT_NE(text.find("Noise: 6E:-110.00000dBm (20)\n"), std::string::npos);

    // Another candidate number changes the name, and a second parse on the same object replaces
    // what the first one stored.
    const Packet partner = sondu6EDiscoverReply(10);
    ASSERT_EQ(proto.parseDiscoverReply(partner.data(), partner.size(), nullptr), 0);
    EXPECT_EQ(proto.describeDevice().substr(0, 27), "Product Name: Tavik Pellam\n");

    // One byte short gives -2; a full reply with another product number gives -99.
    EXPECT_EQ(proto.parseDiscoverReply(reply.data(), 67, nullptr), -2);
    EXPECT_EQ(proto.parseDiscoverReply(Packet(reply).set(2, 10).data(), 68, nullptr), -99);
}

// The answer built from a discover reply decrypts to the challenge plus the
// addend, and is the same each time it is built.
TEST(Sondu6EAuthentication, AnswersTheDiscoverChallenge)
{
    AccessoryProtocolSondu6E proto(madeUpSondu6ESecrets());
    const Packet reply = sondu6EDiscoverReply();
    ASSERT_EQ(proto.parseDiscoverReply(reply.data(), reply.size(), nullptr), 0);
    uint8_t first[20], second[20];
    ASSERT_EQ(proto.buildAuthenticationResponse(first, 20), 20);
    ASSERT_EQ(proto.buildAuthenticationResponse(second, 20), 20);
    EXPECT_EQ(0, std::memcmp(first, second, 20));
    // The answer has a 4-byte header and then two encrypted blocks. Decrypting overwrites the
    // buffer, so the comparison with the second answer has to come before this.
    decryptAuthenticationBlock(first + 4, madeUpSondu6ESecrets());
    decryptAuthenticationBlock(first + 12, madeUpSondu6ESecrets());
    // The sum wraps within a byte: 0xFF + 0x5C = 0x15B, which leaves 0x5B.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(first[4 + i], static_cast<uint8_t>(plainChallenge[i] + 0x5C));

    const uint8_t refused[] = {0xAA, 0x00, 0x46, 0x00};
    // Starts as true so that the refusal must really be written. The return value 0 only says that
    // the status packet was understood, not that access was granted.
    bool accepted = true;
    EXPECT_EQ(proto.parseAuthenticationStatus(refused, 4, &accepted), 0);
    EXPECT_FALSE(accepted);

    // Without secrets discovery still succeeds, and only the building of an answer fails.
    AccessoryProtocolSondu6E unkeyed(std::nullopt);
    EXPECT_EQ(unkeyed.parseDiscoverReply(reply.data(), reply.size(), nullptr), 0);
    EXPECT_EQ(unkeyed.buildAuthenticationResponse(first, 20), -1);
}

// GoogleTest creates a new fixture for each test, so a channel selection set in one cannot leak
// into another.
struct SettingsFixture : ::testing::Test {
    AccessoryProtocolSondu6E proto{std::nullopt};
    AppState state;
    uint8_t command[400];

    // Filling the buffer with 0xEE first means that a zero found later was written by the builder.
    // A failed ASSERT here leaves only this helper, and the calling test goes on.
    void build(SpectrumBand band)
    {
        state.spectrumSettings.band = band;
        std::memset(command, 0xEE, sizeof command);
        ASSERT_EQ(proto.buildSettingsCommand(command, 400, &state), 400);
    }
    unsigned u16(unsigned at) const { return wire::readU16(command + at); }
};

TEST_F(SettingsFixture, SixGigahertzPlan)
{
    build(SpectrumBand::Ghz6);
    EXPECT_EQ(command[0], 0xAA);
    EXPECT_EQ(command[1], 0x90);
    EXPECT_EQ(command[2], 0x02);
    EXPECT_EQ(command[3], 1);
    EXPECT_EQ(command[388], 3);
    EXPECT_EQ(command[397], 2);
    // Twelve segments of 24 bytes are in use. They start at byte 4 and end at 291, so the rest of
    // the table, 292 to 387, must be zero.
    EXPECT_EQ(command[398], 12);
    EXPECT_EQ(command[399], 0x53);
    EXPECT_EQ(command[396], 0);
    EXPECT_EQ(u16(392), 0u);
    EXPECT_EQ(u16(394), 0u);
    const uint8_t segment0[24] = {0x00, 0x40, 0x00, 0xEC, 0xC4, 0x1E, 0xEE, 0x23, 0x03, 0x7A, 0x0F, 0x00,
                                  0x07, 0x01, 0x03, 0x0A, 0x00, 0x00, 0x14, 0x05, 0,    0,    0,    0};
    EXPECT_EQ(0, std::memcmp(command + 4, segment0, 24));
    const uint8_t* segment11 = command + 4 + 11 * 24;
    EXPECT_EQ(segment11[2], 1);
    // Read high byte first, this pair is 6225 and the one in segment 0 is 5125: a rise of 1100
    // over eleven segments.
    EXPECT_EQ(segment11[18], 0x18);
    EXPECT_EQ(segment11[19], 0x51);
    EXPECT_EQ(command[4 + 8 * 24 + 2], 0);
    EXPECT_EQ(command[4 + 9 * 24 + 2], 1);
    for (int i = 292; i < 388; ++i)
        ASSERT_EQ(command[i], 0) << i;
    for (int i = 389; i < 392; ++i)
        ASSERT_EQ(command[i], 0) << i;
}

TEST_F(SettingsFixture, OtherBandsAndZoom)
{
    build(SpectrumBand::SubGhz);
    EXPECT_EQ(command[388], 1);
    EXPECT_EQ(command[397], 0);
    EXPECT_EQ(command[398], 1);
    EXPECT_EQ(u16(4), 256u);
    EXPECT_EQ(command[4 + 10], 0x2F);
    EXPECT_EQ(command[4 + 15], 0x10);
    EXPECT_EQ(u16(4 + 18), 1600u);
    // With a single segment in use, everything behind its 24 bytes must be cleared up to byte 387.
    for (int i = 28; i < 388; ++i)
        ASSERT_EQ(command[i], 0) << i;

    // The selection is given with its start above its end, and the command must still be built
    // with both positions filled in. State has to be set before build, which reads it.
    state.channelSelectionActive = true;
    state.selectionStartMHz = 5190.0f;
    state.selectionEndMHz = 5170.0f;
    build(SpectrumBand::Ghz5);
    EXPECT_EQ(command[3], 2);
    EXPECT_EQ(command[388], 2);
    EXPECT_EQ(command[398], 8);
    EXPECT_EQ(command[4 + 6], 0xBC);
    // The last of eight segments lies 7 * 90 = 630 above the base of 4345.
    EXPECT_EQ(u16(4 + 7 * 24 + 18), 4345u + 630u);
    EXPECT_EQ(command[396], 1);
    EXPECT_EQ(u16(392), 17u);
    EXPECT_EQ(u16(394), 15u);

    uint8_t small[399];
    EXPECT_EQ(proto.buildSettingsCommand(small, 399, &state), -1);
}

TEST(Sondu6ESpectrum, SixGigahertzSweepUsesTheLowBandCalibration)
{
    AccessoryProtocolSondu6E proto(std::nullopt);
    const Packet reply = sondu6EDiscoverReply();
    ASSERT_EQ(proto.parseDiscoverReply(reply.data(), reply.size(), nullptr), 0);
    Packet sweep(772, {0xAA, 0xA2, 2});
    // Raw 0 is raised to floor 20 and gives -110, and raw 100 gives 100 * 0.5 - 120 = -70. The
    // other calibration would turn raw 100 into -85, so these values show which one was used.
    sweep.set(4, 0).set(5, 100).set(771, 255);
    // A sweep takes 4 + 768 = 772 bytes. One less means that more data is awaited (-1), whereas a
    // wrong third byte is an error (-99).
    EXPECT_EQ(proto.getFrameLength(sweep.data(), 771), -1);
    EXPECT_EQ(proto.getFrameLength(sweep.data(), 772), 772);
    EXPECT_EQ(proto.getFrameLength(Packet(sweep).set(2, 3).data(), 772), -99);
    EXPECT_EQ(proto.getFrameLength(Packet(4, {0xAA, 0x00}).data(), 4), 4);
    EXPECT_EQ(proto.getFrameLength(Packet(4, {0xAA, 0xE0}).data(), 4), -2);

    std::vector<float> values(768);
    unsigned count = 0;
    int band = 0;
    uint8_t index = 0;
    ASSERT_EQ(proto.parseSpectrumPacket(sweep.data(), 772, values.data(), 768, &count, &band, &index), 0);
    EXPECT_EQ(count, 768u);
    EXPECT_EQ(band, 4);
    EXPECT_EQ(index, 2);
    EXPECT_FLOAT_EQ(values[0], -110.0f);
    EXPECT_FLOAT_EQ(values[1], -70.0f);
    EXPECT_FLOAT_EQ(values[767], 7.5f);
    EXPECT_EQ(proto.parseSpectrumPacket(sweep.data(), 772, values.data(), 767, &count, &band, &index), -2);
    EXPECT_EQ(proto.parseSpectrumPacket(Packet(sweep).set(2, 3).data(), 772, values.data(), 768, &count, &band, &index),
              -99);
}

TEST(Sondu6EFeatures, CommandsAndMissingFeatures)
{
    AccessoryProtocolSondu6E proto(std::nullopt);
    uint8_t buffer[8] = {};
    ASSERT_EQ(proto.buildStreamControlCommand(buffer, 8), 4);
    // The command ends in a zero byte, so it is compared by length and not as a string.
    EXPECT_EQ(0, std::memcmp(buffer, "\xAA\x04\x06\x00", 4));
    EXPECT_EQ(proto.buildStreamControlCommand(buffer, 3), -1);
    // For a missing feature the request size is 0, the builder returns -1 and the parser returns
    // -99.
    EXPECT_EQ(proto.getSsidScanRequestSize(), 0);
    EXPECT_EQ(proto.buildSsidScanRequest(buffer, 8, 1, {}), -1);
    EXPECT_EQ(proto.getBatteryVoltageRequestSize(), 0);
    EXPECT_EQ(proto.parseBatteryVoltage(buffer, 4, nullptr), -99);
    EXPECT_FALSE(proto.supportsSsidScan());
}

} // namespace
