/*
 * Exercises the access point record on its own: its text description, its channel history, the
 * reset of analysis results and the search for an information element in a raw buffer. The tests
 * fill public fields directly and then call one method, so they need no received frame. The
 * history feeds the recommended channel and must survive a reset of the analysis. The element
 * search is checked mainly at buffer ends, where a claimed length can exceed what is left.
 */
#include "radio/AccessPoint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

TEST(AccessPointTest, NewRecordHasDefaultsAndDescribesThem)
{
    AccessPoint ap;
    EXPECT_EQ(ap.widthMhz, -1);
    EXPECT_EQ(ap.security, AccessPoint::SecurityUnknown);
    EXPECT_EQ(ap.cipher, AccessPoint::CipherUnknown);
    EXPECT_EQ(ap.networkType, AccessPoint::NetworkUnknown);
    EXPECT_TRUE(std::isnan(ap.channelNoiseDbm));
    EXPECT_EQ(ap.color, AccessPointColor{});
    // An SSID length of 0 prints as [NONE], and the default band reads as 2.4 GHz rather than
    // unknown. The comparison covers the whole string, so spacing such as the two blanks before SB
    // is part of the format.
    EXPECT_EQ(ap.description(),
              "SSID:[NONE] | BSSID: [00:00:00:00:00:00] | BAND: 2.4 GHz | Protocol: unknown | CH: 0 | BW: UNKNOWN"
              " |  SB: N | CH Seg: (1:0 2: 0) | TYPE: UNKNOWN | SECURITY: UNKNOWN | CIPHER: UNKNOWN | DATA RATE: 0");
}

TEST(AccessPointTest, DescriptionPrintsEveryField)
{
    AccessPoint ap;
    const char name[] = "Cafe";
    ap.ssidLength = 4;
    std::memcpy(ap.ssid.data(), name, 4);
    ap.bssid = {0xA0, 0x0b, 0x00, 0xff, 0x10, 0x01};
    ap.band = AccessPoint::Band6Ghz;
    // The flags are combined out of order on purpose of the check: the text lists them in a fixed
    // order and leaves a comma after the last one.
    ap.protocols = AccessPoint::ProtocolAx | AccessPoint::ProtocolB | AccessPoint::ProtocolA | AccessPoint::ProtocolN;
    ap.channel = 37;
    ap.widthMhz = 160;
    ap.secondaryChannel = AccessPoint::SecondaryBelow;
    ap.segment1 = 42;
    ap.segment2 = 50;
    ap.networkType = AccessPoint::NetworkInfrastructure;
    ap.security = AccessPoint::SecurityWpa2;
    ap.cipher = AccessPoint::CipherCcmp;
    ap.maxDataRateKbps = 1733300;
    EXPECT_EQ(ap.description(),
              "SSID:Cafe | BSSID: [a0:0b:00:ff:10:01] | BAND: 6E | Protocol: a,b,n,ax, | CH: 37 | BW: 160 MHz"
              " |  SB: U | CH Seg: (1:42 2: 50) | TYPE: INFRASTRUCTURE | SECURITY: WPA2 | CIPHER: AES (CCMP)"
              " | DATA RATE: 1733300");
}

TEST(AccessPointTest, DescriptionFallsBackOutsideEachEnumeration)
{
    AccessPoint ap;
    // These values match no named case, so the switch to a fallback text is what counts. Width 30
    // reads UNKNOWN just like the default -1, while NetworkAny is a real value with its own text.
    ap.band = 3;
    ap.widthMhz = 30;
    ap.secondaryChannel = 3;
    ap.networkType = AccessPoint::NetworkAny;
    ap.security = 5;
    ap.cipher = 4;
    const std::string text = ap.description();
    EXPECT_NE(text.find("BAND: UNKNOWN |"), std::string::npos) << text;
    EXPECT_NE(text.find("BW: UNKNOWN |  SB: ? |"), std::string::npos) << text;
    EXPECT_NE(text.find("TYPE: ANY | SECURITY: UNKNOWN | CIPHER: UNKNOWN"), std::string::npos) << text;
}

TEST(AccessPointTest, SsidIsPrintedByLengthNotAsCString)
{
    AccessPoint ap;
    const uint8_t raw[] = {'a', 0, 'b'};
    ap.ssidLength = 3;
    std::memcpy(ap.ssid.data(), raw, 3);
    // The explicit length 8 is needed because a string built from the literal alone would end at
    // the zero byte. It covers the five prefix characters and the three SSID bytes.
    EXPECT_EQ(ap.description().substr(0, 8), std::string("SSID:a\0b", 8));

    // A full 32-byte SSID has no terminator inside the record.
    ap.ssid.fill('x');
    ap.ssidLength = 32;
    EXPECT_EQ(ap.description().substr(0, 5 + 32 + 3), "SSID:" + std::string(32, 'x') + " | ");

    // A length past the array is clamped rather than read beyond it.
    ap.ssidLength = 200;
    EXPECT_EQ(ap.description().substr(0, 5 + 32 + 3), "SSID:" + std::string(32, 'x') + " | ");
}

TEST(AccessPointTest, ChannelHistoryKeepsTheLastTen)
{
    AccessPoint ap;
    // Eleven additions exceed the limit by one, so the oldest entry, channel 1, drops out.
    for (uint8_t c = 1; c <= 11; ++c) {
        ap.addChannelHistory(c);
    }
    EXPECT_EQ(ap.channelHistory, (std::vector<uint8_t>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));

    // A history grown past ten from outside is trimmed on the next addition.
    ap.channelHistory.assign(15, 6);
    ap.addChannelHistory(1);
    EXPECT_EQ(ap.channelHistory.size(), 10u);
    EXPECT_EQ(ap.channelHistory.back(), 1);

    ap.clearChannelHistory();
    EXPECT_TRUE(ap.channelHistory.empty());
}

TEST(AccessPointTest, RecommendedChannelIsTheMostFrequent)
{
    // Channels 0 and 255 do not count as observations, and a history without any other channel
    // yields 0. The tie cases fit picking entry n / 2 of the n tied channels: entry 1 for two and
    // also for three.
    const struct {
        std::vector<uint8_t> history;
        uint8_t expected;
    } cases[] = {
        {{}, 0},
        {{0, 255}, 0},
        {{6, 6, 11, 11}, 11}, // two tied: the later one
        {{1, 6, 11}, 6},      // three tied: the second one
        {{11, 1, 1, 0, 255, 6}, 1},
        {{36, 40, 40, 44, 44, 44, 36}, 44},
        {{1, 6, 6, 11, 11, 11, 3, 3, 3, 3}, 3},
    };
    for (const auto& c : cases) {
        AccessPoint ap;
        ap.channelHistory = c.history;
        EXPECT_EQ(ap.recommendedChannel(), c.expected) << ::testing::PrintToString(c.history);
    }
}

TEST(AccessPointTest, ResetAnalysisClearsResultsButKeepsHistory)
{
    AccessPoint ap;
    // Every result starts away from its cleared value, so a field that the reset forgets would
    // show up. Level and history are set as well to prove that they stay.
    ap.utilizationPercent = 50;
    ap.coChannelCount = 2;
    ap.overlapCount = 3;
    ap.overlapScore = 1.5f;
    ap.coChannelScore = 0.5f;
    ap.grade = 80;
    ap.analyzed = true;
    ap.bestChannelScore = 4;
    ap.bestChannel = 11;
    ap.levelDbm = -40;
    ap.addChannelHistory(6);
    ap.resetAnalysis();
    EXPECT_EQ(ap.utilizationPercent, 0);
    EXPECT_EQ(ap.coChannelCount, 0);
    EXPECT_EQ(ap.overlapCount, 0);
    EXPECT_EQ(ap.overlapScore, 0);
    EXPECT_EQ(ap.coChannelScore, 0);
    EXPECT_EQ(ap.grade, 0);
    EXPECT_FALSE(ap.analyzed);
    EXPECT_EQ(ap.bestChannelScore, 0);
    EXPECT_EQ(ap.bestChannel, 0);
    EXPECT_EQ(ap.levelDbm, -40);
    EXPECT_EQ(ap.channelHistory, std::vector<uint8_t>{6});
}

TEST(AccessPointTest, FindInformationElement)
{
    // id 0 (2 bytes), id 3 (1 byte), id 0 again, id 7 whose body runs one byte past the end.
    const uint8_t elements[] = {0, 2, 'h', 'i', 3, 1, 6, 0, 1, 'x', 7, 3, 1, 2};
    const unsigned length = sizeof(elements);
    const struct {
        const char* what;
        const uint8_t* buffer;
        unsigned length;
        uint8_t id;
        const uint8_t* expected;
    } cases[] = {
        {"twice: the first occurrence", elements, length, 0, elements},
        {"later element", elements, length, 3, elements + 4},
        {"overruns by one byte", elements, length, 7, nullptr},
        {"absent", elements, length, 9, nullptr},
        {"length 1", elements, 1, 0, nullptr},
        {"length 0", elements, 0, 0, nullptr},
        {"null buffer", nullptr, 10, 0, nullptr},
        {"fits exactly", elements, 4, 0, elements},
        {"cut inside the first", elements, 3, 0, nullptr},
    };
    // Pointers are compared, not contents: a match returns the address of the id byte, so the
    // caller can still read the length behind it. This also tells the first id 0 at offset 0 from
    // the second at offset 7.
    for (const auto& c : cases) {
        EXPECT_EQ(AccessPoint::findInformationElement(c.buffer, c.length, c.id), c.expected) << c.what;
    }

    // A lone trailing byte has no length byte: the walk must not read past the
    // buffer for it (the heap buffer is exactly this long, so a read past it is caught).
    const std::vector<uint8_t> trailing{0, 2, 'h', 'i', 3};
    EXPECT_EQ(AccessPoint::findInformationElement(trailing.data(), trailing.size(), 3), nullptr);
}

TEST(AccessPointTest, FindInformationElementStopsAtFirstOverrunningMatch)
{
    // The first id-5 element claims more bytes than remain; a later one would fit
    // inside its claimed body but the walk must not look for it.
    const uint8_t elements[] = {5, 10, 5, 1, 0};
    EXPECT_EQ(AccessPoint::findInformationElement(elements, sizeof(elements), 5), nullptr);
}
