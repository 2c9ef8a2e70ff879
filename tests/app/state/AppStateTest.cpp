/*
 * Exercises the application's shared state object: defaults, settings resets, power channels and
 * the held reference, band peaks and the amplitude axis, the timeline and the chosen network. The
 * tests write public fields directly, call operations on the state and read the fields back. Power
 * traces pass from the live channel through a grab into the reference channel. Access points, heat
 * map counts and the max-hold trace feed the band peak, which in turn places the top of the zoomed
 * axis. Several tests build on what their earlier steps left behind, so the order of the calls
 * matters.
 */
#include "SameBytes.h"

#include "history/HistoryDatabase.h"
#include "radio/AccessPoint.h"
#include "state/AppState.h"

#include "../../support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

using kite::test::sameBytes;

// The caller gets a raw pointer. The tests here push it into state->accessPoints and never delete
// it themselves.
AccessPoint* makeAccessPoint(int32_t band, float levelDbm)
{
    auto* ap = new AccessPoint();
    ap->band = band;
    ap->levelDbm = levelDbm;
    return ap;
}

// GoogleTest constructs the fixture anew for each test, so settings or traces changed in one test
// do not reach the next.
class AppStateTest : public ::testing::Test {
protected:
    std::unique_ptr<AppState> state = std::make_unique<AppState>();
};

TEST_F(AppStateTest, FreshStateHoldsTheDefaults)
{
    EXPECT_EQ(state->graticuleBits, 0x1F);
    EXPECT_EQ(state->alertBits, 3);
    EXPECT_TRUE(sameBytes(state->cursors, CursorSettings{}));
    EXPECT_TRUE(sameBytes(state->commonSettings, CommonSettings{}));
    EXPECT_TRUE(sameBytes(state->spectrumSettings, SpectrumSettings{}));
    EXPECT_TRUE(sameBytes(state->powerSettings, PowerSettings{}));
    EXPECT_TRUE(sameBytes(state->liveChannel.settings, PowerChannelSettings::liveDefaults()));
    EXPECT_TRUE(sameBytes(state->referenceChannel.settings, PowerChannelSettings::referenceDefaults()));
    EXPECT_TRUE(sameBytes(state->demoSettings, DemoSettings{6, 1, 1, 0}));
    EXPECT_FALSE(state->referenceChannel.isValid);
    // -1 stands for "no scale recorded"; a grab replaces it with the index in use at that moment.
    EXPECT_EQ(state->referenceChannel.timeScaleIndex, -1);
    // ASSERT stops at the first nonzero byte instead of reporting a failure for each one.
    for (uint8_t b : state->usageCounters)
        ASSERT_EQ(b, 0);
    EXPECT_EQ(state->amplitudeBottom.load(), -100.0f);
    EXPECT_EQ(state->triggerStatus.load(), 2);
    EXPECT_EQ(state->displaySpanMs.load(), 60000);
    // NaN marks a measurement without a value. It compares unequal even to itself, so isnan is
    // needed here.
    EXPECT_TRUE(std::isnan(state->powerMeasurements[22]));
    EXPECT_TRUE(state->waterfallPeaks[19].empty());
    EXPECT_EQ(state->bands[slotIndex(BandSlot::Ghz6)].points(), 768);
    EXPECT_EQ(state->bands[slotIndex(BandSlot::Ghz5)].points(), 512);
    // A successful try_lock shows that construction left the mutex free. The ASSERT has to come
    // before unlock, because unlocking a mutex this thread does not hold is undefined behaviour.
    for (std::mutex* m : {&state->traceMutex, &state->accessPointMutex, &state->powerMutex}) {
        ASSERT_TRUE(m->try_lock());
        m->unlock();
    }
}

// The reset is selective: within powerSettings the time scale goes back to 15 while the amplitude
// scale stays at 4, so the struct cannot simply be overwritten with a default one.
TEST_F(AppStateTest, ResetSettingsKeepsTheAmplitudeScaleAndReservedBytes)
{
    state->powerSettings.amplitudeScaleIndex = 4;
    state->powerSettings.timeScaleIndex = 2;
    // A reserved byte and an ordinary field of the same struct are both changed, to show that the
    // first survives the reset and the second returns to its default of 13.
    state->spectrumSettings.reserved5[1] = 0xAB;
    state->spectrumSettings.guide6 = 1;
    state->accountName = "Site";
    // The held reference counts as something to reset as well: both its valid flag and its traces
    // must go.
    state->referenceChannel.isValid = true;
    state->referenceChannel.history.push_back({1.0f});
    state->resetSettings();
    EXPECT_EQ(state->powerSettings.amplitudeScaleIndex, 4);
    EXPECT_EQ(state->powerSettings.timeScaleIndex, 15);
    EXPECT_EQ(state->spectrumSettings.reserved5[1], 0xAB);
    EXPECT_EQ(state->spectrumSettings.guide6, 13);
    EXPECT_TRUE(state->accountName.empty());
    EXPECT_FALSE(state->referenceChannel.isValid);
    EXPECT_TRUE(state->referenceChannel.history.empty());
}

// The offset is the external attenuation plus the table step chosen by the internal index, for
// example 10 + 40 = 50 for index 2. An index without a table entry adds nothing, and the external
// part remains.
TEST_F(AppStateTest, AttenuationOffset)
{
    state->commonSettings.externalAttenuation = 10.0f;
    // Without a connected device even the external 10 dB is left out.
    EXPECT_EQ(state->attenuationOffset(), 0.0f); // no device

    state->deviceConnected = true;
    EXPECT_EQ(state->attenuationOffset(), 10.0f); // empty table

    state->hardware.attenuationSteps = {0.0f, 20.0f, 40.0f};
    state->hardware.attenuationStepCount = 3;
    state->commonSettings.internalAttenuationIndex = 2;
    EXPECT_EQ(state->attenuationOffset(), 50.0f);
    // Index 3 equals the step count, so it is the first one outside; a check with "<=" would let
    // it through.
    state->commonSettings.internalAttenuationIndex = 3; // outside the table
    EXPECT_EQ(state->attenuationOffset(), 10.0f);
    state->hardware.attenuationStepCount = 200; // a corrupt count never reads past the table
    // Index 100 is below the claimed count of 200, so comparing with the count alone would accept
    // it. The real size of the table has to limit the index too.
    state->commonSettings.internalAttenuationIndex = 100;
    EXPECT_EQ(state->attenuationOffset(), 10.0f);
}

// The flag decides only about the access point side: the list, utilisation results, scan count and
// reload flags. Sweeps, power traces, measurements and waterfall peaks go in either case.
TEST_F(AppStateTest, ResetAllTracesKeepsOrClearsTheAccessPoints)
{
    state->accessPoints.push_back(makeAccessPoint(0, -40.0f));
    state->utilizationResults[5] = 9;
    state->ssidScanCount = 3;
    // Both reload flags are lowered first, so that the full reset further down can be seen raising
    // them.
    state->ssidTableNeedsReload = false;
    state->utilizationTableNeedsReload = false;
    state->waterfallPeaks[3] = {10, -20.0f};
    state->liveChannel.appendTrace({1.0f, 2.0f});
    state->powerMeasurements[0] = 1.0f;
    state->bands[0].appendSweep(std::vector<float>(256, -60.0f), 1);

    state->resetAllTraces(true);
    EXPECT_EQ(state->accessPoints.size(), 1u);
    EXPECT_EQ(state->utilizationResults[5], 9);
    EXPECT_EQ(state->ssidScanCount.load(), 3);
    EXPECT_FALSE(state->ssidTableNeedsReload);
    EXPECT_TRUE(state->bands[0].sweeps.empty());
    EXPECT_TRUE(state->liveChannel.history.empty());
    EXPECT_TRUE(state->liveChannel.dirty);
    EXPECT_TRUE(std::isnan(state->powerMeasurements[0]));
    EXPECT_TRUE(state->waterfallPeaks[3].empty());

    // The second call works on what the first one kept, so the two cannot change places: a full
    // reset first would leave nothing for the keep checks to find.
    state->resetAllTraces(false);
    EXPECT_TRUE(state->accessPoints.empty());
    EXPECT_EQ(state->utilizationResults[5], 0);
    EXPECT_EQ(state->ssidScanCount.load(), 0);
    EXPECT_TRUE(state->ssidTableNeedsReload);
    EXPECT_TRUE(state->utilizationTableNeedsReload);
}

// Reading clamps the index to the list but leaves the stored value alone, whereas stepping moves
// the stored value by one. Both lists start empty, which gives 0 for a read and false for a step.
TEST_F(AppStateTest, PowerScaleAccessorsClampWhatTheyRead)
{
    // Empty lists: nothing to read, nothing to step, never rolling.
    EXPECT_EQ(state->powerTimeScale(), 0.0f);
    EXPECT_EQ(state->powerAmplitudeScale(), 0.0f);
    EXPECT_FALSE(state->isRollingPowerMode());
    EXPECT_FALSE(state->increasePowerTimeScaleIndex());
    EXPECT_FALSE(state->decreasePowerAmplitudeScaleIndex());

    state->hardware.powerTimeScales = {0.001f, 0.01f, 0.1f, 1.0f};
    state->hardware.powerAmplitudeScales = {1.0f, 5.0f, 10.0f};

    // -1 reads as entry 0, yet the step up goes from the stored -1 to 0, not from the clamped 0 to
    // 1.
    state->powerSettings.timeScaleIndex = -1;
    EXPECT_EQ(state->powerTimeScale(), 0.001f);
    EXPECT_TRUE(state->increasePowerTimeScaleIndex());
    EXPECT_EQ(state->powerSettings.timeScaleIndex, 0);

    state->powerSettings.timeScaleIndex = 15; // the default, past this list
    EXPECT_EQ(state->powerTimeScale(), 1.0f);
    EXPECT_EQ(state->powerSettings.timeScaleIndex, 15); // not corrected
    EXPECT_FALSE(state->increasePowerTimeScaleIndex());
    // The step down starts from the stored 15 and gives 14. That is still past the four entries,
    // so the scale read stays 1.0 until the index drops below 3.
    EXPECT_TRUE(state->decreasePowerTimeScaleIndex());
    EXPECT_EQ(state->powerSettings.timeScaleIndex, 14);

    state->powerSettings.amplitudeScaleIndex = 0;
    // A step that would leave the list returns false and does not move the index.
    EXPECT_FALSE(state->decreasePowerAmplitudeScaleIndex());
    EXPECT_TRUE(state->increasePowerAmplitudeScaleIndex());
    EXPECT_EQ(state->powerAmplitudeScale(), 5.0f);

    EXPECT_FALSE(state->isRollingPowerMode()); // threshold -1
    // Rolling means that the clamped time scale index lies below the threshold: 1 < 2 rolls, 2 < 2
    // does not. A threshold of -1 can never be exceeded from below, so it turns rolling off.
    state->hardware.rollThresholdIndex = 2;
    state->powerSettings.timeScaleIndex = 1;
    EXPECT_TRUE(state->isRollingPowerMode());
    state->powerSettings.timeScaleIndex = 2;
    EXPECT_FALSE(state->isRollingPowerMode());
    state->powerSettings.timeScaleIndex = -5; // clamped to 0
    EXPECT_TRUE(state->isRollingPowerMode());
}

// Gives each trace its own index as its value, so a test can tell which ones a grab kept.
// Processed entry 4 is {0, 4} with alpha 1 - 0.1 x 4 = 0.6. Passing more traces than processed
// entries imitates traces still waiting to be processed.
void fillLive(PowerChannel& live, size_t traces, size_t processed)
{
    for (size_t i = 0; i < traces; ++i)
        live.appendTrace({static_cast<float>(i)});
    for (size_t i = 0; i < processed; ++i) {
        live.processedHistory.push_back({0.0f, static_cast<float>(i)});
        live.alpha.push_back(1.0f - 0.1f * static_cast<float>(i));
    }
    // Assigned rather than appended, so the rolling history holds three samples however often the
    // channel is filled.
    live.rollingHistory = {1.0f, 2.0f, 3.0f};
}

// A grab copies the newest processed trace with its alpha, any raw traces that follow it and the
// whole rolling history, and records the scale indices in use. With five of each, only index 4
// remains.
TEST_F(AppStateTest, GrabKeepsTheNewestProcessedTrace)
{
    state->powerSettings.timeScaleIndex = 3;
    state->powerSettings.amplitudeScaleIndex = 1;
    fillLive(state->liveChannel, 5, 5);
    state->grabPowerReference();
    const PowerChannel& ref = state->referenceChannel;
    ASSERT_EQ(ref.history.size(), 1u);
    EXPECT_EQ(ref.history[0][0], 4.0f);
    ASSERT_EQ(ref.processedHistory.size(), 1u);
    EXPECT_EQ(ref.processedHistory[0][1], 4.0f);
    ASSERT_EQ(ref.alpha.size(), 1u);
    EXPECT_FLOAT_EQ(ref.alpha[0], 0.6f);
    EXPECT_EQ(ref.rollingHistory.size(), 3u);
    EXPECT_TRUE(ref.isValid);
    EXPECT_EQ(ref.maxRollPointsNeeded, 240);
    EXPECT_EQ(ref.timeScaleIndex, 3);
    EXPECT_EQ(ref.amplitudeScaleIndex, 1);
    EXPECT_EQ(state->liveChannel.history.size(), 5u); // the live channel is untouched

    // One trace not yet processed stays with the newest processed one.
    state->liveChannel = PowerChannel{};
    // Six raw traces against five processed ones leave one waiting, so the reference gets 6 - 5 +
    // 1 = 2 raw traces but a single processed one.
    fillLive(state->liveChannel, 6, 5);
    // The grab replaces the earlier reference; adding to it would give three raw traces here.
    state->grabPowerReference();
    EXPECT_EQ(state->referenceChannel.history.size(), 2u);
    EXPECT_EQ(state->referenceChannel.processedHistory.size(), 1u);
    EXPECT_EQ(state->referenceChannel.alpha.size(), 1u);

    // An empty live channel still gives a held reference.
    state->liveChannel = PowerChannel{};
    state->grabPowerReference();
    // isValid says that a grab took place, not that there is a trace to draw, so readers must
    // still check for an empty history.
    EXPECT_TRUE(state->referenceChannel.isValid);
    EXPECT_TRUE(state->referenceChannel.history.empty());
}

// The two clears are independent: clearing the live traces leaves the reference held, and clearing
// the reference drops its data and scale indices but keeps its settings, such as visible.
TEST_F(AppStateTest, ClearingTheReferenceOrTheLiveTraces)
{
    fillLive(state->liveChannel, 2, 2);
    state->grabPowerReference();
    state->referenceChannel.settings.visible = 1;

    state->clearPowerTraces();
    EXPECT_TRUE(state->referenceChannel.isValid);
    EXPECT_EQ(state->referenceChannel.settings.visible, 1);
    EXPECT_EQ(state->referenceChannel.history.size(), 1u);

    state->clearPowerReference();
    EXPECT_FALSE(state->referenceChannel.isValid);
    EXPECT_EQ(state->referenceChannel.settings.visible, 1);
    EXPECT_TRUE(state->referenceChannel.history.empty());
    EXPECT_TRUE(state->referenceChannel.rollingHistory.empty());
    EXPECT_EQ(state->referenceChannel.maxRollPointsNeeded, 0);
    EXPECT_EQ(state->referenceChannel.amplitudeScaleIndex, -1);
}

// An append reports whether it added something and raises dirty only then. Traces and rolling
// samples go to separate histories.
TEST_F(AppStateTest, PowerChannelAppends)
{
    PowerChannel live;
    EXPECT_FALSE(live.appendRollingSamples({}));
    EXPECT_FALSE(live.dirty);
    EXPECT_TRUE(live.appendRollingSamples({1.0f, 2.0f}));
    EXPECT_TRUE(live.dirty);
    live.dirty = false;
    EXPECT_TRUE(live.appendTrace({3.0f}));
    EXPECT_TRUE(live.dirty);
    EXPECT_EQ(live.rollingHistory.size(), 2u);
    EXPECT_EQ(live.history.size(), 1u);

    // Source and destination are the same vector here. Growing it may move its storage, so an
    // append that kept reading from the old place would read freed memory.
    EXPECT_TRUE(live.appendRollingSamples(live.rollingHistory)) << "its own samples again";
    EXPECT_EQ(live.rollingHistory, (std::vector<float>{1.0f, 2.0f, 1.0f, 2.0f}));
}

// With source and target the same object, clearing the target before copying would destroy the
// traces that are to be kept.
TEST_F(AppStateTest, ChannelGrabbingFromItselfKeepsItsTraces)
{
    PowerChannel& channel = state->liveChannel;
    fillLive(channel, 5, 5);
    channel.grabFrom(channel, 240, 3, 1);
    ASSERT_EQ(channel.history.size(), 1u);
    EXPECT_EQ(channel.history[0][0], 4.0f);
    EXPECT_EQ(channel.processedHistory.size(), 1u);
    EXPECT_EQ(channel.rollingHistory.size(), 3u);
    EXPECT_TRUE(channel.isValid);
    EXPECT_EQ(channel.timeScaleIndex, 3);
}

// The peak is the highest of the band minimum, the access points of the selected band, the topmost
// occupied heat map row and the max-hold trace. Sources are added one at a time, each louder than
// the last, so each check shows the new one taking over.
TEST_F(AppStateTest, BandAmplitudesAndPeak)
{
    EXPECT_EQ(state->bandDefaultTopAmplitude(), -70.0f);
    state->hardware.range5GHz = {-100.0f, 0.0f};
    state->spectrumSettings.band = SpectrumBand::Ghz5;
    EXPECT_EQ(state->bandMinimumAmplitude(), -100.0f);
    EXPECT_EQ(state->bandMaximumAmplitude(), 0.0f);
    state->spectrumSettings.band = SpectrumBand::Ghz2p4;

    // Nothing seen yet: the band minimum, or an access point of the band above it.
    EXPECT_EQ(state->peakAmplitudeInBand(), -90.0f);
    // At -20 dBm this would win easily, but it belongs to the 5 GHz band while 2.4 GHz is
    // selected.
    state->accessPoints.push_back(makeAccessPoint(AccessPoint::Band5Ghz, -20.0f));
    EXPECT_EQ(state->peakAmplitudeInBand(), -90.0f);
    state->accessPoints.push_back(makeAccessPoint(AccessPoint::Band24Ghz, -55.0f));
    EXPECT_EQ(state->peakAmplitudeInBand(), -55.0f);

    // Sub-GHz: access points never count.
    state->spectrumSettings.band = SpectrumBand::SubGhz;
    EXPECT_EQ(state->peakAmplitudeInBand(), -90.0f);

    // A heat map of zeros adds the band minimum; the highest occupied row its level.
    SpectrumBandData& sub = state->bands[slotIndex(BandSlot::SubGhz)];
    sub.heatMapColumns = 3;
    sub.heatMapRows = 256;
    sub.heatMapCounts.assign(3 * 256, 0);
    EXPECT_EQ(state->peakAmplitudeInBand(), -90.0f);
    // Counts are stored row by row, so row * columns + column gives the cell: row 51, column 2.
    // Row 10 has the larger count, but only the height of an occupied row matters.
    sub.heatMapCounts[51 * 3 + 2] = 1;
    sub.heatMapCounts[10 * 3 + 0] = 4;
    // The 256 rows spread over 80 dB in 255 steps, so row 51 lies 51 x 80 / 255 = 16 dB above the
    // minimum, at -74.
    EXPECT_FLOAT_EQ(state->peakAmplitudeInBand(), -90.0f + 51.0f * 80.0f / 255.0f);

    // The max-hold trace over its valid points.
    sub.tracePointCount = 2;
    sub.trace(TraceKind::MaxHold)[0] = -30.0f;
    sub.trace(TraceKind::MaxHold)[1] = -40.0f;
    sub.trace(TraceKind::MaxHold)[2] = 5.0f; // beyond the valid points
    EXPECT_EQ(state->peakAmplitudeInBand(), -30.0f);
}

// When zoomed, the top is the peak plus 2 dB, held between -70 and -10: -30 gives -28, -5 would
// give -3 and stops at -10, -85 would give -83 and stops at -70. The bottom stays at the band
// minimum.
TEST_F(AppStateTest, ZoomedAmplitudeAxisFollowsThePeak)
{
    state->spectrumSettings.amplitudeZoom = 1;
    SpectrumBandData& band = state->bands[slotIndex(BandSlot::Ghz2p4)];
    band.tracePointCount = 1;

    band.trace(TraceKind::MaxHold)[0] = -30.0f;
    state->updateAmplitudeAxis();
    EXPECT_EQ(state->amplitudeBottom.load(), -90.0f);
    EXPECT_EQ(state->amplitudeTop.load(), -28.0f);

    band.trace(TraceKind::MaxHold)[0] = -5.0f;
    state->updateAmplitudeAxis();
    EXPECT_EQ(state->amplitudeTop.load(), -10.0f);

    band.trace(TraceKind::MaxHold)[0] = -85.0f;
    state->updateAmplitudeAxis();
    EXPECT_EQ(state->amplitudeTop.load(), -70.0f);

    // Without zoom the top is -10 although the peak is still -85, so the peak has no influence.
    state->spectrumSettings.amplitudeZoom = 0;
    state->updateAmplitudeAxis();
    EXPECT_EQ(state->amplitudeTop.load(), -10.0f);

    state->spectrumSettings.amplitudeZoom = 1;
    state->resetAmplitudeAxis();
    EXPECT_EQ(state->amplitudeBottom.load(), -90.0f);
    EXPECT_EQ(state->amplitudeTop.load(), -70.0f);
}

} // namespace

namespace {

// Each field starts from a value the reset must change. Leaving out the span argument gives
// 300,000 ms; an explicit span replaces that.
TEST_F(AppStateTest, TimelineResetStartsEveryTimeAtNowAndFollowsAgain)
{
    state->windowStart = 5;
    state->windowEnd = 6;
    state->playPosition = 7;
    state->selectionStart = 8;
    state->selectionEnd = 9;
    state->displaySpanMs = 60'000;
    state->followWindowStart = false;
    state->followWindowEnd = false;
    state->followPlayPosition = false;
    state->resetTimeline(1'700'000'000'000);
    for (int64_t t : {state->windowStart.load(), state->windowEnd.load(), state->playPosition.load(),
                      state->selectionStart.load(), state->selectionEnd.load()})
        EXPECT_EQ(t, 1'700'000'000'000);
    EXPECT_EQ(state->displaySpanMs, 300'000);
    EXPECT_TRUE(state->followWindowStart && state->followWindowEnd && state->followPlayPosition);
    state->resetTimeline(10, 1'000);
    EXPECT_EQ(state->displaySpanMs, 1'000);
}

TEST_F(AppStateTest, BackToLiveTheTimelineReachesOverWhatTheLiveHistoryHolds)
{
    // A window starting at the press of Live let the scene prune every
    // event recorded before it.
    const int64_t now = 1'900'000'000'000;
    state->returnToLive(now);
    EXPECT_EQ(state->windowStart, now) << "without a live history, from now";

    kite::test::TempFolder folder;
    ASSERT_TRUE(state->liveHistory->create(folder / "history.db"));
    const int64_t earliest = state->liveHistory->earliestTimestamp();
    // The later times are computed from this timestamp, so the test stops if the new database does
    // not supply one.
    ASSERT_GT(earliest, 0);
    state->captureReplayMode = true;
    state->returnToLive(earliest + 600'000);
    EXPECT_FALSE(state->captureReplayMode);
    EXPECT_EQ(state->windowStart, earliest);
    EXPECT_EQ(state->windowEnd, earliest + 600'000);
    EXPECT_TRUE(state->followPlayPosition);
    // The folder is local to the test and is destroyed before the fixture's state, so the database
    // has to be closed while its folder still exists.
    state->liveHistory->close();
}

TEST_F(AppStateTest, ChoosingANetworkWritesSelectorBssidAndSsidTogether)
{
    const std::array<uint8_t, 6> bssid{0, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
    const std::string ssid = "Office";
    state->chooseNetwork(2, bssid, reinterpret_cast<const uint8_t*>(ssid.data()), ssid.size());
    // A reference, not a copy, so the checks after each later call see the updated record.
    const SiteEvaluationTarget& target = state->siteEvaluationTarget;
    EXPECT_TRUE(target.isChosen());
    EXPECT_EQ(target.selector, 2);
    EXPECT_EQ(target.bssid, bssid);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(target.ssid.data()), target.ssidLength), "Office");

    // A longer SSID than the record holds is cut to 32 bytes; a shorter one
    // leaves none of the earlier bytes behind.
    const std::string longName(40, 'x');
    state->chooseNetwork(1, bssid, reinterpret_cast<const uint8_t*>(longName.data()), longName.size());
    EXPECT_EQ(target.ssidLength, 32);
    state->chooseNetwork(1, bssid, reinterpret_cast<const uint8_t*>("ab"), 2);
    EXPECT_EQ(target.ssidLength, 2);
    EXPECT_EQ(target.ssid[2], 0);

    // Choosing the target's own SSID bytes again keeps them.
    state->chooseNetwork(3, target.bssid, target.ssid.data(), target.ssidLength);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(target.ssid.data()), target.ssidLength), "ab");
    EXPECT_EQ(target.selector, 3);

    // The "none" selector clears the record even though a real BSSID is passed with it.
    state->chooseNetwork(SiteEvaluationTarget::none, bssid, nullptr, 0);
    EXPECT_FALSE(target.isChosen());
    EXPECT_EQ(target.ssidLength, 0);
    EXPECT_EQ(target.bssid, (std::array<uint8_t, 6>{}));
}

// heatMapChanged depends on heatMapRebuild as it was before the call. Raising the rebuild flag
// first would make both bands look pending and lose the difference checked at the end.
TEST_F(AppStateTest, RedrawingEveryBandKeepsFreshHeatMapCountsPending)
{
    state->bands[0].heatMapRebuild = false;
    state->bands[0].heatMapChanged = false;
    state->bands[1].heatMapRebuild = true;
    state->bands[1].heatMapChanged = false;
    state->markBandsForRedraw();
    for (const SpectrumBandData& band : state->bands) {
        EXPECT_TRUE(band.tracesNeedRedraw);
        EXPECT_TRUE(band.heatMapRebuild);
        EXPECT_TRUE(band.waterfallDirty);
    }
    // Counts already cumulated are recoloured as they are; fresh counts a
    // pending rebuild has not cumulated yet are not marked as cumulated.
    EXPECT_TRUE(state->bands[0].heatMapChanged);
    EXPECT_FALSE(state->bands[1].heatMapChanged);
}

} // namespace
