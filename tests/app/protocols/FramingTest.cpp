/*
 * Feeds hand-made byte buffers to the protocol classes of several families and compares their
 * numeric answers with tables. One group measures frames and checks acknowledgements, where a
 * positive or zero result is success and a negative one tells the kind of refusal. Another builds
 * requests and asks for their sizes, including those a family lacks. The last puts samples that
 * arrived out of order back in place. Apart from the output buffers reused inside a test, the
 * cases share no state, so they can run in any order.
 */
#include "Packets.h"

#include "protocols/AccessoryProtocolSondu.h"
#include "protocols/AccessoryProtocolSondu2.h"
#include "protocols/AccessoryProtocolSondu25.h"
#include "protocols/FamilyProtocols.h"

#include <gtest/gtest.h>

#include <memory>
#include <numeric>

namespace {

struct FrameCase {
    const char* what;
    int family;
    std::vector<uint8_t> head; // the rest of the buffer is zero
    // The number of bytes announced as received, which is what getFrameLength is told, whatever
    // the size of the buffer behind it.
    unsigned available;
    int expected;
};

// Any number other than 2 and 6 falls to the default, so a mistyped family in the table would be
// measured by the rules of family 7.
std::unique_ptr<AccessoryProtocol> protocolFor(int family)
{
    switch (family) {
    case 2:
        return std::make_unique<AccessoryProtocolSondu>();
    case 6:
        return std::make_unique<AccessoryProtocolSondu2>();
    default:
        return std::make_unique<AccessoryProtocolSondu25>();
    }
}

TEST(FrameLength, FollowsEachFamilysTypeTable)
{
    // The top three bits of byte 1 are the type, so 0x21 and 0x35 are both type 1 and both give
    // 62. A positive answer is the whole frame's length, -1 means more bytes are needed, -2 a type
    // the family does not use, -3 a missing sync byte and -99 a field value out of range. Three
    // access-point records take 4 + 3 * 64 = 196 bytes. Family 7 refuses 21 records with only 4
    // bytes in hand, since waiting for the rest would be pointless.
    const FrameCase cases[] = {
        {"sync byte only", 2, {0xAA}, 1, -1},
        {"no sync", 2, {0x55, 0x20}, 10, -3},
        {"f2 power, 60 of 62 bytes", 2, {0xAA, 0x21}, 60, -1},
        {"f2 power complete", 2, {0xAA, 0x35}, 62, 62},
        {"f2 type 4 unused", 2, {0xAA, 0x80}, 100, -2},
        {"f2 settings ack", 2, {0xAA, 0x40}, 3, 3},
        {"f2 discover", 2, {0xAA, 0x60, 2}, 68, 68},
        {"f2 spectrum", 2, {0xAA, 0xA1}, 200, 52},
        {"f2 type 7 unused", 2, {0xAA, 0xE0}, 200, -2},
        {"f6 type 0 unused", 6, {0xAA, 0x1F}, 200, -2},
        {"f6 power", 6, {0xAA, 0x30}, 1254, 1254},
        {"f6 discover", 6, {0xAA, 0x60}, 60, 60},
        {"f6 spectrum short", 6, {0xAA, 0xA0}, 259, -1},
        {"f6 stream ack", 6, {0xAA, 0xC0}, 4, 4},
        {"f6 ssid N=3 with 100 bytes", 6, {0xAA, 0xE0, 3}, 100, -1},
        {"f6 ssid N=3 complete", 6, {0xAA, 0xE0, 3}, 196, 196},
        {"f6 ssid without count byte", 6, {0xAA, 0xE0}, 2, -1},
        {"f7 empty spectrum AA A1 00 00", 7, {0xAA, 0xA1, 0, 0}, 4, 4},
        {"f7 5 GHz with 300 bytes", 7, {0xAA, 0xA0, 1}, 300, -1},
        {"f7 5 GHz complete", 7, {0xAA, 0xA0, 1}, 516, 516},
        {"f7 2.4 GHz complete", 7, {0xAA, 0xA0, 0}, 260, 260},
        {"f7 band selector 2", 7, {0xAA, 0xA0, 2}, 300, -99},
        {"f7 type 5 byte 2 = 2 at 4 bytes", 7, {0xAA, 0xA0, 2, 0}, 4, -99},
        {"f7 stream ack incomplete", 7, {0xAA, 0xC0, 0}, 3, -1},
        {"f7 ssid 21 records", 7, {0xAA, 0xE0, 21, 0}, 4, -99},
        {"f7 ssid 20 records", 7, {0xAA, 0xE0, 20, 0}, 1284, 1284},
        {"f7 power unused", 7, {0xAA, 0x20}, 100, -2},
        {"f7 battery unused", 7, {0xAA, 0x80}, 100, -2},
    };
    for (const FrameCase& c : cases) {
        // Taking the larger of the two sizes keeps the copy of the head inside the buffer even if
        // a case announces fewer bytes than its head has.
        Packet p(std::max<size_t>(c.available, c.head.size()));
        std::copy(c.head.begin(), c.head.end(), p.bytes.begin());
        EXPECT_EQ(protocolFor(c.family)->getFrameLength(p.data(), c.available), c.expected) << c.what;
    }
    // A null buffer gets the same answer as an incomplete frame, even with 100 bytes announced.
    EXPECT_EQ(AccessoryProtocolSondu().getFrameLength(nullptr, 100), -1);
}

TEST(Acknowledgements, CheckTypeLengthAndSync)
{
    // Each refusal has its own code: -1 for the sync byte, -2 for too few bytes, -3 for null and
    // -4 for another type. A settings acknowledgement is complete at 3 bytes, a stream one at 4,
    // so the same array passes or fails by the length given.
    AccessoryProtocolSondu25 p;
    const uint8_t settingsAck[] = {0xAA, 0x40, 0x00, 0x00};
    const uint8_t streamAck[] = {0xAA, 0xC0, 0x00, 0x00};
    const uint8_t noSync[] = {0xAB, 0x40, 0x00, 0x00};
    EXPECT_EQ(p.checkSettingsAck(settingsAck, 3), 0);
    EXPECT_EQ(p.checkSettingsAck(settingsAck, 2), -2);
    EXPECT_EQ(p.checkSettingsAck(streamAck, 3), -4);
    EXPECT_EQ(p.checkSettingsAck(noSync, 3), -1);
    EXPECT_EQ(p.checkSettingsAck(nullptr, 3), -3);
    EXPECT_EQ(p.checkStreamControlAck(streamAck, 4), 0);
    EXPECT_EQ(p.checkStreamControlAck(streamAck, 3), -2);
    EXPECT_EQ(p.checkStreamControlAck(settingsAck, 4), -4);
    // A well-formed acknowledgement still gives -99 here, because this family has no stream
    // control at all.
    EXPECT_EQ(AccessoryProtocolSondu().checkStreamControlAck(streamAck, 4), -99);
}

TEST(Requests, AreThreeBytesWhereTheFamilyHasThem)
{
    AccessoryProtocolSondu f2;
    AccessoryProtocolSondu2 f6;
    AccessoryProtocolSondu25 f7;
    // Every build writes into this one buffer, so its bytes have to be checked before the next
    // successful call replaces them.
    uint8_t b[3];
    EXPECT_EQ(f2.buildPowerRequest(b, 3), 3);
    // Byte 1 is the request's own length and byte 2 its type, numbered like the top three bits of
    // a reply: 1 here matches 0x20, and 5 below matches 0xA0.
    EXPECT_EQ(std::vector<uint8_t>(b, b + 3), (std::vector<uint8_t>{0xAA, 0x03, 0x01}));
    EXPECT_EQ(f7.buildSpectrumRequest(b, 3), 3);
    EXPECT_EQ(std::vector<uint8_t>(b, b + 3), (std::vector<uint8_t>{0xAA, 0x03, 0x05}));
    EXPECT_EQ(f6.buildSsidScanRequest(b, 3, 0, {}), 3);
    EXPECT_EQ(b[2], 0x07);
    EXPECT_EQ(f6.buildStreamControlCommand(b, 3), 3);
    EXPECT_EQ(b[2], 0x06);
    // One byte too few and a null buffer are refused alike, with -1.
    EXPECT_EQ(f6.buildSpectrumRequest(b, 2), -1);
    EXPECT_EQ(f6.buildSpectrumRequest(nullptr, 3), -1);
    // What a family does not have: no bytes, no size.
    EXPECT_EQ(f7.buildPowerRequest(b, 3), -1);
    EXPECT_EQ(f7.getPowerRequestSize(), 0);
    EXPECT_EQ(f2.buildSsidScanRequest(b, 3, 0, {}), -1);
    EXPECT_EQ(f2.getSsidScanRequestSize(), 0);
    EXPECT_EQ(f2.buildStreamControlCommand(b, 3), -1);
    EXPECT_EQ(f2.getStreamControlCommandSize(), 0);
    EXPECT_EQ(f6.buildBatteryVoltageRequest(b, 3), -1);
    EXPECT_EQ(f6.getAuthenticationResponseSize(), 0);
    // The answer agrees with the failed build above: a family that cannot build the command
    // reports that it skips the step.
    EXPECT_TRUE(f2.skipsStreamControl());
    EXPECT_FALSE(f6.skipsStreamControl());
    EXPECT_EQ(f2.spectrumPacketsPerSweep(bandCode2p4GHz), 2);
    EXPECT_EQ(f2.powerPacketsPerTrace(), 6);
    EXPECT_EQ(f7.spectrumPacketsPerSweep(bandCode5GHz), 1);
    // Capabilities before any discover reply.
    EXPECT_TRUE(f6.supportsSsidScan());
    EXPECT_TRUE(f7.supportsSsidScan());
    EXPECT_FALSE(f2.supportsSsidScan());
    EXPECT_FALSE(f6.supportsPower());
}

TEST(Requests, ReservedSlotsAreEmptyInEveryFamily)
{
    for (uint8_t family : {2, 6, 7, 10, 11, 12}) {
        std::unique_ptr<AccessoryProtocol> protocol = createFamilyProtocol(family);
        // This has to be an assertion that ends the test, as the next line dereferences the
        // pointer.
        ASSERT_NE(protocol, nullptr) << int(family);
        protocol->reservedHook();
        EXPECT_EQ(protocol->reservedQueryA(), 0) << int(family);
        EXPECT_EQ(protocol->reservedQueryB(), 0) << int(family);
    }
}

// Each value equals its starting index, so after a reordering a sample still tells where it came
// from. The small whole numbers used here are exact in a float, which makes plain equality sound.
std::vector<float> iota(unsigned n)
{
    std::vector<float> v(n);
    std::iota(v.begin(), v.end(), 0.0f);
    return v;
}

TEST(ReorderSamples, InterleavesFamilyTwoPackets)
{
    AccessoryProtocolSondu p;
    // Two packets of 50 arriving as index 1 then index 0.
    std::vector<float> v = iota(100);
    // Entry a is the packet index of the a-th arrival. The first 50 values are therefore packet 1
    // and the next 50 packet 0, and sample k of packet i lands at i + 2k. The last place, 99, is
    // packet 1's sample 49.
    const uint8_t order[] = {1, 0};
    ASSERT_TRUE(p.reorderSamples(v.data(), 100, order, 2));
    EXPECT_EQ(v[0], 50.0f); // value 0 of the second arrival
    EXPECT_EQ(v[1], 0.0f);  // value 0 of the first arrival
    EXPECT_EQ(v[2], 51.0f); // value 1 of the second arrival
    EXPECT_EQ(v[99], 49.0f);

    // Six power packets in order: sample k of packet i is trace sample i + 6k.
    std::vector<float> trace = iota(240);
    const uint8_t six[] = {0, 1, 2, 3, 4, 5};
    ASSERT_TRUE(p.reorderSamples(trace.data(), 240, six, 6));
    EXPECT_EQ(trace[6], 1.0f);  // packet 0, sample 1
    EXPECT_EQ(trace[1], 40.0f); // packet 1, sample 0
}

TEST(ReorderSamples, PlacesBlocksAndRejectsBadInput)
{
    AccessoryProtocolSondu25 p;
    std::vector<float> v = iota(6);
    const uint8_t swapped[] = {1, 0};
    // This family joins whole blocks instead of interleaving: 6 / 2 = 3 values each, and the block
    // that arrived first moves to slot 1.
    ASSERT_TRUE(p.reorderSamples(v.data(), 6, swapped, 2));
    EXPECT_EQ(v, (std::vector<float>{3, 4, 5, 0, 1, 2}));

    // A count that is not a whole multiple keeps its uncovered tail.
    std::vector<float> odd = iota(7);
    ASSERT_TRUE(p.reorderSamples(odd.data(), 7, swapped, 2));
    EXPECT_EQ(odd, (std::vector<float>{3, 4, 5, 0, 1, 2, 6}));

    AccessoryProtocolSondu f2;
    std::vector<float> w = iota(4);
    // With two packets only the indices 0 and 1 exist. The whole call is refused and the samples
    // stay as they were, with no half-done move.
    const uint8_t outOfRange[] = {0, 2};
    EXPECT_FALSE(f2.reorderSamples(w.data(), 4, outOfRange, 2));
    EXPECT_EQ(w, iota(4));
    EXPECT_FALSE(f2.reorderSamples(nullptr, 4, swapped, 2));
    EXPECT_FALSE(f2.reorderSamples(w.data(), 0, swapped, 2));
    EXPECT_FALSE(f2.reorderSamples(w.data(), 4, swapped, 0));
    // A single packet has nothing to be ordered against, so even index 7 is accepted and the data
    // is left alone.
    const uint8_t one[] = {7};
    EXPECT_TRUE(f2.reorderSamples(w.data(), 4, one, 1));
    EXPECT_EQ(w, iota(4));
}

} // namespace
