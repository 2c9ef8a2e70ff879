/*
 * Checks how recorded sweeps and the access point list become utilisation, neighbour scores,
 * grades and channel recommendations. The fixture fills an AppState with band ranges, sweeps and
 * networks; the analysis works on that same state and writes its results back into the access
 * points. A pass needs its sweeps in place beforehand, and passing true makes it run at once
 * instead of waiting for its counter. Networks whose BSSID is in ignoredBssids are the ones that
 * receive a recommended channel and a channel history.
 */
#include "state/ChannelUtilisation.h"

#include "radio/AccessPoint.h"
#include "state/AppState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// These are also the band minimums given to the hardware, so a level written as floor24 + 20 is 20
// dB above the minimum, the quantity the formulas work with.
constexpr float floor24 = -110.0f;
constexpr float floor5 = -100.0f;

class ChannelUtilisationTest : public ::testing::Test {
protected:
    // Stands in for a connected device: the ranges set the floors, and the two scale entries give
    // the points per sweep, 200 for 2.4 GHz and 512 for 5 GHz.
    ChannelUtilisationTest()
    {
        state->hardware.range2p4GHz = {floor24, -10.0f};
        state->hardware.range5GHz = {floor5, -10.0f};
        state->hardware.utilizationScale[0] = 200;
        state->hardware.utilizationScale[1] = 512;
    }

    // Points of one sweep across the band's span.
    size_t pointsOf(BandSlot slot) const
    {
        return static_cast<size_t>(state->hardware.utilizationScale[slot == BandSlot::Ghz5 ? 1 : 0]);
    }

    // count sweeps of one level at every point.
    void fillSweeps(BandSlot slot, size_t count, float level)
    {
        // Sweeps are added to those already there, so calls of 99 and 1 make 100. The timestamps
        // start again at 0 with each call.
        SpectrumBandData& band = state->bands[slotIndex(slot)];
        const std::vector<float> levels(pointsOf(slot), level);
        for (size_t i = 0; i < count; ++i)
            band.appendSweep(levels, static_cast<int64_t>(i));
        band.pointCount = static_cast<int32_t>(levels.size());
    }

    // The list and the caller share the same pointer. Tests that call clearAccessPoints add new
    // networks afterwards instead of using the old pointers.
    AccessPoint* add(uint8_t id, int32_t band, uint16_t channel, float levelDbm, int32_t widthMhz = 20,
                     int32_t secondary = AccessPoint::SecondaryNone)
    {
        auto* ap = new AccessPoint();
        // Only the last byte differs, so networks that have to be told apart need different ids.
        ap->bssid = {0x02, 0, 0, 0, 1, id};
        ap->band = band;
        ap->channel = channel;
        ap->levelDbm = levelDbm;
        ap->widthMhz = widthMhz;
        ap->secondaryChannel = secondary;
        state->accessPoints.push_back(ap);
        return ap;
    }

    // Copies the BSSID as it is now, so a later change to the access point's BSSID does not reach
    // the slot.
    void list(const AccessPoint* ap, size_t slot = 0) { state->ignoredBssids[slot] = ap->bssid; }

    // The user's slots start all zero, which would list an all-zero BSSID.
    void SetUp() override { state->ignoredBssids.fill({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}); }

    // Must stay declared before analysis: members are initialised in declaration order, and
    // analysis is built from *state.
    std::unique_ptr<AppState> state = std::make_unique<AppState>();
    ChannelUtilisation analysis{*state};
};

// A pass needs 100 sweeps, while scoring another channel needs 101. Calls that do not run a pass
// count up utilizationResults[0], and a completed pass sets it back to 0.
TEST_F(ChannelUtilisationTest, PassWaitsForAHundredSweepsAndCandidatesForOneMore)
{
    AccessPoint* own = add(1, AccessPoint::Band24Ghz, 3, -50.0f);
    list(own);
    fillSweeps(BandSlot::Ghz2p4, 99, floor24);
    analysis.updateChannelUtilization(true);
    EXPECT_FALSE(own->analyzed);
    EXPECT_EQ(state->utilizationResults[0], 1);

    fillSweeps(BandSlot::Ghz2p4, 1, floor24);
    analysis.updateChannelUtilization(false);
    EXPECT_FALSE(own->analyzed) << "without reset the pass waits for its counter";
    EXPECT_EQ(state->utilizationResults[0], 2);

    analysis.updateChannelUtilization(true);
    EXPECT_TRUE(own->analyzed);
    EXPECT_EQ(state->utilizationResults[0], 0);
    EXPECT_EQ(analysis.score24GHzChannel(own, 6), ChannelUtilisation::noScore);
    EXPECT_EQ(own->bestChannel, 0);
    // With no candidate scored there is no best channel, so the history records the network's
    // current channel, 3.
    EXPECT_EQ(own->channelHistory, (std::vector<uint8_t>{3}));
}

// Sweeps at the floor add no load and there are no neighbours, so the level alone decides the
// grade.
TEST_F(ChannelUtilisationTest, LoneNetworkGradesFromItsLevel)
{
    fillSweeps(BandSlot::Ghz2p4, 100, floor24);
    const struct {
        float level;
        float grade;
    } cases[] = {{-20.0f, 100.0f}, {-100.0f, 70.0f}, {-60.0f, 95.0f}};
    for (const auto& c : cases) {
        // The network of the previous case has to go, or it would count as a neighbour on the same
        // channel.
        state->clearAccessPoints();
        AccessPoint* ap = add(1, AccessPoint::Band24Ghz, 6, c.level);
        analysis.analyze24GHzChannels(true);
        EXPECT_EQ(ap->utilizationPercent, 0.0f);
        EXPECT_FLOAT_EQ(ap->grade, c.grade) << c.level;
    }
}

// Fifty sweeps more than needed are recorded to show that the older ones are left out of the load.
TEST_F(ChannelUtilisationTest, UtilisationIsTheSpanLoadRelativeToTheNetworkLevel)
{
    fillSweeps(BandSlot::Ghz2p4, 150, floor24 + 10.0f);
    AccessPoint* ap = add(1, AccessPoint::Band24Ghz, 6, floor24 + 20.0f);
    float low = 0.0f, high = 0.0f;
    ASSERT_TRUE(ap->frequencyRange(&low, &high));
    // Two points per MHz from 2400 MHz, rounded inwards so that only points inside the span count.
    // A span of 2427 to 2447 MHz would give points 54 to 93, 40 in all, and a utilisation of
    // 4,000,000 / 82,000, about 48.8 percent.
    const int first = static_cast<int>(std::ceil((low - 2400.0f) * 2.0f));
    const int end = static_cast<int>(std::floor((high - 2400.0f) * 2.0f));
    analysis.analyze24GHzChannels(true);
    // Only the last 100 sweeps count: 100 x points x 10 dB over 20 dB x (100 points + 100).
    const float points = static_cast<float>(end - first);
    EXPECT_FLOAT_EQ(ap->utilizationPercent, 100.0f * points * 10.0f * 100.0f / (20.0f * (100.0f * points + 100.0f)));
}

// Utilisation divides by the network's height above the band minimum, which is zero or negative
// here. The sweeps carry a 10 dB load, so the zero result does not come from an empty spectrum.
TEST_F(ChannelUtilisationTest, NetworkAtOrBelowTheBandMinimumHasZeroUtilisation)
{
    fillSweeps(BandSlot::Ghz2p4, 100, floor24 + 10.0f);
    fillSweeps(BandSlot::Ghz5, 100, floor5 + 10.0f);
    AccessPoint* at = add(1, AccessPoint::Band24Ghz, 6, floor24);
    AccessPoint* below = add(2, AccessPoint::Band24Ghz, 6, floor24 - 5.0f);
    AccessPoint* at5 = add(3, AccessPoint::Band5Ghz, 36, floor5);
    AccessPoint* neighbour5 = add(4, AccessPoint::Band5Ghz, 36, -50.0f);
    analysis.analyze24GHzChannels(true);
    analysis.analyze5GHzChannels(true);
    for (const AccessPoint* ap : {at, below, at5, neighbour5}) {
        EXPECT_TRUE(std::isfinite(ap->grade));
        EXPECT_TRUE(std::isfinite(ap->coChannelScore));
    }
    EXPECT_EQ(at->utilizationPercent, 0.0f);
    EXPECT_EQ(below->utilizationPercent, 0.0f);
    EXPECT_EQ(at5->utilizationPercent, 0.0f);
    EXPECT_FLOAT_EQ(at5->coChannelScore, 2.0f) << "a stronger neighbour of a network at the floor weighs fully";
}

// Equal levels give each neighbour a weight of exactly 1, so score and count agree. In the third
// case the 40 MHz network on channel 1 also occupies channel 5, which makes the network there a
// co-channel neighbour instead of an overlapping one.
TEST_F(ChannelUtilisationTest, NeighboursCountAsCoChannelOrOverlapping)
{
    fillSweeps(BandSlot::Ghz2p4, 100, floor24);
    const struct {
        uint16_t channelA;
        int32_t widthA;
        int32_t secondaryA;
        uint16_t channelB;
        bool coChannel;
        bool overlapping;
    } cases[] = {
        {6, 20, AccessPoint::SecondaryNone, 6, true, false},
        {6, 20, AccessPoint::SecondaryNone, 7, false, true},
        {1, 40, AccessPoint::SecondaryAbove, 5, true, false},
        {1, 20, AccessPoint::SecondaryNone, 11, false, false},
    };
    for (const auto& c : cases) {
        state->clearAccessPoints();
        AccessPoint* a = add(1, AccessPoint::Band24Ghz, c.channelA, -50.0f, c.widthA, c.secondaryA);
        AccessPoint* b = add(2, AccessPoint::Band24Ghz, c.channelB, -50.0f);
        analysis.analyze24GHzChannels(true);
        // A pair is credited to both of its members, so the same numbers are expected on either
        // side.
        for (const AccessPoint* ap : {a, b}) {
            EXPECT_EQ(ap->coChannelCount, c.coChannel ? 1 : 0) << c.channelA << "/" << c.channelB;
            EXPECT_FLOAT_EQ(ap->coChannelScore, c.coChannel ? 1.0f : 0.0f);
            EXPECT_EQ(ap->overlapCount, c.overlapping ? 1 : 0) << c.channelA << "/" << c.channelB;
            EXPECT_FLOAT_EQ(ap->overlapScore, c.overlapping ? 1.0f : 0.0f);
        }
    }
}

// Pairs are formed in list order and skipped when the later member is listed. The same two
// networks therefore count 0 or 1 depending on their order.
TEST_F(ChannelUtilisationTest, ListedNetworkIsNeverTheLaterMemberOfAPair)
{
    fillSweeps(BandSlot::Ghz2p4, 100, floor24);
    AccessPoint* neighbour = add(1, AccessPoint::Band24Ghz, 6, -50.0f);
    AccessPoint* own = add(2, AccessPoint::Band24Ghz, 6, -50.0f);
    list(own);
    analysis.analyze24GHzChannels(true);
    EXPECT_EQ(neighbour->coChannelCount, 0);
    EXPECT_EQ(own->coChannelCount, 0);

    std::swap(state->accessPoints[0], state->accessPoints[1]);
    analysis.analyze24GHzChannels(true);
    EXPECT_EQ(neighbour->coChannelCount, 1);
    EXPECT_EQ(own->coChannelCount, 1);
}

// The levels in the formula are heights above the band minimum, 40 and 60 dB, not the dBm values.
TEST_F(ChannelUtilisationTest, InterferenceFactorWeighsStrongerNeighboursMore)
{
    fillSweeps(BandSlot::Ghz2p4, 100, floor24);
    AccessPoint* weak = add(1, AccessPoint::Band24Ghz, 6, floor24 + 40.0f);
    AccessPoint* strong = add(2, AccessPoint::Band24Ghz, 6, floor24 + 60.0f);
    analysis.analyze24GHzChannels(true);
    EXPECT_FLOAT_EQ(weak->coChannelScore, 2.0f);          // (60 - 40) / 40 x 2 + 1 clamped
    EXPECT_FLOAT_EQ(strong->coChannelScore, 1.0f / 3.0f); // (40 - 60) / 60 x 2 + 1
}

TEST_F(ChannelUtilisationTest, ListedNetworkIsSentToTheBestFreeChannel)
{
    // 101 sweeps, because with 100 a pass completes but no other channel can be scored.
    fillSweeps(BandSlot::Ghz2p4, 101, floor24);
    AccessPoint* own = add(1, AccessPoint::Band24Ghz, 6, -50.0f);
    add(2, AccessPoint::Band24Ghz, 6, -30.0f);
    list(own);
    analysis.analyze24GHzChannels(true);
    // Channels 1 and 11 are free and preferred; the later one wins the tie.
    EXPECT_EQ(own->bestChannel, 11);
    EXPECT_FLOAT_EQ(own->bestChannelScore, analysis.score24GHzChannel(own, 1));
    EXPECT_EQ(own->channelHistory, (std::vector<uint8_t>{11}));
    // Each pass appends its result, so a second one with unchanged input repeats the entry.
    analysis.analyze24GHzChannels(true);
    EXPECT_EQ(own->channelHistory, (std::vector<uint8_t>{11, 11}));
    EXPECT_EQ(own->recommendedChannel(), 11);

    state->ignoredBssids[0].fill(0xFF);
    analysis.analyze24GHzChannels(true);
    EXPECT_TRUE(own->channelHistory.empty()) << "a network no longer listed loses its history";
}

// On 5 GHz a shared primary channel is not enough: 20 and 40 MHz networks on channel 36 count
// neither as co-channel nor as overlapping. The 20 MHz case carries a secondary setting too and
// still matches, so that setting has no effect at this width.
TEST_F(ChannelUtilisationTest, FiveGigahertzCoChannelNeedsEqualOccupiedChannels)
{
    fillSweeps(BandSlot::Ghz5, 100, floor5);
    const struct {
        int32_t widthB;
        int count;
    } cases[] = {{20, 1}, {40, 0}};
    for (const auto& c : cases) {
        state->clearAccessPoints();
        AccessPoint* a = add(1, AccessPoint::Band5Ghz, 36, -50.0f);
        AccessPoint* b = add(2, AccessPoint::Band5Ghz, 36, -50.0f, c.widthB, AccessPoint::SecondaryAbove);
        analysis.analyze5GHzChannels(true);
        EXPECT_EQ(a->coChannelCount, c.count) << c.widthB;
        EXPECT_EQ(b->coChannelCount, c.count) << c.widthB;
        EXPECT_EQ(a->overlapCount, 0);
        EXPECT_TRUE(a->analyzed);
    }
}

TEST_F(ChannelUtilisationTest, FiveGigahertzRecommendationDependsOnTheSpan)
{
    fillSweeps(BandSlot::Ghz5, 101, floor5);
    // Busy spectrum over channel 36 only, so every other channel scores better.
    SpectrumBandData& band = state->bands[slotIndex(BandSlot::Ghz5)];
    // The stored levels are overwritten in place in all 101 sweeps, so whichever of them the pass
    // uses, the first 20 points are busy.
    for (size_t i = 0; i < band.sweeps.size(); ++i)
        for (int p = 0; p < 20; ++p)
            band.sweeps.levels(i)[p] = -20.0f;
    AccessPoint* own = add(1, AccessPoint::Band5Ghz, 36, -40.0f);
    list(own);
    analysis.analyze5GHzChannels(true);
    EXPECT_NE(own->bestChannel, 0);
    EXPECT_NE(own->bestChannel, 36);
    EXPECT_GT(own->bestChannelScore, own->grade);
    EXPECT_EQ(own->channelHistory, (std::vector<uint8_t>{own->bestChannel}));

    // Without a known span there is nothing to recommend: the history goes.
    state->clearAccessPoints();
    AccessPoint* unknown = add(2, AccessPoint::Band5Ghz, 37, -40.0f);
    // Filled in beforehand so that the pass can be seen emptying it.
    unknown->channelHistory = {36, 40};
    list(unknown);
    float low = 0.0f, high = 0.0f;
    // Confirms the premise: channel 37 has no frequency range in this band.
    ASSERT_FALSE(unknown->frequencyRange(&low, &high));
    analysis.analyze5GHzChannels(true);
    EXPECT_EQ(unknown->bestChannel, 0);
    EXPECT_TRUE(unknown->channelHistory.empty());
}

// A missing network or one of the wrong band gives noScore, whereas a channel outside the band
// still gets a score, free of load and neighbours. At -20 dBm that is the full 100, so a stray
// load or neighbour would show as a lower value.
TEST_F(ChannelUtilisationTest, ScoresGuardTheirInputs)
{
    fillSweeps(BandSlot::Ghz2p4, 101, floor24);
    fillSweeps(BandSlot::Ghz5, 101, floor5);
    AccessPoint* ap24 = add(1, AccessPoint::Band24Ghz, 6, -20.0f);
    AccessPoint* ap5 = add(2, AccessPoint::Band5Ghz, 36, -20.0f);
    EXPECT_EQ(analysis.score24GHzChannel(nullptr, 6), ChannelUtilisation::noScore);
    EXPECT_EQ(analysis.score24GHzChannel(ap5, 6), ChannelUtilisation::noScore);
    EXPECT_EQ(analysis.score5GHzChannel(ap24, 36, 0, 0), ChannelUtilisation::noScore);
    EXPECT_FLOAT_EQ(analysis.score24GHzChannel(ap24, 20), 100.0f) << "outside 1-14: no load, no neighbours";
    EXPECT_FLOAT_EQ(analysis.score5GHzChannel(ap5, 36, 300, 300), 100.0f);
    EXPECT_FALSE(analysis.isIgnoredBssid(nullptr));
    // SetUp filled the slots with 0xFF, so one is set back to zero here to imitate a free slot.
    state->ignoredBssids[5] = {};
    AccessPoint* zero = add(0, AccessPoint::Band24Ghz, 1, -50.0f);
    zero->bssid = {};
    EXPECT_TRUE(analysis.isIgnoredBssid(zero)) << "an all-zero BSSID matches a free slot";
}

} // namespace
