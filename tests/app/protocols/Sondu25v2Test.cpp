/*
 * Covers a protocol class whose access-point lists arrive as raw beacon frames split over several
 * packets. Helpers build the layers from the inside out: a beacon goes into a record, records into
 * a block, and the block into fragments with a CRC each. A small feeder passes these to the parser
 * and gathers the flags and the list. The protocol object carries state between calls, namely a
 * command counter, the calibration from the discover reply and a partly received block, so the
 * order of calls within a test matters.
 */
#include "Packets.h"

#include "protocols/AccessoryProtocolSondu25_v2.h"
#include "protocols/Crc16.h"
#include "radio/AccessPoint.h"
#include "records/HardwareInfo.h"
#include "state/AppState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// The raw noise floors give 20 * 0.5 - 120 = -110 dBm and 40 * 0.25 - 110 = -100 dBm.
Packet sondu25v2DiscoverReply(uint8_t band5 = 'S')
{
    Packet p(72, {0xAA, 0x60, 10, 3, 1, 0, 0, 0, 'S', 'S', band5});
    for (int i = 0; i < 12; ++i)
        p.set(12 + i, static_cast<uint8_t>(i));
    p.setFloat(24, 0.5f).setFloat(28, -120.0f).set(36, 20);
    p.setFloat(40, 0.25f).setFloat(44, -110.0f).set(52, 40);
    return p;
}

TEST(Sondu25v2Discover, FillsBandsBatteryAndAuthentication)
{
    AccessoryProtocolSondu25_v2 proto(std::nullopt);
    HardwareInfo h;
    const Packet reply = sondu25v2DiscoverReply();
    ASSERT_EQ(proto.parseDiscoverReply(reply.data(), reply.size(), &h), 0);
    EXPECT_EQ(h.product, 10);
    EXPECT_TRUE(h.requiresAuthentication && h.hasBattery && h.supportsRssiZoom);
    EXPECT_TRUE(h.supports2p4GHz && h.supports5GHz && h.ssid2p4GHz && h.ssid5GHz);
    EXPECT_EQ(h.siliconId, "000102030405060708090a0b");
    EXPECT_EQ(h.bandPoints[1], 245);
    // Again 256 minus the raw noise floor: 256 - 20 = 236, and 256 - 40 = 216 below.
    EXPECT_EQ(h.heatMapRows[1], 236);
    EXPECT_EQ(h.heatMapRows[2], 216);
    EXPECT_EQ(proto.getAuthenticationResponseSize(), 20);
    EXPECT_EQ(proto.describeDevice().substr(0, 25), "Product Name: Sondu Kelp\n");
    // The edition is looked up when the text is made, so the name changes without parsing another
    // discover reply.
    proto.setPartnerEdition(true);
    EXPECT_EQ(proto.describeDevice().substr(0, 26), "Product Name: Tavik Nimbo\n");

    HardwareInfo single;
    const Packet only24 = sondu25v2DiscoverReply(0);
    ASSERT_EQ(proto.parseDiscoverReply(only24.data(), only24.size(), &single), 0);
    EXPECT_FALSE(single.supports5GHz);
    EXPECT_TRUE(std::isnan(single.calibration5GHz.multiplier) && std::isnan(single.range5GHz.minimum));
    EXPECT_EQ(proto.parseDiscoverReply(reply.data(), 71, nullptr), -2);
    // The length is right, but product 12 does not belong to this class, so the answer is -99 and
    // not the -2 of a short reply.
    EXPECT_EQ(proto.parseDiscoverReply(Packet(reply).set(2, 12).data(), 72, nullptr), -99);
}

TEST(Sondu25v2Settings, ZoomSpans)
{
    struct Case {
        SpectrumBand band;
        bool active;
        float a, b;
        uint8_t flag;
        // The zoom window as its first point and its number of points, both ends included. Both
        // are 0 when no zoom is sent.
        unsigned first, count;
    };
    // The first row fits 256 points over 2400 to 2500 MHz: 26 * 2.56 = 66.56 gives point 66, 48 *
    // 2.56 = 122.88 gives point 122, and 122 - 66 + 1 = 57. The second row gives its edges in
    // falling order, which must work as well. The third collapses to nothing once clamped, so its
    // flag is 0 although a selection is active.
    const Case cases[] = {
        {SpectrumBand::Ghz2p4, true, 2426.0f, 2448.0f, 1, 66, 57},
        {SpectrumBand::Ghz5, true, 5190.0f, 5170.0f, 1, 17, 15},
        {SpectrumBand::Ghz2p4, true, 2600.0f, 2700.0f, 0, 0, 0}, // outside: both edges clamp to 2500
        {SpectrumBand::Ghz2p4, false, 2426.0f, 2448.0f, 0, 0, 0},
    };
    // One object serves all rows because its command counter has to go on from row to row, also
    // for commands without a zoom.
    AccessoryProtocolSondu25_v2 proto(std::nullopt);
    AppState state;
    uint8_t sequence = 0;
    for (const Case& c : cases) {
        state.spectrumSettings.band = c.band;
        state.channelSelectionActive = c.active;
        state.selectionStartMHz = c.a;
        state.selectionEndMHz = c.b;
        uint8_t cmd[12];
        ASSERT_EQ(proto.buildSettingsCommand(cmd, 12, &state), 12);
        EXPECT_EQ(0, std::memcmp(cmd, "\xAA\x0C\x02\x53", 4));
        EXPECT_EQ(cmd[4], ++sequence);
        EXPECT_EQ(cmd[5], c.band == SpectrumBand::Ghz5 ? 1 : 0);
        EXPECT_EQ(cmd[6], 0);
        EXPECT_EQ(cmd[7], c.flag) << c.a;
        EXPECT_EQ(wire::readU16(cmd + 8), c.first) << c.a;
        EXPECT_EQ(wire::readU16(cmd + 10), c.count) << c.a;
    }
    uint8_t small[11];
    EXPECT_EQ(proto.buildSettingsCommand(small, 11, &state), -1);
}

TEST(Sondu25v2Commands, ScanRequestMasksAndCrc)
{
    AccessoryProtocolSondu25_v2 proto(std::nullopt);
    uint8_t req[244];
    // Mode 3 takes the channels from the list. Channel n of 2.4 GHz is bit n - 1, so 1 and 6 make
    // 0x21 in byte 8, and 11 makes 0x04 in byte 9. In the 5 GHz mask, 36 is bit 0 and 165 is bit
    // 24, the first bit of byte 7. Channel 200 sets no bit and does not fail the request.
    ASSERT_EQ(proto.buildSsidScanRequest(req, 244, 3, {1, 6, 11, 36, 165, 200}), 244);
    EXPECT_EQ(0, std::memcmp(req, "\xAA\x00\x07\x02", 4));
    EXPECT_EQ(0, std::memcmp(req + 4, "\x01\x00\x00\x01", 4));
    EXPECT_EQ(req[8], 0x21);
    EXPECT_EQ(req[9], 0x04);
    EXPECT_EQ(req[14], 0x64);
    EXPECT_EQ(0, std::memcmp(req + 16, "\xFF\xFF\x01\x00\xFF\x00\x80", 7));
    EXPECT_EQ(req[62], 0xFF);
    EXPECT_EQ(req[63], 0xFF);
    // The CRC covers everything before its own two bytes, and its low byte goes first.
    const uint16_t crc = computeCrc16(req, 242);
    EXPECT_EQ(req[242], crc & 0xFF);
    EXPECT_EQ(req[243], crc >> 8);

    struct Mode {
        int mode;
        uint8_t mask5[4];
        uint8_t mask24[2];
    };
    // These modes ignore the channel list and select whole bands: 1 for 2.4 GHz, 2 for 5 GHz and 7
    // for both.
    const Mode modes[] = {{1, {0, 0, 0, 0}, {0xFF, 0xFF}},
                          {2, {0xFF, 0xFF, 0xFF, 0xFF}, {0, 0}},
                          {7, {0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF}}};
    for (const Mode& m : modes) {
        // The buffer still holds the previous request, so the zero masks prove that old bits are
        // cleared.
        ASSERT_EQ(proto.buildSsidScanRequest(req, 244, m.mode, {1}), 244);
        EXPECT_EQ(0, std::memcmp(req + 4, m.mask5, 4)) << m.mode;
        EXPECT_EQ(0, std::memcmp(req + 8, m.mask24, 2)) << m.mode;
    }
    EXPECT_EQ(proto.buildSsidScanRequest(req, 243, 1, {}), -1);

    ASSERT_EQ(proto.buildStreamControlCommand(req, 4), 4);
    EXPECT_EQ(0, std::memcmp(req, "\xAA\x04\x06\x03", 4));
    ASSERT_EQ(proto.buildBatteryVoltageRequest(req, 3), 3);
    EXPECT_EQ(0, std::memcmp(req, "\xAA\x03\x04", 3));
    float volts = 0;
    // The high byte comes first: 0x0FA0 is 4000, read as thousandths of a volt, which gives 4.0.
    const uint8_t battery[] = {0xAA, 0x80, 0x0F, 0xA0};
    EXPECT_EQ(proto.parseBatteryVoltage(battery, 4, &volts), 0);
    EXPECT_FLOAT_EQ(volts, 4.0f);
    EXPECT_EQ(proto.parseBatteryVoltage(battery, 3, &volts), -2);
}

// A beacon frame of the given BSSID and SSID, starting at its frame control.
std::vector<uint8_t> beacon(uint8_t lastBssidByte, const std::string& ssid)
{
    // The 24-byte header and 12 bytes of fixed fields come before the first element. The BSSID at
    // 16 is the header's third address, and the capability field starts at 34.
    std::vector<uint8_t> f(36, 0);
    f[0] = 0x80;
    const uint8_t bssid[6] = {0x02, 0x11, 0x22, 0x33, 0x44, lastBssidByte};
    std::copy(bssid, bssid + 6, f.begin() + 16);
    f[34] = 0x01; // infrastructure
    // An element is its number, its length and then its data. Number 0 is the network name, whose
    // length has to fit in one byte.
    f.push_back(0);
    f.push_back(static_cast<uint8_t>(ssid.size()));
    f.insert(f.end(), ssid.begin(), ssid.end());
    f.insert(f.end(), {3, 1, 6}); // DS parameter set: channel 6
    return f;
}

std::vector<uint8_t> record(const std::vector<uint8_t>& frame, int32_t level)
{
    // An 84-byte head goes before the frame. The channel is at 8, the level at 32 in the host's
    // byte order, and the frame's length at 82 with the low byte first.
    std::vector<uint8_t> r(84, 0);
    r[8] = 6;
    std::memcpy(r.data() + 32, &level, 4);
    r[82] = static_cast<uint8_t>(frame.size());
    r[83] = static_cast<uint8_t>(frame.size() >> 8);
    r.insert(r.end(), frame.begin(), frame.end());
    return r;
}

std::vector<uint8_t> block(const std::vector<std::vector<uint8_t>>& records)
{
    std::vector<uint8_t> b(28, 0);
    b[0] = 0x01;
    // Counts the records only, without the 28 bytes of the block's own head.
    uint32_t area = 0;
    for (const auto& r : records)
        area += static_cast<uint32_t>(r.size());
    std::memcpy(b.data() + 24, &area, 4);
    for (const auto& r : records)
        b.insert(b.end(), r.begin(), r.end());
    return b;
}

std::vector<uint8_t> fragment(const std::vector<uint8_t>& payload, uint8_t index, uint8_t count, bool status = false)
{
    // The head is 8 bytes: sync, type with the status flag in its lowest bit, index, count,
    // payload length and CRC, the last two with the low byte first. The CRC covers the payload
    // alone, so a wrong index or count would not show in it.
    std::vector<uint8_t> p = {
        0xAA,  static_cast<uint8_t>(0xE0 | (status ? 1 : 0)), index,
        count, static_cast<uint8_t>(payload.size()),          static_cast<uint8_t>(payload.size() >> 8)};
    const uint16_t crc = computeCrc16(payload.data(), static_cast<uint16_t>(payload.size()));
    p.push_back(static_cast<uint8_t>(crc));
    p.push_back(static_cast<uint8_t>(crc >> 8));
    p.insert(p.end(), payload.begin(), payload.end());
    return p;
}

// Splits a block into `count` fragments.
std::vector<std::vector<uint8_t>> fragments(const std::vector<uint8_t>& b, uint8_t count)
{
    std::vector<std::vector<uint8_t>> out;
    // Rounding up makes the last fragment the short one: 418 bytes in 3 parts gives a step of 140,
    // so 140, 140 and 138.
    const size_t step = (b.size() + count - 1) / count;
    for (uint8_t i = 0; i < count; ++i) {
        // Both ends are clamped, so a block shorter than its fragment count yields empty fragments
        // at the end instead of reading past it.
        const size_t from = std::min(b.size(), i * step);
        const size_t to = std::min(b.size(), from + step);
        out.push_back(fragment(std::vector<uint8_t>(b.begin() + from, b.begin() + to), i, count));
    }
    return out;
}

struct Feed {
    explicit Feed(AccessoryProtocolSondu25_v2& p) : proto(p) {}

    // Held by reference, so several feeders can use one protocol object, and a block left half
    // received by one is still there for the next.
    AccessoryProtocolSondu25_v2& proto;
    bool status = false;
    bool complete = false;
    AccessPointList list;

    int operator()(const std::vector<uint8_t>& packet)
    {
        // Cleared for each packet, so afterwards it speaks of this packet alone. The status flag
        // and the list are not cleared.
        complete = false;
        const unsigned size = static_cast<unsigned>(packet.size());
        // Every packet fed must also be measured as exactly one whole frame before it is parsed.
        EXPECT_EQ(proto.getFrameLength(packet.data(), size), static_cast<int>(size));
        return proto.parseSsidRecords(packet.data(), size, &status, &complete, &list);
    }
};

TEST(Sondu25v2AccessPoints, ReassemblesFragmentsInOrder)
{
    AccessoryProtocolSondu25_v2 proto(std::nullopt);
    Feed feed{proto};
    const auto parts = fragments(
        block({record(beacon(1, "alpha"), -40), record(beacon(2, "beta"), -70), record(beacon(1, "alpha2"), -45)}), 3);
    ASSERT_EQ(feed(parts[0]), 0);
    EXPECT_FALSE(feed.complete);
    ASSERT_EQ(feed(parts[1]), 0);
    // Nothing is listed before the last fragment, even though some records may already have
    // arrived whole.
    EXPECT_TRUE(feed.list.empty());
    ASSERT_EQ(feed(parts[2]), 0);
    EXPECT_TRUE(feed.complete);
    // The later record of a BSSID replaces the earlier one in its place.
    ASSERT_EQ(feed.list.size(), 2u);
    EXPECT_EQ(feed.list[0]->bssid[5], 1);
    // The stored name has a length of its own, so only that many bytes are compared.
    EXPECT_EQ(std::string(feed.list[0]->ssid.begin(), feed.list[0]->ssid.begin() + feed.list[0]->ssidLength), "alpha2");
    EXPECT_FLOAT_EQ(feed.list[0]->levelDbm, -45.0f);
    EXPECT_EQ(feed.list[1]->bssid[5], 2);
    EXPECT_FLOAT_EQ(feed.list[1]->levelDbm, -70.0f);
}

TEST(Sondu25v2AccessPoints, LostFragmentsBadCrcAndStatusYieldNoList)
{
    AccessoryProtocolSondu25_v2 proto(std::nullopt);
    const auto parts = fragments(block({record(beacon(1, "alpha"), -40), record(beacon(2, "beta"), -70)}), 3);

    // The last fragment ends the block even with a gap before it: the scan is reported complete,
    // but no list is made from the pieces.
    Feed lostMiddle{proto};
    lostMiddle(parts[0]);
    lostMiddle(parts[2]);
    EXPECT_TRUE(lostMiddle.complete);
    EXPECT_TRUE(lostMiddle.list.empty());

    // A complete one-fragment block, then a block whose fragment 0 is lost:
    // the fragments left over must not pass for a whole block.
    Feed lostFirst{proto};
    lostFirst(fragment(block({record(beacon(3, "gamma"), -50)}), 0, 1));
    EXPECT_EQ(lostFirst.list.size(), 1u);
    // Removes the network from the first block, so the empty list checked below can only speak of
    // the second.
    lostFirst.list.clear();
    const auto two = fragments(block({record(beacon(1, "alpha"), -40)}), 2);
    lostFirst(two[1]);
    EXPECT_TRUE(lostFirst.complete);
    EXPECT_TRUE(lostFirst.list.empty());

    // A corrupted fragment is ignored without disturbing the others; the
    // block still completes once the intact copy arrives.
    Feed badCrc{proto};
    badCrc(parts[0]);
    std::vector<uint8_t> corrupt = parts[1];
    // Flips the last payload byte while the CRC in the head stays as it was, so the two no longer
    // agree.
    corrupt.back() ^= 0xFF;
    // The parser is called directly here because the feeder would reset this flag. Starting from
    // true reveals whether a dropped fragment writes to it. The return value is still 0, so a bad
    // CRC is not reported as an error.
    badCrc.complete = true;
    ASSERT_EQ(proto.parseSsidRecords(corrupt.data(), static_cast<unsigned>(corrupt.size()), &badCrc.status,
                                     &badCrc.complete, &badCrc.list),
              0);
    EXPECT_TRUE(badCrc.complete); // left unwritten
    badCrc(parts[1]);
    badCrc(parts[2]);
    EXPECT_EQ(badCrc.list.size(), 2u);

    Feed flagged{proto};
    const std::vector<uint8_t> whole = block({record(beacon(1, "alpha"), -40)});
    // The payload is a valid block with one network, so the empty list comes from the status flag
    // alone.
    flagged(fragment(whole, 0, 1, true));
    EXPECT_TRUE(flagged.status);
    EXPECT_TRUE(flagged.complete);
    EXPECT_TRUE(flagged.list.empty());
}

TEST(Sondu25v2AccessPoints, WalkStopsAtARecordThatDoesNotFit)
{
    AccessoryProtocolSondu25_v2 proto(std::nullopt);
    std::vector<uint8_t> b = block({record(beacon(1, "alpha"), -40), record(beacon(2, "beta"), -70)});
    // The second record starts after the 28-byte block head and the whole first record.
    const size_t second = 28 + record(beacon(1, "alpha"), -40).size();
    // Its frame is really 45 bytes long and now claims 255. The CRC is worked out after this
    // change, so the fragment itself is accepted and only the walk over the records stops, keeping
    // the first.
    b[second + 82] = 0xFF; // the second record's frame length runs past the block
    Feed feed{proto};
    feed(fragment(b, 0, 1));
    EXPECT_TRUE(feed.complete);
    ASSERT_EQ(feed.list.size(), 1u);

    std::vector<uint8_t> notBlock = block({record(beacon(1, "alpha"), -40)});
    // The block's first byte has to be 1. Any networks behind another value are dropped, though
    // the scan still counts as complete.
    notBlock[0] = 0x02;
    Feed dropped{proto};
    dropped(fragment(notBlock, 0, 1));
    EXPECT_TRUE(dropped.complete);
    EXPECT_TRUE(dropped.list.empty());
}

TEST(Sondu25v2Framing, FrameLengths)
{
    AccessoryProtocolSondu25_v2 proto(std::nullopt);
    // The length has its low byte first, so 0x11 0x27 is 0x2711 = 10001. It is refused from the
    // head alone, before any payload is awaited.
    const uint8_t tooLong[8] = {0xAA, 0xE0, 0, 1, 0x11, 0x27, 0, 0}; // 10001 bytes of payload
    EXPECT_EQ(proto.getFrameLength(tooLong, 8), -99);
    // One byte short of the 8-byte head, so the answer is to wait, although the length field can
    // already be read.
    const uint8_t ssidHead[7] = {0xAA, 0xE0, 0, 1, 0, 0, 0};
    EXPECT_EQ(proto.getFrameLength(ssidHead, 7), -1);
    const uint8_t status[4] = {0xAA, 0x00, 0x53, 0x00};
    EXPECT_EQ(proto.getFrameLength(status, 4), 4);
    EXPECT_EQ(proto.getFrameLength(status, 3), -1);
    const uint8_t power[2] = {0xAA, 0x20};
    EXPECT_EQ(proto.getFrameLength(power, 2), -2);
    const uint8_t sweep5[3] = {0xAA, 0xA0, 1};
    EXPECT_EQ(proto.getFrameLength(sweep5, 3), -1);
    // The selector is judged before the length: 2 fails at once with 3 bytes, while the valid 1
    // above waits for more.
    const uint8_t sweepBad[3] = {0xAA, 0xA0, 2};
    EXPECT_EQ(proto.getFrameLength(sweepBad, 3), -99);
}

TEST(Sondu25v2Spectrum, LevelsBelowTheNoiseFloorAreRaised)
{
    AccessoryProtocolSondu25_v2 proto(std::nullopt);
    // Supplies the 5 GHz multiplier, offset and noise floor that the levels below are worked out
    // with.
    const Packet reply = sondu25v2DiscoverReply();
    ASSERT_EQ(proto.parseDiscoverReply(reply.data(), reply.size(), nullptr), 0);
    Packet sweep(516, {0xAA, 0xA5, 1});
    // Raw 0 would be -110 dBm and is raised to the floor of -100. Raw 200 gives 200 * 0.25 - 110 =
    // -60 and is left alone.
    sweep.set(4, 0).set(5, 200);
    std::vector<float> values(512);
    unsigned count = 0;
    int band = 0;
    uint8_t index = 0;
    ASSERT_EQ(proto.parseSpectrumPacket(sweep.data(), 516, values.data(), 512, &count, &band, &index), 0);
    EXPECT_EQ(count, 512u);
    EXPECT_EQ(band, 2);
    // The index is the low five bits of byte 1: 0xA5 is type 5 with index 5.
    EXPECT_EQ(index, 5);
    EXPECT_FLOAT_EQ(values[0], -100.0f);
    EXPECT_FLOAT_EQ(values[1], -60.0f);
}

} // namespace
