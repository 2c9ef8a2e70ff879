/*
 * Checks AccessoryProtocolSonduS1G, whose discover reply says which frequency ranges exist and
 * thereby decides the name, the spectrum support and the calibration. Sweeps are converted with
 * the calibration of the last parsed reply, while framing and settings work without one. The
 * settings builder also keeps a running sequence number in the object, so the order and number of
 * calls show in its output. Malformed packets and missing features are told apart by their
 * negative results.
 */
#include "Packets.h"

#include "protocols/AccessoryProtocolSonduS1G.h"
#include "records/HardwareInfo.h"
#include "state/AppState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Bytes 8 and 9 announce the two ranges, 'S' for present and 0 for absent. Twelve identity bytes
// follow from 12 to 23. Multiplier 0.5, offset -120 and raw noise 20 put the floor at 20 * 0.5 -
// 120 = -110 dBm.
Packet sonduS1GDiscoverReply(uint8_t range900, uint8_t range433)
{
    Packet p(40, {0xAA, 0x60, 11, 4, 2, 0, 0, 0, range900, range433});
    for (int i = 0; i < 12; ++i)
        p.set(12 + i, static_cast<uint8_t>(0x0A + i));
    p.setFloat(24, 0.5f).setFloat(28, -120.0f).set(36, 20);
    return p;
}

TEST(SonduS1GDiscover, BothRangesNameTheMarl)
{
    AccessoryProtocolSonduS1G proto;
    EXPECT_TRUE(proto.supportsSsidScan()); // until a reply says otherwise
    HardwareInfo h;
    const Packet reply = sonduS1GDiscoverReply('S', 'S');
    ASSERT_EQ(proto.parseDiscoverReply(reply.data(), reply.size(), &h), 0);
    EXPECT_EQ(h.product, 11);
    EXPECT_EQ(h.version, 4);
    EXPECT_EQ(h.candidate, 2);
    EXPECT_EQ(h.siliconId, "0a0b0c0d0e0f101112131415");
    EXPECT_TRUE(h.supportsSubGhz && h.supports900MHz && h.supports433MHz && h.supports315MHz);
    EXPECT_FALSE(h.requiresAuthentication || h.supports2p4GHz || h.supportsSsid || h.supportsPower);
    // The answer changes from true to false through parsing alone, so a caller should ask again
    // after discovery.
    EXPECT_FALSE(proto.supportsSsidScan());
    EXPECT_EQ(h.reservedCount, 256);
    EXPECT_EQ(h.bandPoints[0], 256);
    EXPECT_EQ(h.bandPoints[1], 0);
    EXPECT_EQ(h.heatMapRows[0], 256 - 20); // (noise - b) / M = 20 raw steps
    EXPECT_FLOAT_EQ(h.subGhzCalibration.multiplier, 0.5f);
    EXPECT_FLOAT_EQ(h.subGhzRange.minimum, -110.0f);
    EXPECT_FLOAT_EQ(h.subGhzRange.maximum, 7.5f);
    EXPECT_EQ(h.noiseFloorRaw[0], 20);
    EXPECT_TRUE(std::isnan(h.range2p4GHz.minimum));
    EXPECT_EQ(h.modeFlags[1], 1);
    EXPECT_EQ(h.modeFlags[2], 0);
    // The whole text is compared, so line order, the five decimals and the missing space after
    // "Noise:" are all fixed here.
    EXPECT_EQ(proto.describeDevice(), "Product Name: Sondu Marl\nProduct Id: 11\nVersion No: 4\nCandidate: 2\n"
                                      "Supported Band: 779 - 928 MHz\n"
                                      "Conversion MHz (M,b): (0.50000,-120.00000)\n"
                                      "Noise:-110.00000dBm (20)\n");
}

// A reply without any range is still accepted with 0. Its calibration and noise bytes are filled
// in but must not be used: the record shows NaN and 0 instead, and the text has no name line.
TEST(SonduS1GDiscover, NoRangeMeansNoSpectrum)
{
    AccessoryProtocolSonduS1G proto;
    HardwareInfo h;
    const Packet reply = sonduS1GDiscoverReply(0, 0);
    ASSERT_EQ(proto.parseDiscoverReply(reply.data(), reply.size(), &h), 0);
    EXPECT_FALSE(proto.supportsSpectrum());
    EXPECT_FALSE(h.supportsSubGhz);
    EXPECT_TRUE(std::isnan(h.subGhzCalibration.multiplier) && std::isnan(h.subGhzCalibration.offset));
    EXPECT_EQ(h.noiseFloorRaw[0], 0);
    const std::string text = proto.describeDevice();
    EXPECT_EQ(text.find("Product Name"), std::string::npos);
    EXPECT_NE(text.find("Supported Band: \n"), std::string::npos);

    // Only the second range is present now. Parsing on the same object must replace the earlier
    // state and bring the name back.
    const Packet sedge = sonduS1GDiscoverReply(0, 'S');
    ASSERT_EQ(proto.parseDiscoverReply(sedge.data(), sedge.size(), nullptr), 0);
    EXPECT_EQ(proto.describeDevice().substr(0, 26), "Product Name: Sondu Sedge\n");
}

// Each call spoils one thing in an otherwise good reply, which ties every result to one cause:
// null pointer -3, short length -2, first byte -1, packet type -4, product -99.
TEST(SonduS1GDiscover, RejectsOtherReplies)
{
    AccessoryProtocolSonduS1G proto;
    const Packet good = sonduS1GDiscoverReply('S', 0);
    EXPECT_EQ(proto.parseDiscoverReply(nullptr, 40, nullptr), -3);
    EXPECT_EQ(proto.parseDiscoverReply(good.data(), 39, nullptr), -2);
    EXPECT_EQ(proto.parseDiscoverReply(Packet(good).set(0, 0xAB).data(), 40, nullptr), -1);
    EXPECT_EQ(proto.parseDiscoverReply(Packet(good).set(1, 0xA0).data(), 40, nullptr), -4);
    EXPECT_EQ(proto.parseDiscoverReply(Packet(good).set(2, 10).data(), 40, nullptr), -99);
}

TEST(SonduS1GSettings, CommandCarriesSequenceAndRegion)
{
    struct Case {
        uint8_t region;
        uint8_t code;
    };
    // Regions 1 and 5 pass through unchanged and 7 is sent as 1, while 6, 9 and 255 fall back to
    // code 0.
    const Case cases[] = {{0, 0}, {1, 1}, {5, 5}, {6, 0}, {7, 1}, {9, 0}, {255, 0}};
    // One object serves all the cases because the sequence number lives in it; creating it inside
    // the loop would restart the count.
    AccessoryProtocolSonduS1G proto;
    AppState state;
    uint8_t sequence = 0;
    for (const Case& c : cases) {
        state.spectrumSettings.subGhzRegion = static_cast<SubGhzRegion>(c.region);
        uint8_t buffer[72];
        std::memset(buffer, 0xEE, sizeof buffer);
        ASSERT_EQ(proto.buildSettingsCommand(buffer, 72, &state), 72);
        EXPECT_EQ(buffer[0], 0xAA);
        EXPECT_EQ(buffer[1], 0x48);
        EXPECT_EQ(buffer[2], 0x02);
        EXPECT_EQ(buffer[3], 0x53);
        // The first command carries 1, not 0, and the number grows by one with each successful
        // build.
        EXPECT_EQ(buffer[4], ++sequence);
        EXPECT_EQ(buffer[5], c.code) << int(c.region);
        // The buffer was filled with 0xEE, so these zeros prove that the builder clears the unused
        // tail.
        for (int i = 6; i < 72; ++i)
            ASSERT_EQ(buffer[i], 0) << i;
    }
    uint8_t small[71];
    // A buffer one byte too short and a null state give the same result.
    EXPECT_EQ(proto.buildSettingsCommand(small, 71, &state), -1);
    EXPECT_EQ(proto.buildSettingsCommand(small, 72, nullptr), -1);
}

TEST(SonduS1GFraming, FrameLengths)
{
    struct Case {
        std::vector<uint8_t> bytes;
        unsigned available;
        int length;
    };
    // A positive result is the frame length. -1 asks for more bytes, -2 marks a packet type that
    // is not handled, and -3 a wrong first byte. These meanings differ from those of
    // parseDiscoverReply, where -1 is the wrong first byte. Type 0xA1 is complete with 4 bytes,
    // but 0xA0 with the same 4 bytes still waits for 260.
    const Case cases[] = {
        {{0xAA}, 1, -1},
        {{0xAB, 0x40}, 2, -3},
        {{0xAA, 0x00}, 4, -2}, // authentication status: not this family's
        {{0xAA, 0xE0}, 4, -2}, // access points
        {{0xAA, 0x40, 0}, 3, 3},
        {{0xAA, 0x60}, 39, -1},
        {{0xAA, 0x60}, 40, 40},
        {{0xAA, 0xC0, 0}, 3, -1}, // stream-control acknowledgement still arriving
        {{0xAA, 0xC0, 0, 0}, 4, 4},
        {{0xAA, 0xA1, 0, 0}, 4, 4}, // the empty spectrum packet
        {{0xAA, 0xA0, 0, 0}, 4, -1},
        {{0xAA, 0xA0}, 260, 260},
    };
    AccessoryProtocolSonduS1G proto;
    for (const Case& c : cases) {
        std::vector<uint8_t> data = c.bytes;
        // A row lists only the leading bytes; zeros pad the data up to the available length, and
        // the maximum keeps a longer row from being cut.
        data.resize(std::max<size_t>(data.size(), c.available));
        EXPECT_EQ(proto.getFrameLength(data.data(), c.available), c.length) << int(c.bytes[1]) << "/" << c.available;
    }
}

TEST(SonduS1GSpectrum, LevelsAreRaisedToTheNoiseFloor)
{
    AccessoryProtocolSonduS1G proto;
    const Packet reply = sonduS1GDiscoverReply('S', 0);
    ASSERT_EQ(proto.parseDiscoverReply(reply.data(), reply.size(), nullptr), 0);
    Packet sweep(260, {0xAA, 0xA3});
    // Raw 0 lies below the floor of 20 and is raised to -110, raw 40 gives 40 * 0.5 - 120 = -100,
    // and raw 255 gives 7.5.
    sweep.set(4, 0).set(5, 40).set(259, 255);
    std::vector<float> values(256);
    unsigned count = 9;
    int band = 0;
    uint8_t index = 0;
    ASSERT_EQ(proto.parseSpectrumPacket(sweep.data(), 260, values.data(), 256, &count, &band, &index), 0);
    EXPECT_EQ(count, 256u);
    EXPECT_EQ(band, 3);
    EXPECT_EQ(index, 3);
    EXPECT_FLOAT_EQ(values[0], -110.0f);
    EXPECT_FLOAT_EQ(values[1], -100.0f);
    EXPECT_FLOAT_EQ(values[255], 7.5f);

    // The empty packet is a success without data, so no output buffer is needed and band and index
    // may be null. The count must drop from 9 to 0, since it alone tells the caller that nothing
    // arrived.
    const Packet empty(4, {0xAA, 0xA1});
    count = 9;
    EXPECT_EQ(proto.parseSpectrumPacket(empty.data(), 4, nullptr, 0, &count, nullptr, nullptr), 0);
    EXPECT_EQ(count, 0u);
    // A packet one byte short and an output buffer one float short share the result -2, a null
    // buffer for a full sweep gives -3, and a packet of another type gives -4.
    EXPECT_EQ(proto.parseSpectrumPacket(sweep.data(), 259, values.data(), 256, &count, &band, &index), -2);
    EXPECT_EQ(proto.parseSpectrumPacket(sweep.data(), 260, values.data(), 255, &count, &band, &index), -2);
    EXPECT_EQ(proto.parseSpectrumPacket(sweep.data(), 260, nullptr, 256, &count, &band, &index), -3);
    EXPECT_EQ(proto.parseSpectrumPacket(Packet(4, {0xAA, 0x40}).data(), 4, values.data(), 256, &count, &band, &index),
              -4);
}

TEST(SonduS1GFeatures, MissingFeaturesGiveTheUnsupportedResults)
{
    AccessoryProtocolSonduS1G proto;
    uint8_t buffer[32] = {};
    const uint8_t status[] = {0xAA, 0x00, 0x53, 0x00};
    bool accepted = false;
    EXPECT_EQ(proto.getAuthenticationResponseSize(), 0);
    EXPECT_EQ(proto.buildAuthenticationResponse(buffer, 32), -1);
    EXPECT_EQ(proto.parseAuthenticationStatus(status, 4, &accepted), -99);
    // The size is 0 even before any reply, although supportsSsidScan still returns true at that
    // point, so the size is the answer to rely on.
    EXPECT_EQ(proto.getSsidScanRequestSize(), 0);
    EXPECT_EQ(proto.buildSsidScanRequest(buffer, 32, 1, {}), -1);
    EXPECT_EQ(proto.getPowerRequestSize(), 0);
    EXPECT_EQ(proto.getBatteryVoltageRequestSize(), 0);
    // Both commands are 3 bytes long here and differ in their last byte, 6 for stream control and
    // 5 for a spectrum request.
    ASSERT_EQ(proto.buildStreamControlCommand(buffer, 32), 3);
    EXPECT_EQ(buffer[2], 6);
    ASSERT_EQ(proto.buildSpectrumRequest(buffer, 32), 3);
    EXPECT_EQ(buffer[2], 5);
}

} // namespace
