/*
 * Exercises how AppState merges scanned networks into its one list and how it sorts that list. The
 * tests build networks on the heap, hand them over through merge, and then read
 * state->accessPoints, where an entry stays the same object when its network is seen again. The
 * hardware ranges set in the fixture feed both the start of a new network's level animation and
 * the clamping of amplitudeTop. The sort tests build on the same fixture and tell the entries
 * apart mainly by the last BSSID byte.
 */
#include "radio/AccessPoint.h"
#include "state/AppState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using Criteria = SpectrumSettings::SSIDSortCriteria;
using Order = SpectrumSettings::SSIDSortOrder;

// Two calls with the same id give separate objects with the same BSSID, which the merge treats as
// one network. The caller gets a raw pointer and passes it on to a merge; the tests do not delete
// it themselves.
AccessPoint* network(uint8_t id, int32_t band = AccessPoint::Band24Ghz, float levelDbm = -60.0f)
{
    auto* ap = new AccessPoint();
    ap->bssid = {0x02, 0, 0, 0, 0, id};
    ap->band = band;
    ap->levelDbm = levelDbm;
    ap->channel = 6;
    return ap;
}

// The text must fit the ssid array, as nothing here checks it. Bytes past the new length keep
// their old content, so readers have to go by ssidLength, as ssidOf does.
void setSsid(AccessPoint& ap, const std::string& ssid)
{
    ap.ssidLength = static_cast<uint8_t>(ssid.size());
    std::memcpy(ap.ssid.data(), ssid.data(), ssid.size());
}

std::string ssidOf(const AccessPoint& ap)
{
    return std::string(reinterpret_cast<const char*>(ap.ssid.data()), ap.ssidLength);
}

class AccessPointListTest : public ::testing::Test {
protected:
    AccessPointListTest()
    {
        // The three minima differ, and so do the three maxima, so an expected level such as -90 or
        // -25 points to one band's range.
        state->hardware.range2p4GHz = {-95.0f, -15.0f};
        state->hardware.range5GHz = {-90.0f, -25.0f};
        state->hardware.range6GHz = {-85.0f, -20.0f};
        state->amplitudeTop = -30.0f;
    }

    // Takes the vector by value, so whatever the merge does to the vector itself stays in this
    // copy; the networks it points to are the caller's originals.
    void merge(std::vector<AccessPoint*> scanned, bool keepTimestamps = false)
    {
        state->mergeAccessPoints(&scanned, keepTimestamps);
    }

    std::unique_ptr<AppState> state = std::make_unique<AppState>();
};

TEST_F(AccessPointListTest, OneEntryPerBssidCarryingTheKnownState)
{
    merge({network(1), network(2)});
    AccessPoint* first = state->accessPoints[0];
    // Puts the entry in the middle of an animation. The next merge has to start from this shown
    // level, -70, and aim at the newest level, -45, without setting the progress back from 0.5.
    first->animLevelDbm = -70.0f;
    first->animProgress = 0.5f;
    first->channelHistory = {1, 6};
    // A copy, because the entry is updated in place: a reference would compare the colour with
    // itself.
    const AccessPointColor color = first->color;

    AccessPoint* again = network(1, AccessPoint::Band24Ghz, -40.0f);
    again->channelHistory = {11};
    again->grade = 0.0f;
    again->channel = 11;
    // Both records have BSSID 1 and are taken in order: the later one decides the level, and the
    // count goes from 1 to 3.
    merge({again, network(1, AccessPoint::Band24Ghz, -45.0f)});

    ASSERT_EQ(state->accessPoints.size(), 2u);
    AccessPoint* e = state->accessPoints[0];
    EXPECT_EQ(e, first) << "a known network keeps its entry and place";
    EXPECT_EQ(e->seenCount, 3u);
    EXPECT_EQ(e->levelDbm, -45.0f);
    EXPECT_EQ(e->animTargetDbm, -45.0f);
    EXPECT_EQ(e->animStartDbm, -70.0f);
    EXPECT_EQ(e->animProgress, 0.5f);
    EXPECT_EQ(e->color, color);
    EXPECT_EQ(e->color.a, 255);
    EXPECT_GE(color.r + color.g + color.b, 240);
    // The second scan carried no history: it gets the entry's (own 11, then 1, 6).
    EXPECT_EQ(e->channelHistory, (std::vector<uint8_t>{11, 1, 6}));
}

TEST_F(AccessPointListTest, NewNetworksStartTheirAnimationAtTheirOwnBandMinimum)
{
    // Band 7 matches none of the three bands and falls back to the 2.4 GHz minimum, -95.
    merge({network(1, AccessPoint::Band24Ghz), network(2, AccessPoint::Band5Ghz), network(3, AccessPoint::Band6Ghz),
           network(4, 7)});
    const float expected[] = {-95.0f, -90.0f, -85.0f, -95.0f};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(state->accessPoints[i]->animStartDbm, expected[i]) << i;
        EXPECT_EQ(state->accessPoints[i]->seenCount, 1u);
        EXPECT_EQ(state->accessPoints[i]->animProgress, 0.0f);
    }
}

TEST_F(AccessPointListTest, DuplicateInOneBatchCountsTwiceAndTheTenThousandthSightingShows99)
{
    merge({network(1), network(1)});
    ASSERT_EQ(state->accessPoints.size(), 1u);
    EXPECT_EQ(state->accessPoints[0]->seenCount, 2u);

    // Set by hand to reach the edge: the next sighting gives 9999, and the one after that gives 99
    // instead of 10000.
    state->accessPoints[0]->seenCount = 9998;
    merge({network(1)});
    EXPECT_EQ(state->accessPoints[0]->seenCount, 9999u);
    merge({network(1)});
    EXPECT_EQ(state->accessPoints[0]->seenCount, 99u);
}

TEST_F(AccessPointListTest, TimestampsAreStampedUnlessKept)
{
    AccessPoint* fresh = network(1);
    fresh->lastSeenMs = 1234;
    merge({fresh}, true);
    EXPECT_EQ(state->accessPoints[0]->lastSeenMs, 1234);
    AccessPoint* known = network(1);
    known->lastSeenMs = 5678;
    merge({known}, true);
    EXPECT_EQ(state->accessPoints[0]->lastSeenMs, 5678);

    // Without the flag the merge stamps the current time, also over the 5678 kept above. The bound
    // is in milliseconds since 1970, so a stamp in seconds, around 1.7 billion, would fail.
    merge({network(1), network(2)});
    for (const AccessPoint* ap : state->accessPoints)
        EXPECT_GT(ap->lastSeenMs, 1'600'000'000'000);
}

// Spreads the number over the last four bytes, highest first, so different numbers never share a
// BSSID: 65534, or 0xFFFE, ends in FF FE.
std::array<uint8_t, 6> distinctBssid(uint32_t i)
{
    return {0x02,
            0,
            static_cast<uint8_t>(i >> 24),
            static_cast<uint8_t>(i >> 16),
            static_cast<uint8_t>(i >> 8),
            static_cast<uint8_t>(i)};
}

// Networks first..first+count-1 (distinctBssid), seen at the given time.
std::vector<AccessPoint*> distinctNetworks(uint32_t first, uint32_t count, int64_t seenMs)
{
    std::vector<AccessPoint*> scan;
    for (uint32_t i = first; i < first + count; ++i) {
        // The id is only a filler, as the next line replaces the whole BSSID.
        AccessPoint* ap = network(0);
        ap->bssid = distinctBssid(i);
        ap->lastSeenMs = seenMs;
        scan.push_back(ap);
    }
    return scan;
}

TEST_F(AccessPointListTest, AScanOfTheMostNetworksAnEventHoldsMergesWithinABound)
{
    // A linear search per record took minutes here (2·10⁹ comparisons);
    // one look-up each takes milliseconds, under sanitizers too.
    constexpr uint32_t eventMost = 65535;
    const auto start = std::chrono::steady_clock::now();
    // The times are kept so that both scans have known ones. The second scan refreshes the entries
    // still listed to 2000, the same time as its newcomers, and the tie then goes to those earlier
    // in the list.
    merge(distinctNetworks(0, eventMost, 1000), true);
    merge(distinctNetworks(0, eventMost, 2000), true);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::seconds(10));
    ASSERT_EQ(state->accessPoints.size(), AppState::accessPointLimit);
    // All seen at once: the scan's first networks stay, in their order, and
    // the second scan met each of them.
    for (size_t i = 0; i < state->accessPoints.size(); ++i) {
        EXPECT_EQ(state->accessPoints[i]->bssid, distinctBssid(static_cast<uint32_t>(i)));
        EXPECT_EQ(state->accessPoints[i]->lastSeenMs, 2000);
    }
    // A count of 2 at the very end shows that even the last entry kept was met again, not
    // replaced.
    EXPECT_EQ(state->accessPoints.back()->seenCount, 2u);
}

TEST_F(AccessPointListTest, BeyondTheLimitTheNetworksSeenLongestAgoLeaveButThePersonsOwnStay)
{
    const uint32_t limit = AppState::accessPointLimit;
    merge(distinctNetworks(0, limit, 1000), true); // 0 .. limit-1, all old
    std::vector<AccessPoint*> recent = distinctNetworks(limit, 10, 5000);
    merge(recent, true);
    ASSERT_EQ(state->accessPoints.size(), limit);
    // Among the networks seen at the same time the later ones in the list
    // leave: here the last ten of the old ones.
    EXPECT_EQ(state->accessPoints[limit - 11]->lastSeenMs, 1000);
    EXPECT_EQ(state->accessPoints[limit - 11]->bssid, distinctBssid(limit - 11));
    // Ten newcomers push out the old networks limit-10 to limit-1, so the first newcomer follows
    // directly after network limit-11.
    EXPECT_EQ(state->accessPoints[limit - 10]->bssid, distinctBssid(limit));
    EXPECT_EQ(state->accessPoints.back()->lastSeenMs, 5000);

    // One of the person's own networks, seen longest ago of all, stays.
    state->accessPoints[0]->lastSeenMs = 1;
    // Being listed here is what keeps the entry, although its time of 1 would make it the first to
    // leave. A slot other than the first shows that later slots count too.
    state->ignoredBssids[3] = state->accessPoints[0]->bssid;
    const std::array<uint8_t, 6> own = state->accessPoints[0]->bssid;
    merge(distinctNetworks(limit + 10, 5, 6000), true);
    ASSERT_EQ(state->accessPoints.size(), limit);
    EXPECT_EQ(state->accessPoints.front()->bssid, own);
    // Known networks refresh their entry in place and never push one out.
    merge(distinctNetworks(limit, 10, 7000), true);
    EXPECT_EQ(state->accessPoints.size(), limit);
    EXPECT_EQ(state->accessPoints.front()->bssid, own);
}

TEST_F(AccessPointListTest, NullOrEmptyBatchChangesNothing)
{
    state->mergeAccessPoints(nullptr, false);
    merge({});
    EXPECT_TRUE(state->accessPoints.empty());
    EXPECT_EQ(state->amplitudeTop.load(), -30.0f);
}

TEST_F(AccessPointListTest, AmplitudeTopFollowsNetworksOfTheSelectedBandOnly)
{
    state->spectrumSettings.band = SpectrumBand::Ghz2p4;
    // A 5 GHz network at -20 is well above the top of -30, so only the band mismatch can keep the
    // top where it is.
    merge({network(1, AccessPoint::Band5Ghz, -20.0f)});
    EXPECT_EQ(state->amplitudeTop.load(), -30.0f);

    state->spectrumSettings.band = SpectrumBand::Ghz5;
    merge({network(2, AccessPoint::Band5Ghz, -20.0f)});
    EXPECT_EQ(state->amplitudeTop.load(), -25.0f) << "-18 dBm clamped to the 5 GHz maximum";

    // With the maximum out of the way the unclamped value shows: the level plus 2 dB of headroom,
    // -20 + 2 = -18.
    state->hardware.range5GHz.maximum = 0.0f;
    state->amplitudeTop = -30.0f;
    merge({network(3, AccessPoint::Band5Ghz, -20.0f)});
    EXPECT_EQ(state->amplitudeTop.load(), -18.0f);

    // One dB below the top: a new network leaves it, a known one lifts it by 1 dB.
    state->amplitudeTop = -30.0f;
    merge({network(4, AccessPoint::Band5Ghz, -31.0f)});
    EXPECT_EQ(state->amplitudeTop.load(), -30.0f);
    // The same id again, so the network is now known: -31 + 2 = -29 is above the top of -30 and
    // becomes the new top.
    merge({network(4, AccessPoint::Band5Ghz, -31.0f)});
    EXPECT_EQ(state->amplitudeTop.load(), -29.0f);

    state->spectrumSettings.band = SpectrumBand::SubGhz;
    state->hardware.subGhzRange.maximum = -35.0f;
    // At -10 this network would lift the top if it counted; instead the top falls from -29 to the
    // sub-GHz maximum, -35.
    merge({network(5, AccessPoint::Band5Ghz, -10.0f)});
    EXPECT_EQ(state->amplitudeTop.load(), -35.0f) << "sub-GHz matches no network but still clamps";
}

class AccessPointSortTest : public AccessPointListTest {
protected:
    // Reads the order back from the last BSSID byte, so a test may change the other bytes but has
    // to leave this one alone.
    std::vector<uint8_t> ids() const
    {
        std::vector<uint8_t> out;
        for (const AccessPoint* ap : state->accessPoints)
            out.push_back(ap->bssid[5]);
        return out;
    }

    // Expects descending to be the exact mirror of ascending, so the keys should have no ties.
    // Each sort starts from the order the previous one left.
    void sortBoth(Criteria criteria, const std::vector<uint8_t>& ascendingIds)
    {
        state->sortAccessPointsUsingCriteria(criteria, Order::Ascending);
        EXPECT_EQ(ids(), ascendingIds) << "criteria " << int(criteria) << " ascending";
        state->sortAccessPointsUsingCriteria(criteria, static_cast<Order>(2));
        EXPECT_EQ(ids(), std::vector<uint8_t>(ascendingIds.rbegin(), ascendingIds.rend()))
            << "criteria " << int(criteria) << " descending";
    }
};

TEST_F(AccessPointSortTest, EachCriterionSortsInBothOrders)
{
    // Ids 1..4 with keys chosen so every criterion gives a distinct order.
    merge({network(3), network(1), network(4), network(2)});
    // Indexed by id, with slot 0 unused. The pointers stay good through the sorts below, since
    // sorting moves the list's pointers and not the networks.
    AccessPoint* ap[5] = {};
    for (AccessPoint* a : state->accessPoints)
        ap[a->bssid[5]] = a;
    ap[2]->bssid[0] = 0x01; // the first byte decides before the last
    ap[3]->bssid[0] = 0xF0; // compared unsigned

    setSsid(*ap[1], "beta2");
    setSsid(*ap[2], "Beta");
    setSsid(*ap[3], "alpha");
    setSsid(*ap[4], "\xC3\xA9t\xC3\xA9"); // bytes above 0x7F come before ASCII

    // The first value in each table is a filler, because ids start at 1.
    const float levels[] = {0, -50, -70, -40, -90};
    const uint16_t channels[] = {0, 11, 1, 6, 36};
    const uint32_t seen[] = {0, 3, 9, 1, 5};
    const float utilisation[] = {0, 40, 10, 30, 20};
    const float grades[] = {0, 60, 80, 70, 90};
    for (int i = 1; i <= 4; ++i) {
        ap[i]->levelDbm = levels[i];
        ap[i]->channel = channels[i];
        ap[i]->seenCount = seen[i];
        ap[i]->utilizationPercent = utilisation[i];
        ap[i]->grade = grades[i];
    }
    ap[1]->protocols = AccessPoint::ProtocolB | AccessPoint::ProtocolG;  // "b/g/"
    ap[2]->protocols = AccessPoint::ProtocolA | AccessPoint::ProtocolAc; // "a/ac/"
    ap[3]->protocols = AccessPoint::ProtocolA;                           // "a/"
    ap[4]->protocols = AccessPoint::ProtocolN | AccessPoint::ProtocolAx; // "n/ax/"
    ap[1]->security = AccessPoint::SecurityWps;
    ap[2]->security = AccessPoint::SecurityUnknown;
    ap[3]->security = AccessPoint::SecurityOpen;
    ap[4]->security = AccessPoint::SecurityWpa2;

    // First bytes 01, 02, 02 and F0: networks 1 and 4 tie there and the last byte decides.
    // Compared as signed, F0 would be -16 and come first.
    sortBoth(Criteria::Bssid, {2, 1, 4, 3});
    sortBoth(Criteria::Ssid, {4, 3, 2, 1});
    sortBoth(Criteria::Level, {4, 2, 1, 3});
    sortBoth(Criteria::Channel, {2, 3, 1, 4});
    // Compared as the texts noted above, where a text comes before a longer one that begins with
    // it: "a/", "a/ac/", "b/g/", "n/ax/".
    sortBoth(Criteria::Protocol, {3, 2, 1, 4});
    sortBoth(Criteria::Frequency, {2, 3, 1, 4});
    sortBoth(Criteria::SeenCount, {3, 1, 4, 2});
    sortBoth(Criteria::Security, {3, 4, 1, 2});
    sortBoth(Criteria::Utilization, {2, 4, 3, 1});
    sortBoth(Criteria::Grade, {1, 3, 2, 4});
    // The expected order is that of the grade; falling utilisation alone would give 1, 3, 4, 2.
    sortBoth(Criteria::UtilizationGrade, {1, 3, 2, 4});
}

TEST_F(AccessPointSortTest, SsidOrderIgnoresCaseAndPutsShorterFirst)
{
    merge({network(1), network(2), network(3)});
    // A case-sensitive comparison would put "Beta" first, since 'B' is below 'a' in ASCII. Without
    // case, "Beta" and "beta2" agree for four letters and the shorter one wins.
    setSsid(*state->accessPoints[0], "beta2");
    setSsid(*state->accessPoints[1], "alpha");
    setSsid(*state->accessPoints[2], "Beta");
    state->sortAccessPointsUsingCriteria(Criteria::Ssid, Order::Ascending);
    std::vector<std::string> names;
    for (const AccessPoint* ap : state->accessPoints)
        names.push_back(ssidOf(*ap));
    EXPECT_EQ(names, (std::vector<std::string>{"alpha", "Beta", "beta2"}));
}

TEST_F(AccessPointSortTest, SecurityRanksEveryKnownValueBeforeUndetermined)
{
    // Undetermined starts in second place, so it has to move behind all the others for the test to
    // pass.
    const int32_t security[] = {AccessPoint::SecurityWpa2, AccessPoint::SecurityUnknown, AccessPoint::SecurityWps,
                                AccessPoint::SecurityWpa,  AccessPoint::SecurityOpen,    AccessPoint::SecurityWep};
    for (uint8_t i = 0; i < 6; ++i) {
        AccessPoint* ap = network(i);
        ap->security = security[i];
        merge({ap});
    }
    state->sortAccessPointsUsingCriteria(Criteria::Security, Order::Ascending);
    std::vector<int32_t> order;
    for (const AccessPoint* ap : state->accessPoints)
        order.push_back(ap->security);
    EXPECT_EQ(order, (std::vector<int32_t>{AccessPoint::SecurityOpen, AccessPoint::SecurityWep,
                                           AccessPoint::SecurityWpa, AccessPoint::SecurityWpa2,
                                           AccessPoint::SecurityWps, AccessPoint::SecurityUnknown}));
}

TEST_F(AccessPointSortTest, CriteriaOutsideTheTableLeaveTheOrderAlone)
{
    // The order 3, 1, 2 is neither rising nor falling by id, so an unwanted sort by BSSID would
    // show.
    merge({network(3), network(1), network(2)});
    // The low byte of 0x100 is 0, so it has to end like the plain 0.
    for (int criteria : {0, 12, 0x100}) {
        state->sortAccessPointsUsingCriteria(static_cast<Criteria>(criteria), Order::Ascending);
        EXPECT_EQ(ids(), (std::vector<uint8_t>{3, 1, 2})) << criteria;
    }
    // Only the low byte counts: 0x101 is criteria 1.
    state->sortAccessPointsUsingCriteria(static_cast<Criteria>(static_cast<uint8_t>(0x101)), Order::Ascending);
    EXPECT_EQ(ids(), (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(AccessPointSortTest, NanValuesSortAfterNumbersWithoutBreakingTheOrder)
{
    // Many entries so std::sort takes its unguarded paths, where a comparator
    // that is not a strict weak order reads past the ends.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (uint8_t i = 0; i < 200; ++i) {
        AccessPoint* ap = network(i);
        // Every third entry is NaN, 67 of the 200. The numbers include ties as well: 2 and 103
        // both give 74.
        ap->utilizationPercent = i % 3 == 0 ? nan : static_cast<float>((i * 37) % 101);
        // The same value goes into all three fields, so the check on grade below serves every
        // criterion tried.
        ap->grade = ap->utilizationPercent;
        ap->levelDbm = ap->utilizationPercent;
        merge({ap});
    }
    for (Criteria criteria : {Criteria::Utilization, Criteria::Grade, Criteria::UtilizationGrade, Criteria::Level}) {
        for (Order order : {Order::Ascending, Order::Descending}) {
            state->sortAccessPointsUsingCriteria(criteria, order);
            ASSERT_EQ(state->accessPoints.size(), 200u);
            // Descending is ascending read backwards: numbers in order, then every NaN.
            std::vector<float> values;
            for (const AccessPoint* ap : state->accessPoints)
                values.push_back(ap->grade);
            if (order == Order::Descending)
                std::reverse(values.begin(), values.end());
            // Splits the list at the first NaN: from there on nothing but NaN may follow, and only
            // the numbers before it are checked for order, as comparisons with NaN are always
            // false.
            const auto firstNan = std::find_if(values.begin(), values.end(), [](float v) { return std::isnan(v); });
            EXPECT_TRUE(std::all_of(firstNan, values.end(), [](float v) { return std::isnan(v); }));
            EXPECT_TRUE(std::is_sorted(values.begin(), firstNan));
        }
    }
}

} // namespace
