/*
 * Drives AccessoryProtocolSondu with hand-built byte packets and checks what it decodes and what
 * it encodes. A discovery reply comes first where a test needs calibration: its multipliers,
 * offsets and noise floor then shape the spectrum samples, the power samples and the trigger level
 * in the settings command. Sweeps and traces arrive as interleaved packets, so those tests store
 * the packets in arrival order, note their indices and let reorderSamples restore sample order.
 * The two settings tests share one AppState, so they set the fields they depend on before building
 * a command.
 */
#include "Packets.h"

#include "protocols/AccessoryProtocolSondu.h"
#include "state/AppState.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Multiples of five are exact in a float, so the steps read back from the reply can be compared
// with EXPECT_EQ rather than with a tolerance.
const float attenuation[8] = {0.0f, 5.0f, 10.0f, 15.0f, 20.0f, 25.0f, 30.0f, 35.0f};

// Builds a well-formed 68-byte reply whose defaults announce both spectrum and power support. The
// noise argument is a raw byte, not dBm: 40 becomes 40 * 0.36290324 - 100, about -85.48 dBm.
Packet sonduDiscoverReply(uint8_t noise = 40, uint8_t spectrum = 1, uint8_t power = 1)
{
    // Byte 0 is the packet marker and byte 1 the type; product, version and candidate follow in
    // bytes 2 to 4. Bytes 8 and 9 are the support flags, bytes 10 and 11 the two FPGA numbers.
    Packet p(68, {0xAA, 0x60, 2, 9, 3, 0xEE, 4, 100, spectrum, power, 21, 22});
    // Eight 4-byte floats fill bytes 12 to 43, so the power calibration can start at byte 44.
    for (int i = 0; i < 8; ++i)
        p.setFloat(12 + 4 * i, attenuation[i]);
    // Multiplier and offset of the power calibration: a raw byte r means r * 0.5 - 80 dBm.
    p.setFloat(44, 0.5f).setFloat(48, -80.0f);
    p.setFloat(52, 7.0f).setFloat(56, 7.0f); // replaced by the fixed calibration
    p.setU32(60, 0x01020304);
    p.set(64, noise);
    return p;
}

TEST(SonduDiscover, FillsCalibrationAndHardwareRecord)
{
    AccessoryProtocolSondu proto;
    HardwareInfo h;
    const Packet reply = sonduDiscoverReply();
    ASSERT_EQ(proto.parseDiscoverReply(reply.data(), reply.size(), &h), 0);

    const float m = 0.36290324f;
    const float noise = 40 * m - 100.0f;
    EXPECT_EQ(h.product, 2);
    EXPECT_EQ(h.version, 9);
    EXPECT_EQ(h.candidate, 3);
    // The packet carries 0xEE in byte 5, yet the first entry is expected to be 0; just bytes 6 and
    // 7 come through as 4 and 100.
    EXPECT_EQ(h.identityExtra, (std::array<uint8_t, 3>{0, 4, 100}));
    EXPECT_EQ(h.fpgaProtocol, 21);
    EXPECT_EQ(h.fpgaVersion, 22);
    EXPECT_EQ(h.supports2p4GHz, 1);
    EXPECT_EQ(h.supports5GHz, 0);
    EXPECT_EQ(h.supportsSsid, 0);
    EXPECT_EQ(h.supportsPower, 1);
    EXPECT_EQ(h.supportsAttenuator, 1);
    EXPECT_EQ(h.ssidWithoutScanPhases, 1);
    EXPECT_EQ(h.siliconId, "0");
    EXPECT_EQ(h.attenuatorPresent, 0);
    EXPECT_EQ(h.attenuationStepCount, 8u);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(h.attenuationSteps[i], attenuation[i]);
    EXPECT_EQ(h.attenuationExtra, 0x01020304);
    EXPECT_EQ(h.modeFlags[0], 6);
    EXPECT_EQ(h.modeFlags[2], 2);
    EXPECT_EQ(h.keepPolling, 1);
    EXPECT_EQ(h.reservedCount, 0);
    EXPECT_EQ(h.utilizationScale[0], 100);
    EXPECT_EQ(h.utilizationScale[1], 0);
    EXPECT_EQ(h.powerTracePoints, 240);
    EXPECT_EQ(h.bandPoints[1], 96);
    // Rows below the noise floor are left out of the heat map. Raw noise 40 leaves about 256 - 40
    // = 216 rows. The expectation repeats the float arithmetic and the truncating cast, because
    // rounding could otherwise shift the result by one row.
    EXPECT_EQ(h.heatMapRows[1], static_cast<int32_t>(256.0f - (noise + 100.0f) / m));
    EXPECT_EQ(h.heatMapRows[0], 256);
    EXPECT_FLOAT_EQ(h.sweepPeriodSeconds[0], 0.25f);
    EXPECT_FLOAT_EQ(h.sweepPeriodSeconds[1], 0.1f);
    EXPECT_FLOAT_EQ(h.ssidNextDelaySeconds, 20.0f);
    ASSERT_EQ(h.powerTimeScales.size(), 18u);
    // Index 15 is the 10 microsecond scale that the power settings test selects later; with 18
    // entries the last valid index is 17.
    EXPECT_FLOAT_EQ(h.powerTimeScales[15], 0.00001f);
    EXPECT_EQ(h.rollThresholdIndex, 4);
    EXPECT_EQ(h.rollBaseIndex, 4);
    EXPECT_EQ(h.powerAmplitudeScales, std::vector<float>{1.0f});
    // Power bytes span -80 .. 47.5 dBm, cut at 0 on top.
    EXPECT_FLOAT_EQ(h.powerRange.minimum, -80.0f);
    EXPECT_FLOAT_EQ(h.powerRange.maximum, 0.0f);
    // The spectrum range starts at the reported noise floor, not at the -100 dBm offset, and ends
    // at raw 255, about -7.46 dBm.
    EXPECT_FLOAT_EQ(h.range2p4GHz.minimum, noise);
    EXPECT_FLOAT_EQ(h.range2p4GHz.maximum, 255 * m - 100.0f);
    // A band the device lacks has NaN limits. NaN compares unequal to everything, itself included,
    // so it has to be tested with isnan.
    EXPECT_TRUE(std::isnan(h.range5GHz.minimum));
    EXPECT_TRUE(std::isnan(h.subGhzRange.maximum));
    EXPECT_FLOAT_EQ(h.powerCalibration.multiplier, 0.5f);
    EXPECT_FLOAT_EQ(h.powerCalibration.offset, -80.0f);
    EXPECT_FLOAT_EQ(h.calibration2p4GHz.multiplier, m);
    EXPECT_FLOAT_EQ(h.calibration2p4GHz.offset, -100.0f);
    EXPECT_FALSE(h.calibration5GHz.present());
    EXPECT_EQ(h.noiseFloorRaw[1], 40);

    EXPECT_TRUE(proto.supportsSpectrum());
    EXPECT_TRUE(proto.supportsPower());
    const std::string text = proto.describeDevice();
    EXPECT_NE(text.find("Product Name: Sondu\nProduct Id: 2\nVersion No: 9\n"), std::string::npos);
    EXPECT_NE(text.find("FPGA Protocol: 21\nFPGA Protocol: 22\n"), std::string::npos);
    EXPECT_NE(text.find("RSSI (M,b): (0.36290,-100.00000)\n"), std::string::npos);
    EXPECT_NE(text.find("Attenuation:\n 0.00000\n 5.00000\n"), std::string::npos);
}

TEST(SonduDiscover, WithoutSpectrumOrPowerLeavesThoseAbsent)
{
    AccessoryProtocolSondu proto;
    HardwareInfo h;
    // With both support flags at 0 the reply still parses successfully. The power floats are still
    // in the packet, but the flag decides whether they are used.
    const Packet reply = sonduDiscoverReply(0, 0, 0);
    ASSERT_EQ(proto.parseDiscoverReply(reply.data(), reply.size(), &h), 0);
    EXPECT_EQ(h.supports2p4GHz, 0);
    EXPECT_TRUE(std::isnan(h.powerRange.minimum));
    EXPECT_TRUE(std::isnan(h.range2p4GHz.maximum));
    EXPECT_FALSE(h.powerCalibration.present());
    EXPECT_EQ(h.noiseFloorRaw[1], 0);
}

TEST(SonduDiscover, RejectsOtherPackets)
{
    AccessoryProtocolSondu proto;
    Packet reply = sonduDiscoverReply();
    // The failure codes tell the causes apart: -3 null data, -2 wrong size, -1 wrong marker, -4
    // wrong type, -99 a different product. The changed packets are copies, so the reply itself
    // stays valid for the last call.
    EXPECT_EQ(proto.parseDiscoverReply(nullptr, 68, nullptr), -3);
    EXPECT_EQ(proto.parseDiscoverReply(reply.data(), 67, nullptr), -2);
    EXPECT_EQ(proto.parseDiscoverReply(Packet(reply).set(0, 0xAB).data(), 68, nullptr), -1);
    EXPECT_EQ(proto.parseDiscoverReply(Packet(reply).set(1, 0x40).data(), 68, nullptr), -4);
    EXPECT_EQ(proto.parseDiscoverReply(Packet(reply).set(2, 6).data(), 68, nullptr), -99);
    // A null hardware record is allowed; the reply is still accepted.
    EXPECT_EQ(proto.parseDiscoverReply(reply.data(), 68, nullptr), 0);
}

TEST(SonduSpectrum, TwoInterleavedPacketsMakeOneSweep)
{
    AccessoryProtocolSondu proto;
    const Packet reply = sonduDiscoverReply(40);
    ASSERT_EQ(proto.parseDiscoverReply(reply.data(), reply.size(), nullptr), 0);
    const float m = 0.36290324f;
    const float noise = 40 * m - 100.0f;

    std::vector<float> sweep(100);
    std::vector<uint8_t> order;
    // Index 1 is sent before index 0, so the stored samples are out of order until reorderSamples
    // runs.
    for (uint8_t index : {1, 0}) {
        // The high nibble 0xA marks a spectrum packet and the low bits carry its index, giving
        // 0xA1 and then 0xA0.
        Packet p(52, {0xAA, static_cast<uint8_t>(0xA0 | index)});
        for (int i = 0; i < 50; ++i)
            p.set(2 + i, static_cast<uint8_t>(100 + 2 * i + index));
        // Byte 2 holds the packet's first sample, which is bin 0 for index 0 and bin 1 for index
        // 1. Raw 10 must be lifted to the floor of 40, while raw 200 must pass unchanged.
        p.set(2, index == 0 ? 10 : 200); // byte 10 lies below the noise floor
        unsigned count = 0;
        int band = 0;
        uint8_t packetIndex = 255;
        // Each packet is written behind the previous one, 50 samples apart, by arrival and not by
        // index.
        ASSERT_EQ(proto.parseSpectrumPacket(p.data(), p.size(), sweep.data() + order.size() * 50, 768, &count, &band,
                                            &packetIndex),
                  0);
        EXPECT_EQ(count, 50u);
        EXPECT_EQ(band, 1);
        EXPECT_EQ(packetIndex, index);
        order.push_back(packetIndex);
    }
    // The order list says which index each stored block has. Sample i of packet n moves to bin 2 *
    // i + n, so sample 3 of packet 1 lands in bin 7 and reads raw 107.
    ASSERT_TRUE(proto.reorderSamples(sweep.data(), 100, order.data(), 2));
    EXPECT_FLOAT_EQ(sweep[0], noise);
    EXPECT_FLOAT_EQ(sweep[1], 200 * m - 100.0f);
    for (int bin = 2; bin < 100; ++bin)
        EXPECT_FLOAT_EQ(sweep[bin], (100 + bin) * m - 100.0f) << bin;
}

TEST(SonduSpectrum, ChecksComeInOrder)
{
    AccessoryProtocolSondu proto;
    float values[50];
    unsigned count = 7;
    int band = 0;
    uint8_t index = 9;
    const Packet p(52, {0xAA, 0xA1});
    EXPECT_EQ(proto.parseSpectrumPacket(nullptr, 52, values, 50, &count, &band, &index), -3);
    // One byte is too short to hold marker and type, so the size error comes before either is
    // examined.
    EXPECT_EQ(proto.parseSpectrumPacket(p.data(), 1, values, 50, &count, &band, &index), -2);
    EXPECT_EQ(proto.parseSpectrumPacket(Packet(p).set(0, 0).data(), 52, values, 50, &count, &band, &index), -1);
    EXPECT_EQ(proto.parseSpectrumPacket(Packet(p).set(1, 0x21).data(), 52, values, 50, &count, &band, &index), -4);
    EXPECT_EQ(count, 7u); // not reset before the type is known
    // Once the type is known to be spectrum, count and index are reset before the exact size is
    // checked, so a failed call leaves 0 and 255 behind.
    EXPECT_EQ(proto.parseSpectrumPacket(p.data(), 51, values, 50, &count, &band, &index), -2);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(index, 255);
    // The capacity is checked before the output pointer: 49 places are too few for 50 samples.
    EXPECT_EQ(proto.parseSpectrumPacket(p.data(), 52, values, 49, &count, &band, &index), -2);
    EXPECT_EQ(proto.parseSpectrumPacket(p.data(), 52, nullptr, 50, &count, &band, &index), -3);
    EXPECT_EQ(proto.parseSsidRecords(p.data(), 52, nullptr, nullptr, nullptr), -99);
}

TEST(SonduPower, SixInterleavedPacketsMakeOneTrace)
{
    AccessoryProtocolSondu proto;
    const Packet reply = sonduDiscoverReply();
    ASSERT_EQ(proto.parseDiscoverReply(reply.data(), reply.size(), nullptr), 0);

    std::vector<float> trace(240);
    std::vector<uint8_t> order;
    for (uint8_t index : {5, 3, 1, 0, 2, 4}) {
        Packet p(62, {0xAA, static_cast<uint8_t>(0x20 | index | (index == 5 ? 0x10 : 0))});
        // Packet n holds samples n, n + 6, n + 12 and so on. The highest is 5 + 6 * 39 = 239, so
        // the modulo never wraps here.
        for (int k = 0; k < 40; ++k)
            p.set(2 + k, static_cast<uint8_t>((index + 6 * k) % 256));
        unsigned count = 0;
        uint8_t packetIndex = 255;
        bool triggered = false;
        ASSERT_EQ(proto.parsePowerPacket(p.data(), p.size(), trace.data() + order.size() * 40, 1000, &count,
                                         &packetIndex, &triggered),
                  0);
        EXPECT_EQ(count, 40u);
        EXPECT_EQ(packetIndex, index);
        EXPECT_EQ(triggered, index == 5); // byte 1 = 0x35: index 5, trigger set
        order.push_back(packetIndex);
    }
    ASSERT_TRUE(proto.reorderSamples(trace.data(), 240, order.data(), 6));
    // Decoded samples are not cut at 0 dBm as powerRange is: sample 239 reads 239 * 0.5 - 80 =
    // 39.5.
    for (int s = 0; s < 240; ++s)
        EXPECT_FLOAT_EQ(trace[s], (s % 256) * 0.5f - 80.0f) << s;
}

AppState& powerState()
{
    // The object lives until the program ends and keeps what an earlier test wrote. A new test
    // must reset the fields it relies on, as the others do with PowerSettings{}.
    static AppState state;
    return state;
}

TEST(SonduSettings, PowerModeComputesTriggerOffsetAndHoldOff)
{
    AccessoryProtocolSondu proto;
    AppState& state = powerState();
    const Packet reply = sonduDiscoverReply();
    ASSERT_EQ(proto.parseDiscoverReply(reply.data(), reply.size(), &state.hardware), 0);
    state.commonSettings.displayMode = DisplayMode::power;
    state.commonSettings.internalAttenuationIndex = 2;
    state.powerSettings = PowerSettings{};
    state.powerSettings.timeScaleIndex = 15;
    state.powerSettings.triggerPosition = 0.0f;
    state.powerSettings.triggerHoldoff = 0.0f;
    state.powerSettings.triggerAuto = TriggerMode::normal;
    state.powerSettings.analogLevel = -60.25f; // raw (−60.25 + 80) / 0.5 = 39.5
    state.powerSettings.analogSlope = TriggerSlope::rising;

    uint8_t b[32];
    ASSERT_EQ(proto.buildSettingsCommand(b, sizeof b, &state), 32);
    // Byte 5 is the level 39.5 rounded down for a rising slope, byte 6 the time scale and byte 11
    // the attenuation index. The two big-endian words at bytes 24 and 28 are both 120: trigger
    // position 0 gives an offset of half the 240-point trace, and no hold-off is added to it.
    const std::vector<uint8_t> expected = {0xAA, 0x20, 0x02, 0x53, 0, 39, 15, 0, 0, 1, 0, 2,   0, 0, 0xFF, 0,
                                           0,    0,    0,    0,    0, 0,  1,  1, 0, 0, 0, 120, 0, 0, 0,    120};
    EXPECT_EQ(std::vector<uint8_t>(b, b + 32), expected);

    // A falling slope rounds the level up; the counter advances.
    state.powerSettings.analogSlope = TriggerSlope::falling;
    ASSERT_EQ(proto.buildSettingsCommand(b, sizeof b, &state), 32);
    EXPECT_EQ(b[5], 40);
    EXPECT_EQ(b[9], 0);
    EXPECT_EQ(b[22], 2);

    // Digital trigger: type + 1, the two sources, slope 3 for digitalSlope2.
    state.powerSettings.triggerPower = TriggerSource::digital;
    state.powerSettings.digitalType = 2;
    state.powerSettings.digitalSource1 = 5;
    state.powerSettings.digitalSource2 = 3;
    state.powerSettings.digitalSlope2 = 1;
    ASSERT_EQ(proto.buildSettingsCommand(b, sizeof b, &state), 32);
    EXPECT_EQ(b[4], 0);
    EXPECT_EQ(b[5], 0);
    // In digital mode the analog level byte stays 0. Byte 21 packs both sources, the second in the
    // high nibble: 3 and 5 give 0x35.
    EXPECT_EQ(b[9], 3);
    EXPECT_EQ(b[20], 3);
    EXPECT_EQ(b[21], 0x35);
}

TEST(SonduSettings, ClampsIndicesAndHugeTimes)
{
    AccessoryProtocolSondu proto;
    AppState& state = powerState();
    const Packet reply = sonduDiscoverReply();
    ASSERT_EQ(proto.parseDiscoverReply(reply.data(), reply.size(), &state.hardware), 0);
    state.commonSettings.displayMode = DisplayMode::power;
    state.powerSettings = PowerSettings{};
    uint8_t b[32];

    struct Case {
        int32_t timeIndex;
        uint8_t attenuationIndex;
        uint8_t byte6;
        uint8_t byte11;
    };
    // Time indices are clamped to 0 to 17, so 25 becomes 17 and -3 becomes 0. An attenuation index
    // above 6 falls back to 0 instead of the nearest limit: 7 and 9 give 0, 6 stays 6.
    for (const Case& c : {Case{25, 7, 17, 0}, Case{-3, 9, 0, 0}, Case{16, 6, 16, 6}}) {
        state.powerSettings.timeScaleIndex = c.timeIndex;
        state.commonSettings.internalAttenuationIndex = c.attenuationIndex;
        ASSERT_EQ(proto.buildSettingsCommand(b, sizeof b, &state), 32);
        EXPECT_EQ(b[6], c.byte6) << c.timeIndex;
        EXPECT_EQ(b[11], c.byte11) << int(c.attenuationIndex);
    }

    // Index 0 rolls (below the threshold 4): trigger fields of the rolling mode.
    state.powerSettings.timeScaleIndex = 3;
    ASSERT_EQ(proto.buildSettingsCommand(b, sizeof b, &state), 32);
    EXPECT_EQ(b[6], 5); // threshold - 1 is sent as 5
    EXPECT_EQ(b[10], 2);
    EXPECT_EQ(wire::readU32(b + 24), 1u);
    EXPECT_EQ(wire::readU32(b + 28), 0u);

    // A hold-off end beyond 2^32 samples is clamped to the largest count
    // before the trigger offset (120 samples) is taken off.
    state.powerSettings.timeScaleIndex = 17;
    state.powerSettings.triggerHoldoff = 1.0e9f;
    ASSERT_EQ(proto.buildSettingsCommand(b, sizeof b, &state), 32);
    EXPECT_EQ(wire::readU32(b + 28), 120u);
    // The two words add up to 0xFFFFFFFF, which shows that the clamp comes before the subtraction
    // and nothing wraps.
    EXPECT_EQ(wire::readU32(b + 24), 0xFFFFFFFFu - 120u);

    // Spectrum display mode leaves the power fields zero.
    state.commonSettings.displayMode = DisplayMode::spectrum;
    ASSERT_EQ(proto.buildSettingsCommand(b, sizeof b, &state), 32);
    EXPECT_EQ(b[23], 0);
    EXPECT_EQ(wire::readU32(b + 24), 0u);
    EXPECT_EQ(b[10], 0);

    EXPECT_EQ(proto.buildSettingsCommand(b, 31, &state), -1);
    EXPECT_EQ(proto.buildSettingsCommand(b, 32, nullptr), -1);
}

} // namespace
