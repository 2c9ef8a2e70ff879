/*
 * Checks how an AccessPoint turns band, width, channel, secondary side and segments into a span in
 * MHz, a first and last channel, and lists of occupied and overlapping channels. One table sends
 * its layouts through the overloads that read the record and through those that take channel and
 * segments as arguments, and holds both to the same answers except for the overlapping lists,
 * which have a column each. Smaller tests then cover channel 0, segments wider than 16 bits, null
 * output pointers and the static frequencyRangeFor. The tests share only the helpers and
 * constants, so they can run in any order.
 */
#include "radio/AccessPoint.h"

#include <gtest/gtest.h>

namespace {

using Channels = std::vector<uint16_t>;

// The segments are int, not uint16_t, so that a value such as 65536 + 42 reaches the record whole.
// The default 0 means that no segment is given.
AccessPoint network(int band, int widthMhz, int secondary, uint16_t channel, int segment1 = 0, int segment2 = 0)
{
    AccessPoint ap;
    ap.band = band;
    ap.widthMhz = widthMhz;
    ap.secondaryChannel = secondary;
    ap.channel = channel;
    ap.segment1 = segment1;
    ap.segment2 = segment2;
    return ap;
}

constexpr int kB24 = AccessPoint::Band24Ghz;
constexpr int kB5 = AccessPoint::Band5Ghz;
constexpr int kB6 = AccessPoint::Band6Ghz;
constexpr int kNone = AccessPoint::SecondaryNone;
constexpr int kAbove = AccessPoint::SecondaryAbove;
constexpr int kBelow = AccessPoint::SecondaryBelow;

// What one layout must give, with spans in MHz. Where span or range is false its numbers are not
// compared, because the outputs must then keep the values they had before the call.
struct Expected {
    bool span;
    float low, high;
    // The return value of channelRange, which does not follow span: 5 GHz, 40 MHz, channel 144
    // with the secondary above has no span, yet its row expects true with first and last both 0.
    bool range;
    uint16_t first, last;
    // The 20 MHz channels inside the block, ascending. Segment 42 on 5 GHz is centred on 5000 + 5
    // * 42 = 5210 MHz, so 80 MHz reach from 5170 to 5250 and hold 36, 40, 44 and 48.
    Channels occupied;
    Channels overlapping;    // with channel arguments
    Channels ownOverlapping; // of the record itself
};

struct Case {
    // Names the row in a failure message, since all rows fail at the same statements.
    const char* what;
    AccessPoint ap;
    Expected expected;
};

// Includes last only when the steps land on it: run(36, 48, 4) gives 36, 40, 44, 48. A first above
// last gives an empty list.
Channels run(int first, int last, int step = 1)
{
    Channels c;
    for (int i = first; i <= last; i += step) {
        c.push_back(static_cast<uint16_t>(i));
    }
    return c;
}

} // namespace

// On 2.4 GHz channel n is centred on 2407 + 5n MHz, but channel 14 on 2484. Channel 11 at 20 MHz
// spans 2452 to 2472; channel 7 ends at 2452 and is listed as overlapping, so touching edges are
// enough there. Channel 14 starts at 2474 and is not in that list, although channelRange gives 14
// as the last channel.
TEST(ChannelArithmeticTest, EveryOperationOnTheTableOfLayouts)
{
    const Channels none;
    // With a segment, a 5 GHz 40 MHz layout can span more than its width: channel 36 covers 80 MHz
    // with segment 42 and 160 MHz with 50. Without segments the secondary side picks the pair, and
    // only the record's own overlapping list holds it; the one with channel arguments stays empty.
    const Case cases[] = {
        {"2.4/20 ch 14",
         network(kB24, 20, kNone, 14),
         {true, 2474, 2494, true, 12, 14, {14}, {12, 13, 14}, {12, 13, 14}}},
        {"2.4/20 ch 11", network(kB24, 20, kAbove, 11), {true, 2452, 2472, true, 7, 14, {11}, run(7, 13), run(7, 13)}},
        {"2.4/20 ch 12", network(kB24, 20, kNone, 12), {true, 2457, 2477, true, 8, 14, {12}, run(8, 14), run(8, 14)}},
        {"2.4/20 ch 1", network(kB24, 20, kNone, 1), {true, 2402, 2422, true, 1, 5, {1}, run(1, 5), run(1, 5)}},
        {"2.4/40 ch 6 above",
         network(kB24, 40, kAbove, 6),
         {true, 2427, 2467, true, 2, 14, {6, 10}, run(2, 13), run(2, 13)}},
        {"2.4/40 ch 13 below",
         network(kB24, 40, kBelow, 13),
         {true, 2442, 2482, true, 5, 14, {9, 13}, run(5, 13), run(5, 13)}},
        {"2.4/40 ch 6 no secondary",
         network(kB24, 40, kNone, 6),
         {true, 2427, 2447, false, 0, 0, {6}, run(2, 10), run(2, 10)}},
        {"2.4/40 ch 14 above", network(kB24, 40, kAbove, 14), {false, 0, 0, false, 0, 0, none, none, none}},
        {"2.4/40 ch 14 below", network(kB24, 40, kBelow, 14), {false, 0, 0, false, 0, 0, none, none, none}},
        {"2.4/40 ch 10 above", network(kB24, 40, kAbove, 10), {false, 0, 0, false, 0, 0, none, none, none}},
        {"2.4/40 bad secondary", network(kB24, 40, 3, 6), {false, 0, 0, false, 0, 0, none, none, none}},
        {"2.4/80", network(kB24, 80, kNone, 6), {false, 0, 0, false, 0, 0, none, none, none}},
        {"2.4/20 ch 15", network(kB24, 20, kNone, 15), {false, 0, 0, false, 0, 0, none, none, none}},

        {"5/20 ch 36", network(kB5, 20, kAbove, 36, 42), {true, 5170, 5190, true, 36, 36, {36}, {36}, {36}}},
        {"5/20 ch 38", network(kB5, 20, kNone, 38), {false, 0, 0, false, 0, 0, none, none, none}},
        {"5/40 ch 36 above", network(kB5, 40, kAbove, 36), {true, 5170, 5210, true, 36, 40, {36, 40}, none, {36, 40}}},
        {"5/40 ch 40 below", network(kB5, 40, kBelow, 40), {true, 5170, 5210, true, 36, 40, {36, 40}, none, {36, 40}}},
        {"5/40 ch 36 no secondary", network(kB5, 40, kNone, 36), {true, 5170, 5190, true, 36, 36, {36}, none, {36}}},
        {"5/40 ch 144 above", network(kB5, 40, kAbove, 144), {false, 0, 0, true, 0, 0, none, none, none}},
        {"5/40 ch 36 below", network(kB5, 40, kBelow, 36), {false, 0, 0, true, 0, 0, none, none, none}},
        {"5/40 ch 38 seg 46", network(kB5, 40, kNone, 38, 46), {true, 5170, 5250, false, 0, 0, none, none, none}},
        {"5/40 ch 36 seg 42",
         network(kB5, 40, kAbove, 36, 42),
         {true, 5170, 5250, true, 36, 48, run(36, 48, 4), run(36, 48, 4), run(36, 48, 4)}},
        {"5/40 ch 36 seg 50",
         network(kB5, 40, kAbove, 36, 50),
         {true, 5170, 5330, true, 36, 64, run(36, 64, 4), run(36, 64, 4), run(36, 64, 4)}},
        {"5/40 ch 36 seg 38", network(kB5, 40, kAbove, 36, 38), {false, 0, 0, false, 0, 0, none, none, none}},
        {"5/40 ch 38 seg 38",
         network(kB5, 40, kAbove, 38, 38),
         {true, 5170, 5210, true, 36, 40, {36, 40}, {36, 40}, {36, 40}}},
        {"5/40 seg2 given", network(kB5, 40, kAbove, 36, 42, 42), {false, 0, 0, false, 0, 0, none, none, none}},
        {"5/40 only seg2 given", network(kB5, 40, kAbove, 36, 0, 42), {false, 0, 0, false, 0, 0, none, none, none}},
        {"5/40 ch 38 segs 255",
         network(kB5, 40, kAbove, 38, 255, 255),
         {true, 5170, 5210, true, 36, 40, {36, 40}, {36, 40}, {36, 40}}},
        {"5/80 ch 42",
         network(kB5, 80, kNone, 42),
         {true, 5170, 5250, true, 36, 48, run(36, 48, 4), run(36, 48, 4), run(36, 48, 4)}},
        {"5/80 ch 36 seg 42",
         network(kB5, 80, kNone, 36, 42),
         {true, 5170, 5250, true, 36, 48, run(36, 48, 4), run(36, 48, 4), run(36, 48, 4)}},
        {"5/80 ch 36 seg 46", network(kB5, 80, kNone, 36, 46), {false, 0, 0, false, 0, 0, none, none, none}},
        {"5/160 ch 36 seg 114",
         network(kB5, 160, kNone, 36, 114),
         {true, 5490, 5650, true, 100, 128, run(100, 128, 4), run(100, 128, 4), run(100, 128, 4)}},
        {"6/80 ch 7",
         network(kB6, 80, kNone, 7),
         {true, 5945, 6025, true, 1, 13, {1, 5, 9, 13}, {1, 5, 9, 13}, {1, 5, 9, 13}}},
        {"6/160 ch 15",
         network(kB6, 160, kNone, 15),
         {true, 5945, 6105, true, 1, 29, run(1, 29, 4), run(1, 29, 4), run(1, 29, 4)}},
        {"6/20", network(kB6, 20, kNone, 5), {false, 0, 0, false, 0, 0, none, none, none}},
        {"6/40", network(kB6, 40, kNone, 3, 7), {false, 0, 0, false, 0, 0, none, none, none}},
        {"width 10", network(kB5, 10, kNone, 36), {false, 0, 0, false, 0, 0, none, none, none}},
        {"width unknown", network(kB24, -1, kNone, 6), {false, 0, 0, false, 0, 0, none, none, none}},
        {"band 3", network(3, 20, kNone, 36), {false, 0, 0, false, 0, 0, none, none, none}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const AccessPoint& ap = c.ap;
        const Expected& e = c.expected;
        const auto s1 = static_cast<uint16_t>(ap.segment1), s2 = static_cast<uint16_t>(ap.segment2);

        // No span is negative, so a -1 that survives shows that a failed call wrote nothing.
        float low = -1, high = -1;
        EXPECT_EQ(ap.frequencyRange(&low, &high), e.span);
        EXPECT_EQ(low, e.span ? e.low : -1);
        EXPECT_EQ(high, e.span ? e.high : -1);
        // Only the result of this overload is compared; what it writes to low and high is not read
        // again.
        EXPECT_EQ(ap.frequencyRange(ap.channel, s1, s2, &low, &high), e.span);

        // 999 plays the same part here, because 0 is an expected output in some rows.
        uint16_t first = 999, last = 999;
        EXPECT_EQ(ap.channelRange(&first, &last), e.range);
        EXPECT_EQ(first, e.range ? e.first : 999);
        EXPECT_EQ(last, e.range ? e.last : 999);
        EXPECT_EQ(ap.channelRange(ap.channel, s1, s2, &first, &last), e.range);

        // Comparing whole vectors checks the order of the channels as well as their values.
        EXPECT_EQ(ap.occupiedChannels(), e.occupied);
        EXPECT_EQ(ap.occupiedChannels(ap.channel, s1, s2), e.occupied);
        EXPECT_EQ(ap.overlappingChannels(ap.channel, s1, s2), e.overlapping);
        EXPECT_EQ(ap.overlappingChannels(), e.ownOverlapping);
    }
}

// Segment 42 alone is enough for the lists, which give the 80 MHz block around it, while both
// range operations refuse channel 0 before the segment can help.
TEST(ChannelArithmeticTest, ChannelZeroFailsTheRangesButNotTheListFallback)
{
    const AccessPoint ap = network(kB5, 80, kNone, 0, 42);
    float low = 0, high = 0;
    uint16_t first = 0, last = 0;
    EXPECT_FALSE(ap.frequencyRange(&low, &high));
    EXPECT_FALSE(ap.channelRange(&first, &last));
    EXPECT_EQ(ap.occupiedChannels(), (Channels{36, 40, 44, 48}));
    EXPECT_EQ(ap.overlappingChannels(), (Channels{36, 40, 44, 48}));
}

// 65536 + 42 is 65578. Cut to 16 bits it is 42, centred on 5210 MHz, so the span starts at 5170;
// taken whole it matches no block and both lists are empty.
TEST(ChannelArithmeticTest, SegmentsOutsideSixteenBitsCountOnlyInTheRangeOperations)
{
    // The range operations see the low 16 bits (42); the lists see the whole value.
    const AccessPoint ap = network(kB5, 80, kNone, 36, 65536 + 42);
    float low = 0, high = 0;
    EXPECT_TRUE(ap.frequencyRange(&low, &high));
    EXPECT_EQ(low, 5170);
    EXPECT_TRUE(ap.occupiedChannels().empty());
    EXPECT_TRUE(ap.overlappingChannels().empty());
}

// Either pointer may be null and the other is still filled: channel 6 ends at 2437 + 10 = 2447 MHz
// and its range starts at 6 - 4 = 2. With both null the calls return false even for a valid
// layout.
TEST(ChannelArithmeticTest, OutputPointers)
{
    const AccessPoint ap = network(kB24, 20, kNone, 6);
    float high = 0;
    EXPECT_TRUE(ap.frequencyRange(nullptr, &high));
    EXPECT_EQ(high, 2447);
    uint16_t first = 0;
    EXPECT_TRUE(ap.channelRange(&first, nullptr));
    EXPECT_EQ(first, 2);
    EXPECT_FALSE(ap.frequencyRange(nullptr, nullptr));
    EXPECT_FALSE(ap.channelRange(nullptr, nullptr));
    EXPECT_FALSE(AccessPoint::frequencyRangeFor(kB24, 20, kNone, 6, nullptr, nullptr));
}

TEST(ChannelArithmeticTest, FrequencyRangeForNamesTheBlockByItsCentre)
{
    const struct {
        int band, width, secondary;
        uint16_t channel;
        bool ok;
        float low, high;
    } cases[] = {
        {kB24, 20, kNone, 14, true, 2474, 2494}, {kB24, 40, kBelow, 10, true, 2427, 2467},
        {kB24, 40, kAbove, 10, false, 0, 0},     {kB5, 40, kAbove, 36, false, 0, 0},
        {kB5, 40, kAbove, 38, true, 5170, 5210}, {kB5, 20, kNone, 165, true, 5815, 5835},
        {kB5, 80, kNone, 155, true, 5735, 5815}, {kB5, 160, kNone, 50, true, 5170, 5330},
        {kB6, 80, kNone, 215, true, 6985, 7065}, {kB6, 160, kNone, 207, true, 6905, 7065},
        {kB6, 20, kNone, 1, false, 0, 0},        {kB5, 80, kNone, 0, false, 0, 0},
    };
    for (const auto& c : cases) {
        // Rows that fail expect 0 in both outputs, which is also the value they start with.
        float low = 0, high = 0;
        EXPECT_EQ(AccessPoint::frequencyRangeFor(c.band, c.width, c.secondary, c.channel, &low, &high), c.ok)
            << c.band << "/" << c.width << " ch " << c.channel;
        EXPECT_EQ(low, c.low);
        EXPECT_EQ(high, c.high);
    }
}
