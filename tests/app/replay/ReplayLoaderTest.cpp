#include "base/Director.h"
#include "console/Log.h"
#include "history/HistoryDatabase.h"
#include "radio/AccessPoint.h"
#include "replay/HistoryReplayLoader.h"
#include "state/AppState.h"
#include "state/ChannelUtilisation.h"

#include "../../engine/base/EventStage.h"
#include "../../engine/renderer/TestDevice.h"
#include "../../support/LoggedLines.h"
#include "../history/HistoryTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <numeric>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int sweepType = 2;
constexpr int clearType = 1;

using kite::test::keepLoggedLine;
using kite::test::loggedLines;

class ReplayLoaderTest : public ::testing::Test {
protected:
    ReplayLoaderTest()
    {
        records.common.displayMode = DisplayMode::spectrum;
        EXPECT_TRUE(live.create(path));
        sql = std::make_unique<HistorySql>(path);
        writeRows();
        state->playPosition = 1'000'000;
        state->windowStart = 0;
        state->displaySpanMs = 1'000'000;
        state->hardware.range2p4GHz = {0.0f, 255.0f};
    }

    // The instrument and settings rows every event refers to (id 1).
    void writeRows()
    {
        live.insertHardwareInfo();
        live.insertAppState(false);
    }

    int64_t latestAppState() { return std::stoll(sql->value("SELECT MAX(id) FROM APP_STATE")); }

    void sweep(int64_t timestamp, size_t bytes, uint8_t value = 40)
    {
        sql->insertEvent(timestamp, sweepType, 1, std::vector<uint8_t>(bytes, value));
    }

    // One scanned network stored with the given time.
    void scan(uint16_t id, int64_t timestamp)
    {
        auto* ap = new AccessPoint();
        ap->bssid = {0x02, 0, 0, 0, static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id)};
        ap->channel = 6;
        ap->widthMhz = 20;
        ap->levelDbm = -50.0f;
        live.insertAccessPointEvent({ap});
        delete ap;
        sql->run("UPDATE EVENTS SET timestamp = " + std::to_string(timestamp) +
                 " WHERE id = (SELECT MAX(id) FROM EVENTS)");
    }

    // One scan of count distinct networks stored with the given time.
    void largeScan(uint32_t count, int64_t timestamp)
    {
        std::vector<std::unique_ptr<AccessPoint>> owned;
        std::vector<AccessPoint*> networks;
        for (uint32_t i = 0; i < count; ++i) {
            auto& ap = owned.emplace_back(std::make_unique<AccessPoint>());
            ap->bssid = {
                0x02, 0, 0, static_cast<uint8_t>(i >> 16), static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i)};
            ap->channel = static_cast<uint16_t>(1 + i % 11);
            ap->widthMhz = 20;
            ap->levelDbm = -40.0f - static_cast<float>(i % 50);
            networks.push_back(ap.get());
        }
        live.insertAccessPointEvent(networks);
        sql->run("UPDATE EVENTS SET timestamp = " + std::to_string(timestamp) +
                 " WHERE id = (SELECT MAX(id) FROM EVENTS)");
    }

    const SpectrumBandData& band24() const { return state->bands[slotIndex(BandSlot::Ghz2p4)]; }

    HistoryScratchFolder folder;
    std::string path = folder.file("history.db");
    HistoryTestRecords records;
    HistoryDatabase live{records.sources()};
    std::unique_ptr<HistorySql> sql; // opened after the file is made
    std::unique_ptr<AppState> state = std::make_unique<AppState>();
    ChannelUtilisation analysis{*state};
    HistoryReplayLoader loader{*state, &live, nullptr, &analysis};
};

TEST_F(ReplayLoaderTest, ClearInsideTheRangeLeavesOnlyTheLaterSweeps)
{
    sweep(1000, 256, 10);
    sql->insertEvent(2000, clearType, 1);
    sweep(3000, 256, 30);
    ASSERT_TRUE(loader.isFullReloadPending());
    loader.update();
    EXPECT_FALSE(loader.isFullReloadPending());
    ASSERT_EQ(band24().sweeps.size(), 1u);
    EXPECT_EQ(band24().sweeps.timeMs(0), 3000);
    EXPECT_EQ(band24().sweeps.levels(0)[0], 30.0f);
}

TEST_F(ReplayLoaderTest, SweepLengthIsLimitedToTheBandAndRecorded)
{
    sweep(1000, 300);
    loader.update();
    ASSERT_EQ(band24().sweeps.size(), 1u);
    EXPECT_EQ(band24().pointCount, 256);
    EXPECT_EQ(band24().sweeps.levels(0)[255], 40.0f);

    sweep(2000, 100);
    loader.update();
    ASSERT_EQ(band24().sweeps.size(), 2u);
    EXPECT_EQ(band24().pointCount, 100);
    EXPECT_EQ(band24().sweeps.levels(1)[99], 40.0f);
    EXPECT_EQ(band24().sweeps.levels(1)[100], 0.0f);
    EXPECT_EQ(band24().heatMapColumns, 100);
    EXPECT_TRUE(band24().waterfallDirty);
}

TEST_F(ReplayLoaderTest, EventsOfTheSameMillisecondAllLoadOnce)
{
    sweep(5000, 10);
    loader.update();
    ASSERT_EQ(band24().sweeps.size(), 1u);
    sweep(5000, 10);
    sweep(5000, 10);
    loader.update();
    EXPECT_EQ(band24().sweeps.size(), 3u) << "later events of the last loaded millisecond are new";
    loader.update();
    EXPECT_EQ(band24().sweeps.size(), 3u) << "nothing is loaded twice";
}

TEST_F(ReplayLoaderTest, ResetHistoryReloadsFromItsFirstId)
{
    sweep(5000, 10);
    sweep(6000, 10);
    loader.update();
    ASSERT_EQ(band24().sweeps.size(), 2u);
    live.reset();
    writeRows();
    sweep(7000, 10);
    loader.requestFullReload();
    loader.update();
    ASSERT_EQ(band24().sweeps.size(), 1u) << "the new file's ids start again at 1";
    EXPECT_EQ(band24().sweeps.timeMs(0), 7000);
}

TEST_F(ReplayLoaderTest, OnlyScansOfTheLastThreeMinutesAreMerged)
{
    scan(1, state->playPosition - 200'000);
    scan(2, state->playPosition - 100'000);
    loader.update();
    ASSERT_EQ(state->accessPoints.size(), 1u);
    EXPECT_EQ(state->accessPoints[0]->bssid[5], 2);
    EXPECT_EQ(state->accessPoints[0]->lastSeenMs, state->playPosition - 100'000);
}

TEST_F(ReplayLoaderTest, PausedUtilisationKeepsTheListButStillAppendsSweeps)
{
    state->utilizationPaused = true;
    scan(1, state->playPosition - 1000);
    sweep(state->playPosition - 500, 256);
    loader.update();
    EXPECT_TRUE(state->accessPoints.empty());
    EXPECT_EQ(band24().sweeps.size(), 1u);
}

TEST_F(ReplayLoaderTest, NetworksAreGradedAfterEnoughSweeps)
{
    for (int i = 0; i < 100; ++i)
        sweep(10'000 + i, 256, 10);
    scan(1, state->playPosition - 1000);
    loader.update();
    ASSERT_EQ(state->accessPoints.size(), 1u);
    EXPECT_TRUE(state->accessPoints[0]->analyzed);
    EXPECT_GT(state->accessPoints[0]->grade, 0.0f);
    EXPECT_FLOAT_EQ(state->bandNoiseFloorDbm.load(), 10.0f);
}

TEST_F(ReplayLoaderTest, AStepTakesInABoundedShareOfTheLargestScans)
{
    // Five scans of three times the networks the list holds, with enough
    // sweeps for the analysis, which compares every pair of networks:
    // unbounded, a step over the largest scans an event holds kept the
    // access-point lock (and the window) for hours. The list's own cap
    // would hide an unbounded step: what the step hands to the merge is
    // what must stay within four scans' worth, each cut to the list's
    // size. Scans this size show both bounds; the work counted is the same
    // on any machine, however loaded.
    for (int i = 0; i < 100; ++i)
        sweep(10'000 + i, 256, 10);
    for (int64_t age : {5000, 4000, 3000, 2000, 1000})
        largeScan(3 * AppState::accessPointLimit, state->playPosition - age);
    loader.update();
    EXPECT_EQ(loader.lastStep().networksMerged, 4 * AppState::accessPointLimit);
    EXPECT_LE(loader.lastStep().scansMerged, 5u);
    EXPECT_LE(loader.lastStep().eventsRead, 100u + 5u);
    ASSERT_EQ(state->accessPoints.size(), AppState::accessPointLimit);
    EXPECT_EQ(state->accessPoints[0]->seenCount, 4u) << "the four newest scans' first networks met the same entries";
    EXPECT_EQ(state->accessPoints[0]->lastSeenMs, state->playPosition - 1000);
    EXPECT_TRUE(state->accessPoints.back()->analyzed);
}

// More scans in the access-point window than a step takes in: the newest
// ones are merged, and only their networks are listed.
TEST_F(ReplayLoaderTest, AStepMergesTheNewestScansOfItsWindowOnly)
{
    constexpr int scans = static_cast<int>(ReplayStepLimits::newestScans) + 40;
    for (int i = 0; i < scans; ++i)
        scan(static_cast<uint16_t>(i), state->playPosition - 100'000 + i * 100);
    loader.update();
    EXPECT_EQ(loader.lastStep().scansMerged, ReplayStepLimits::newestScans);
    std::set<int> listed;
    for (const AccessPoint* ap : state->accessPoints)
        listed.insert(ap->bssid[4] << 8 | ap->bssid[5]);
    std::set<int> newest;
    for (int i = scans - static_cast<int>(ReplayStepLimits::newestScans); i < scans; ++i)
        newest.insert(i);
    EXPECT_EQ(listed, newest);
}

// A step that only lets go of sweeps the window has left still changes the
// spectrum on screen, but while sweeps stream their frames show it: a frame
// is asked for the drop alone only when none came within the bound.
TEST_F(ReplayLoaderTest, SweepsLeftBehindByTheWindowAskForAFrameOnlyWhenNoneComes)
{
    kite::test::InstalledTestDevice gpu;
    EventStage stage;
    auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    loader.setClock([&now] { return now; });
    const auto drawAll = [&] {
        for (int i = 0; i < 100 && kite::Director::needsDraw(); ++i)
            stage.director->mainLoop(1.0f / 60.0f);
        ASSERT_FALSE(kite::Director::needsDraw());
    };
    state->commonSettings.displayMode = DisplayMode::spectrum;
    sweep(1000, 256);
    sweep(900'000, 256);
    loader.update();
    ASSERT_EQ(band24().sweeps.size(), 2u);
    drawAll();

    // The window moves past the oldest sweep with nothing new: the drop is
    // shown once the bound passed, not at every step before it.
    state->playPosition = state->playPosition + 2000;
    loader.update();
    EXPECT_EQ(loader.lastStep().eventsSeen, 0u);
    ASSERT_EQ(band24().sweeps.size(), 1u);
    EXPECT_FALSE(kite::Director::needsDraw());
    now += HistoryReplayLoader::droppedSweepsFrameBound / 2;
    loader.update();
    EXPECT_FALSE(kite::Director::needsDraw());
    now += HistoryReplayLoader::droppedSweepsFrameBound;
    loader.update();
    EXPECT_TRUE(kite::Director::needsDraw()) << "a stalled stream's window still moves on screen";
    drawAll();
    now += 10 * HistoryReplayLoader::droppedSweepsFrameBound;
    loader.update();
    EXPECT_FALSE(kite::Director::needsDraw()) << "one frame for one drop";

    // A drop followed by a new sweep within the bound: the sweep's frame
    // shows both, and no frame follows for the drop.
    sweep(1'500'000, 256);
    state->windowStart = 950'000;
    state->playPosition = 1'500'000;
    loader.update();
    ASSERT_EQ(band24().sweeps.size(), 1u) << "the sweep at 900,000 left, the new one came";
    EXPECT_TRUE(kite::Director::needsDraw());
    drawAll();
    now += 10 * HistoryReplayLoader::droppedSweepsFrameBound;
    loader.update();
    EXPECT_FALSE(kite::Director::needsDraw());

    // Outside the spectrum view no sweep is drawn: a drop asks for nothing.
    sweep(1'600'000, 256);
    state->playPosition = 1'600'000;
    loader.update();
    drawAll();
    state->commonSettings.displayMode = DisplayMode::power;
    state->windowStart = 1'550'000;
    loader.update();
    ASSERT_EQ(band24().sweeps.size(), 1u);
    now += 10 * HistoryReplayLoader::droppedSweepsFrameBound;
    loader.update();
    EXPECT_FALSE(kite::Director::needsDraw());
}

// A step that brings sweeps and scans asks for one frame, once its sweeps,
// scans and channel levels are all in: one asked as each of their locks
// was let go drew the same step twice whenever the window's pass came
// between them, as it does when it waits on those locks. A step that
// empties the views and loads nothing into them asks for one too, or the
// old traces stay on screen where the views should be blank.
TEST_F(ReplayLoaderTest, AStepOfSweepsAndScansAsksForOneFrame)
{
    for (int i = 0; i < 4; ++i) {
        sweep(100'000 + 1000 * i, 256);
        scan(static_cast<uint16_t>(i), 100'000 + 1000 * i + 500);
    }
    sql->insertEvent(105'000, clearType, 1);
    sweep(107'000, 256);
    const struct {
        const char* what;
        int64_t playPosition;
        size_t sweepsShown;
        bool reload;
    } steps[] = {
        {"the first load", 100'000, 1, false},
        {"a sweep", 101'000, 2, false},
        {"a scan", 101'500, 2, false},
        {"both", 103'600, 4, false},
        {"a clear with nothing after it", 105'500, 0, false},
        {"a sweep after the clear", 107'000, 1, false},
        {"a reload of a window that holds nothing", 99'000, 0, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        state->playPosition = step.playPosition;
        if (step.reload)
            loader.requestFullReload();
        const uint64_t before = kite::Director::framesAsked();
        loader.update();
        if (!step.reload) {
            EXPECT_GT(loader.lastStep().eventsSeen, 0u);
        }
        EXPECT_EQ(band24().sweeps.size(), step.sweepsShown);
        EXPECT_EQ(kite::Director::framesAsked() - before, 1u);
    }
    // Nothing new: nothing asked.
    const uint64_t before = kite::Director::framesAsked();
    loader.update();
    EXPECT_EQ(kite::Director::framesAsked() - before, 0u);
}

// A five-minute window holding 300,000 sweeps (a capture from a far faster
// instrument): a step reads and keeps what the views show, the newest sweeps
// and one per row of the waterfall's finest grid, however long it plays.
TEST_F(ReplayLoaderTest, ADenseWindowIsReadAndKeptAsTheViewsShowIt)
{
    sql->run("BEGIN; WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 310000) "
             "INSERT INTO EVENTS(timestamp, event_type, appstate_index, data) "
             "SELECT 1000 + i, 2, 1, zeroblob(128) FROM n; COMMIT;");
    state->windowStart = 1000;
    state->displaySpanMs = 300'000;
    state->playPosition = 301'000;
    const size_t bound = static_cast<size_t>(ReplayStepLimits::windowRows) + ReplayStepLimits::newestSweeps + 2;

    loader.update();
    EXPECT_EQ(loader.lastStep().eventsSeen, 300'001u);
    EXPECT_LE(loader.lastStep().eventsRead, bound);
    ASSERT_LE(band24().sweeps.size(), bound);
    EXPECT_GE(band24().sweeps.size(), static_cast<size_t>(ReplayStepLimits::windowRows) / 2)
        << "the whole window is shown";
    EXPECT_EQ(band24().sweeps.timeMs(band24().sweeps.size() - 1), 301'000);
    EXPECT_EQ(band24().sweeps.timeMs(band24().sweeps.size() - 2), 300'999) << "the newest sweeps at their full rate";

    // Playing on, 1000 new sweeps a step: the band holds no more.
    for (int step = 0; step < 10; ++step) {
        state->playPosition = state->playPosition + 1000;
        loader.update();
        EXPECT_EQ(loader.lastStep().eventsSeen, 1000u);
        EXPECT_LE(band24().sweeps.size(), bound) << "step " << step;
    }
    EXPECT_EQ(band24().sweeps.timeMs(band24().sweeps.size() - 1), 311'000);
    EXPECT_LE(band24().sweeps.capacity(), 2 * bound);
}

// A row whose data is over the length limit the history reads: the rest
// of the window is read, and the loss is said once for the opened file.
TEST_F(ReplayLoaderTest, AnOversizeRowIsSkippedAndSaidOnce)
{
    for (int i = 0; i < 100; ++i)
        sweep(10'000 + i, 256, 10);
    sql->run("UPDATE EVENTS SET data = zeroblob(5000000) WHERE timestamp = 10049");
    int said = 0;
    loader.setNotice([&said](HistoryReplayLoader::Notice notice) {
        EXPECT_EQ(notice, HistoryReplayLoader::Notice::unreadableEvents);
        ++said;
    });
    loader.update();
    EXPECT_EQ(band24().sweeps.size(), 99u);
    EXPECT_EQ(band24().sweeps.timeMs(98), 10'099);
    EXPECT_EQ(said, 1);
    loader.requestFullReload();
    loader.update();
    EXPECT_EQ(band24().sweeps.size(), 99u);
    EXPECT_EQ(said, 1) << "said once for the file, not at every read";
    EXPECT_EQ(live.readEventsBetween(0, INT64_MAX, true).size(), 100u) << "the reset event and 99 sweeps";
    EXPECT_GE(live.unreadableEvents(), 1u);
}

TEST_F(ReplayLoaderTest, WithoutAnOpenFileNothingChangesAndTheReloadStaysPending)
{
    live.close();
    loader.update();
    EXPECT_TRUE(loader.isFullReloadPending());
    HistoryReplayLoader noFile(*state, nullptr, nullptr, nullptr);
    noFile.update();
    EXPECT_TRUE(noFile.isFullReloadPending());
}

TEST_F(ReplayLoaderTest, HeatMapRowsClampLevelsOutsideTheRange)
{
    state->hardware.range2p4GHz = {20.0f, 60.0f};
    state->hardware.heatMapRows[slotIndex(BandSlot::Ghz2p4)] = 41;
    sql->insertEvent(1000, sweepType, 1, {0, 40, 200});
    loader.update();
    const SpectrumBandData& band = band24();
    ASSERT_EQ(band.heatMapColumns, 3);
    EXPECT_EQ(band.heatMapCounts[0 * 3 + 0], 1);
    EXPECT_EQ(band.heatMapCounts[20 * 3 + 1], 1);
    EXPECT_EQ(band.heatMapCounts[40 * 3 + 2], 1);
}

TEST_F(ReplayLoaderTest, CaptureReplayRestoresTheRecordedSettings)
{
    // A capture recorded in power mode: its settings come back, no sweeps go in.
    records.common.displayMode = DisplayMode::power;
    records.power.timeScaleIndex = 3;
    records.power.digitalType = 2;
    live.insertAppState(false);
    sql->insertEvent(1000, sweepType, latestAppState(), {1, 2, 3});
    records.common.displayMode = DisplayMode::spectrum;
    records.spectrum.band = SpectrumBand::SubGhz;
    records.spectrum.subGhzRegion = SubGhzRegion::Japan;
    live.insertAppState(false);
    sql->insertEvent(2000, 0, latestAppState());

    HistoryReplayLoader replay(*state, nullptr, &live, nullptr);
    state->captureReplayMode = true;
    state->playPosition = 1500;
    replay.update();
    EXPECT_EQ(state->commonSettings.displayMode, DisplayMode::power);
    EXPECT_EQ(state->powerSettings.timeScaleIndex, 3);
    EXPECT_EQ(state->powerSettings.digitalType, 2);
    for (const SpectrumBandData& band : state->bands)
        EXPECT_TRUE(band.sweeps.empty());

    state->playPosition = 2500;
    replay.update();
    EXPECT_EQ(state->commonSettings.displayMode, DisplayMode::spectrum);
    EXPECT_EQ(state->spectrumSettings.band, SpectrumBand::SubGhz);
    EXPECT_EQ(state->spectrumSettings.subGhzRegion, SubGhzRegion::Japan);

    // Live mode never touches the settings.
    state->spectrumSettings.band = SpectrumBand::Ghz5;
    loader.update();
    EXPECT_EQ(state->spectrumSettings.band, SpectrumBand::Ghz5);
}

TEST_F(ReplayLoaderTest, ACapturesSettingsMeetTheSettingsFilesRulesAndLiveBringsBackThePersonsOwn)
{
    // The person's own settings, in force before the replay.
    state->commonSettings.externalAttenuation = 7.5f;
    state->commonSettings.internalAttenuationIndex = 1;
    state->commonSettings.traceStyle = TraceStyle::dots;
    state->spectrumSettings.band = SpectrumBand::Ghz5;
    state->powerSettings.timeScaleIndex = 4;
    state->powerSettings.triggerPosition = 0.5f;
    state->powerSettings.analogLevel = -20.0f;

    // A power-view row with values no menu sets and no table holds.
    records.common.displayMode = DisplayMode::power;
    live.insertAppState(false);
    const int64_t row = latestAppState();
    ASSERT_TRUE(sql->run("UPDATE APP_STATE SET external_atten = 1e999, internal_atten_index = 255, "
                         "power_time_index = 255, power_amplitude_index = 200, power_trigger_position = -1e999, "
                         "power_analog_level = 1e999, power_digital_source1 = 9 WHERE id = " +
                         std::to_string(row)));
    sql->insertEvent(1000, sweepType, row, {1, 2, 3});

    kite::setLogForwarder(keepLoggedLine);
    loggedLines.clear();
    HistoryReplayLoader replay(*state, nullptr, &live, nullptr);
    state->captureReplayMode = true;
    state->playPosition = 1500;
    replay.update();
    replay.update();
    kite::setLogForwarder(nullptr);
    const CommonSettings commonDefaults;
    const PowerSettings powerDefaults;
    EXPECT_EQ(state->commonSettings.externalAttenuation, commonDefaults.externalAttenuation);
    EXPECT_EQ(state->commonSettings.internalAttenuationIndex, commonDefaults.internalAttenuationIndex);
    EXPECT_EQ(state->commonSettings.displayMode, DisplayMode::power) << "what the row holds within the rules is used";
    EXPECT_EQ(state->powerSettings.timeScaleIndex, powerDefaults.timeScaleIndex);
    EXPECT_EQ(state->powerSettings.amplitudeScaleIndex, powerDefaults.amplitudeScaleIndex);
    EXPECT_EQ(state->powerSettings.triggerPosition, powerDefaults.triggerPosition);
    EXPECT_EQ(state->powerSettings.analogLevel, powerDefaults.analogLevel);
    EXPECT_EQ(state->powerSettings.digitalSource1, powerDefaults.digitalSource1);
    EXPECT_EQ(loggedLines.size(), 7u) << "one warning per field, once however many steps";
    for (const std::string& line : loggedLines)
        EXPECT_NE(line.find("Capture settings row " + std::to_string(row)), std::string::npos) << line;

    // What a save writes meanwhile is the person's own.
    const ReplayedSettings own = state->ownSettings();
    EXPECT_EQ(own.common.externalAttenuation, 7.5f);
    EXPECT_EQ(own.common.displayMode, DisplayMode::spectrum);
    EXPECT_EQ(own.power.timeScaleIndex, 4);

    state->leaveCaptureReplay();
    EXPECT_EQ(state->commonSettings.externalAttenuation, 7.5f);
    EXPECT_EQ(state->commonSettings.internalAttenuationIndex, 1);
    EXPECT_EQ(state->commonSettings.displayMode, DisplayMode::spectrum);
    EXPECT_EQ(state->commonSettings.traceStyle, TraceStyle::dots);
    EXPECT_EQ(state->spectrumSettings.band, SpectrumBand::Ghz5);
    EXPECT_EQ(state->powerSettings.timeScaleIndex, 4);
    EXPECT_EQ(state->powerSettings.triggerPosition, 0.5f);
    EXPECT_EQ(state->powerSettings.analogLevel, -20.0f);
    // A step that began in the replay puts nothing in force after it.
    EXPECT_FALSE(state->applyCaptureSettings(ReplayedSettings{}));
    EXPECT_EQ(state->commonSettings.externalAttenuation, 7.5f);
}

TEST_F(ReplayLoaderTest, InterleavedBandsEachGetAllTheirSweepsAndAHeatMapOfThem)
{
    records.spectrum.band = SpectrumBand::Ghz5;
    live.insertAppState(false);
    const int64_t row5 = latestAppState();
    for (int i = 0; i < 6; ++i)
        sql->insertEvent(1000 + i, sweepType, i % 2 ? row5 : 1, std::vector<uint8_t>(i % 2 ? 512 : 256, 40));
    loader.update();
    const SpectrumBandData& band5 = state->bands[slotIndex(BandSlot::Ghz5)];
    ASSERT_EQ(band24().sweeps.size(), 3u);
    ASSERT_EQ(band5.sweeps.size(), 3u);
    for (const SpectrumBandData* band : {&band24(), &band5}) {
        ASSERT_GT(band->heatMapColumns, 0);
        const int total = std::accumulate(band->heatMapCounts.begin(), band->heatMapCounts.end(), 0);
        EXPECT_EQ(total, 3 * band->heatMapColumns) << "every sweep of the batch is counted once";
    }
}

TEST_F(ReplayLoaderTest, SweepsUnderAnUnusableCalibrationAreSkippedWithOneLogLine)
{
    const char* bad[] = {
        "calib_2p4GHz_multiplier = NULL", // reads as 0
        "calib_2p4GHz_multiplier = 1e999",
        "calib_2p4GHz_offset = -1e999",
        // Finite, but every level saturates: no analyzer measures them.
        "calib_2p4GHz_multiplier = 3e38",
        "calib_2p4GHz_offset = -3e38",
    };
    kite::setLogForwarder(keepLoggedLine);
    for (const char* setting : bad) {
        SCOPED_TRACE(setting);
        ASSERT_TRUE(sql->run(std::string("UPDATE HARDWARE_INFO SET ") + setting + " WHERE id = 1"));
        sweep(1000, 256);
        sweep(2000, 256);
        scan(1, state->playPosition - 1000);
        loggedLines.clear();
        loader.requestFullReload();
        loader.update();
        EXPECT_TRUE(band24().sweeps.empty());
        EXPECT_EQ(state->accessPoints.size(), 1u) << "scans do not depend on the calibration";
        ASSERT_EQ(loggedLines.size(), 1u);
        EXPECT_NE(loggedLines[0].find("settings row 1"), std::string::npos) << loggedLines[0];
        ASSERT_TRUE(sql->run("UPDATE HARDWARE_INFO SET calib_2p4GHz_multiplier = 1, calib_2p4GHz_offset = 0"));
    }
    kite::setLogForwarder(nullptr);
}

// Sweeps left out for an unusable calibration would leave a blank view with
// the reason only on stderr: the person is told once for the file, whatever
// reloads follow, and again for the next file replayed.
TEST_F(ReplayLoaderTest, AnUnusableCalibrationIsToldOncePerFile)
{
    std::vector<HistoryReplayLoader::Notice> told;
    loader.setNotice([&told](HistoryReplayLoader::Notice notice) { told.push_back(notice); });
    ASSERT_TRUE(sql->run("UPDATE HARDWARE_INFO SET calib_2p4GHz_multiplier = 1e999 WHERE id = 1"));
    sweep(1000, 256);
    sweep(2000, 256);
    loader.update();
    EXPECT_TRUE(band24().sweeps.empty());
    EXPECT_EQ(told, (std::vector{HistoryReplayLoader::Notice::unusableCalibration}));
    for (int reload = 0; reload < 3; ++reload) {
        sweep(3000 + reload, 256);
        loader.requestFullReload();
        loader.update();
    }
    EXPECT_EQ(told.size(), 1u) << "once for the file";

    // The file replayed as a capture: another opening, told again.
    loader.setHistories(&live, &live);
    state->captureReplayMode = true;
    loader.update();
    EXPECT_TRUE(band24().sweeps.empty());
    EXPECT_EQ(told, (std::vector(2, HistoryReplayLoader::Notice::unusableCalibration)));

    // A usable calibration tells nothing.
    state->captureReplayMode = false;
    ASSERT_TRUE(sql->run("UPDATE HARDWARE_INFO SET calib_2p4GHz_multiplier = 1 WHERE id = 1"));
    loader.requestFullReload();
    loader.update();
    EXPECT_FALSE(band24().sweeps.empty());
    EXPECT_EQ(told.size(), 2u);
}

TEST_F(ReplayLoaderTest, OnlyAFullReloadOfACaptureRebuildsTheInstrument)
{
    records.hardware.product = 7;
    live.insertHardwareInfo();
    live.insertAppState(false);
    sql->insertEvent(1000, sweepType, latestAppState(), {1, 2, 3});

    state->hardware.product = 42;
    loader.update();
    EXPECT_EQ(state->hardware.product, 42) << "live data never touch the instrument description";

    HistoryReplayLoader replay(*state, nullptr, &live, nullptr);
    state->captureReplayMode = true;
    state->playPosition = 1500;
    replay.update();
    EXPECT_EQ(state->hardware.product, 7);

    state->hardware.product = 42;
    sql->insertEvent(2000, sweepType, latestAppState(), {1, 2, 3});
    state->playPosition = 2500;
    replay.update();
    EXPECT_EQ(state->hardware.product, 42) << "a step forward keeps the description";
    replay.requestFullReload();
    replay.update();
    EXPECT_EQ(state->hardware.product, 7);
}

} // namespace
