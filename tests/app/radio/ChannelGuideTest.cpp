/*
 * Checks the channel plans of ChannelGuide, which are picked by a number from 1 to 13. The first
 * test pins each plan's channel list, label rows and title key, the second the edges of single
 * channels in kilohertz, and the third the 20 MHz channels that a plan's channel covers. The
 * functions are called without an object, and the same plan number ties their answers together.
 * They differ in which channels they accept, so a channel that has edges need not be in the plan's
 * list or cover anything.
 */
#include "radio/ChannelGuide.h"

#include <gtest/gtest.h>

#include <string>

using Channels = std::vector<uint16_t>;

TEST(ChannelGuideTest, PlansAndTheirLabelRows)
{
    // 0 and 14 lie just outside the valid plan numbers. Such a plan has no channels but still one
    // label row.
    for (int invalid : {0, 14, -1}) {
        EXPECT_TRUE(ChannelGuide::channels(invalid).empty()) << invalid;
        EXPECT_EQ(ChannelGuide::labelRowCount(invalid), 1) << invalid;
        EXPECT_STREQ(ChannelGuide::titleKey(invalid), "") << invalid;
    }
    const struct {
        int plan;
        // Count, ends and order stand in for the full list. Plan 8 has 25 channels between 36 and
        // 165, fewer than an unbroken step of 4 would give, so the list has gaps.
        size_t count;
        uint16_t first, last;
        int rows;
        const char* key;
    } plans[] = {
        {1, 14, 1, 14, 5, "CHANNEL_GUIDE_POPOVER_B"},
        {2, 13, 1, 13, 5, "CHANNEL_GUIDE_POPOVER_G"},
        {3, 13, 1, 13, 5, "CHANNEL_GUIDE_POPOVER_2_4GHZ_20MHZ"},
        {4, 9, 1, 9, 9, "CHANNEL_GUIDE_POPOVER_2_4GHZ_40MHZ_BELOW"},
        {5, 9, 5, 13, 9, "CHANNEL_GUIDE_POPOVER_2_4GHZ_40MHZ_ABOVE"},
        {6, 16, 11, 26, 1, "CHANNEL_GUIDE_POPOVER_ZIGBEE"},
        {7, 11, 0, 10, 1, "CHANNEL_GUIDE_POPOVER_SES_CUSTOM"},
        {8, 25, 36, 165, 1, "CHANNEL_GUIDE_POPOVER_5GHZ_20MHZ"},
        {9, 12, 38, 159, 1, "CHANNEL_GUIDE_POPOVER_5GHZ_40MHZ"},
        {10, 6, 42, 155, 1, "CHANNEL_GUIDE_POPOVER_5GHZ_80MHZ"},
        {11, 2, 50, 114, 1, "CHANNEL_GUIDE_POPOVER_5GHZ_160MHZ"},
        {12, 14, 7, 215, 1, "CHANNEL_GUIDE_POPOVER_6E_80MHZ"},
        {13, 7, 15, 207, 1, "CHANNEL_GUIDE_POPOVER_6E_160MHZ"},
    };
    for (const auto& p : plans) {
        const Channels channels = ChannelGuide::channels(p.plan);
        // Must stop the test on a mismatch, because front and back are undefined on an empty
        // vector.
        ASSERT_EQ(channels.size(), p.count) << p.plan;
        EXPECT_EQ(channels.front(), p.first) << p.plan;
        EXPECT_EQ(channels.back(), p.last) << p.plan;
        EXPECT_TRUE(std::is_sorted(channels.begin(), channels.end())) << p.plan;
        EXPECT_EQ(ChannelGuide::labelRowCount(p.plan), p.rows) << p.plan;
        EXPECT_EQ(std::string(ChannelGuide::titleKey(p.plan)), p.key);
    }
}

// Plan 1 reaches 11 MHz to each side of the centre, so channel 1 at 2412 MHz gives 2401000 to
// 2423000; plan 3 reaches 10. Plan 4 names a 40 MHz pair by its lower channel and plan 5 by its
// upper. Numbers between the listed channels work too: plan 8 accepts 37, but not 166.
TEST(ChannelGuideTest, FrequencyEdgesInKilohertz)
{
    const struct {
        int plan, channel;
        // Whole kilohertz values of this size are below 2^24, so a float holds them exactly and
        // EXPECT_EQ is enough.
        float low, high;
    } cases[] = {
        {1, 1, 2401000, 2423000},
        {1, 14, 2473000, 2495000},
        {1, 15, 0, 0},
        {3, 14, 0, 0},
        {3, 13, 2462000, 2482000},
        {2, 0, 0, 0},
        {4, 1, 2402000, 2442000},
        {4, 10, 0, 0},
        {5, 13, 2442000, 2482000},
        {5, 4, 0, 0},
        {6, 11, 2403500, 2406500},
        {6, 26, 2478500, 2481500},
        {6, 27, 0, 0},
        {7, 0, 2403699, 2404699},
        {7, 10, 2478930, 2479930},
        {7, 11, 0, 0},
        {7, -1, 0, 0},
        {8, 37, 5175000, 5195000},
        {8, 166, 0, 0},
        {9, 38, 5170000, 5210000},
        {10, 42, 5170000, 5250000},
        {11, 114, 5490000, 5650000},
        {12, 7, 5945000, 6025000},
        {12, 233, 7075000, 7155000},
        {12, 234, 0, 0},
        {13, 207, 6905000, 7065000},
        {14, 1, 0, 0},
    };
    for (const auto& c : cases) {
        // Unlike AccessPoint::frequencyRange, a channel that is refused sets both outputs to 0,
        // and starting from -1 makes that visible.
        float low = -1, high = -1;
        ChannelGuide::frequencyRange(c.plan, c.channel, &low, &high);
        EXPECT_EQ(low, c.low) << "plan " << c.plan << " channel " << c.channel;
        EXPECT_EQ(high, c.high) << "plan " << c.plan << " channel " << c.channel;
    }

    float high = -1;
    ChannelGuide::frequencyRange(1, 1, nullptr, &high);
    EXPECT_EQ(high, 2423000);
    float low = -1;
    ChannelGuide::frequencyRange(1, 1, &low, nullptr);
    EXPECT_EQ(low, 2401000);
}

// Here the channel must fit the plan's grid: plan 8 covers nothing for 37, and plan 9 nothing for
// 36, which is no 40 MHz centre. An 80 MHz centre covers itself -6, -2, +2 and +6, so 7 gives 1,
// 5, 9, 13. Centres past the end of the plan's list still count, such as 231 in plan 12.
TEST(ChannelGuideTest, CoveredTwentyMegahertzChannels)
{
    const Channels none;
    const struct {
        int plan;
        uint16_t channel;
        Channels covered;
    } cases[] = {
        {1, 14, {14}},
        {2, 14, none},
        {4, 1, {1, 5}},
        {4, 10, none},
        {5, 13, {9, 13}},
        {5, 4, none},
        {6, 11, none},
        {7, 3, none},
        {8, 36, {36}},
        {8, 37, none},
        {9, 38, {36, 40}},
        {9, 36, none},
        {10, 42, {36, 40, 44, 48}},
        {11, 114, {100, 104, 108, 112, 116, 120, 124, 128}},
        {11, 42, none},
        {12, 7, {1, 5, 9, 13}},
        {12, 231, {225, 229, 233, 237}},
        {12, 8, none},
        {13, 239, {225, 229, 233, 237, 241, 245, 249, 253}},
        {13, 47, {33, 37, 41, 45, 49, 53, 57, 61}},
        {13, 7, none},
        {0, 1, none},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChannelGuide::coveredChannels(c.plan, c.channel), c.covered)
            << "plan " << c.plan << " channel " << c.channel;
    }
}
