// Whole demo runs: the controller's ticks on a fake clock replay each
// model's files through the data handler into a live history database,
// and the replay loader turns the stored events into display data.
#include "DemoFixtures.h"

#include "../../support/TempFolder.h"

#include "history/HistoryDatabase.h"
#include "radio/AccessPoint.h"
#include "records/Time.h"
#include "replay/HistoryReplayLoader.h"

#include <gtest/gtest.h>

#include <map>

namespace {

struct DemoRun {
    kite::test::TempFolder folder;
    DemoRig rig;

    DemoRun(int model, DisplayMode displayMode) : rig(model)
    {
        rig.clock->nowMs = currentTimeMillis();
        rig.app.demoSettings.demoScenario = 1;
        rig.app.commonSettings.displayMode = displayMode;
        EXPECT_TRUE(rig.app.liveHistory->create(folder / "history.db"));
    }

    // The controller's ticks for the given simulated time, 50 ms apart.
    void run(int64_t milliseconds)
    {
        for (const int64_t end = rig.clock->nowMs + milliseconds; rig.clock->nowMs < end; rig.clock->nowMs += 50)
            rig.delegate->runTick();
    }

    std::map<HistoryEventType, int> storedEvents()
    {
        std::map<HistoryEventType, int> counts;
        for (const HistoryEvent& e : rig.app.liveHistory->readAllEvents(false))
            ++counts[e.type];
        return counts;
    }

    // One step of the loader over everything stored so far.
    void load()
    {
        HistoryReplayLoader loader(rig.app, rig.app.liveHistory.get(), nullptr, nullptr);
        rig.app.windowStart = 0;
        rig.app.playPosition = currentTimeMillis() + 1000;
        rig.app.displaySpanMs = 24 * 3600 * 1000;
        loader.update();
    }
};

class DemoRunModels : public ::testing::TestWithParam<int> {};

TEST_P(DemoRunModels, SweepsReachTheHistoryAndTheBandBuffersWithinSeconds)
{
    const int model = GetParam();
    DemoRun demo(model, DisplayMode::spectrum);
    demo.run(4000);
    EXPECT_TRUE(demo.rig.controller().identified);
    EXPECT_EQ(demo.rig.app.hardware.product, demoModelFamilies[model]);
    EXPECT_GE(demo.storedEvents()[HistoryEventType::SpectrumSweep], 3);

    demo.load();
    const SpectrumBandData& band = demo.rig.app.selectedBandData();
    EXPECT_GE(band.sweeps.size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Models, DemoRunModels, ::testing::Range(0, 7));

// Triggered traces go straight to the live power channel.
TEST(DemoRun, PowerModelsDeliverTriggeredTracesInPowerMode)
{
    for (int model : {0, 1}) {
        SCOPED_TRACE(model);
        DemoRun demo(model, DisplayMode::power);
        demo.run(3000);
        EXPECT_GE(demo.rig.app.liveChannel.history.size(), 2u);
        EXPECT_EQ(demo.rig.app.triggerStatus, 0);
        EXPECT_EQ(demo.storedEvents()[HistoryEventType::SpectrumSweep], 0);
    }
}

TEST(DemoRun, WifiScenarioBringsAccessPoints)
{
    // The 2.4 GHz-only family waits 110 s before its first scan.
    const struct {
        int model;
        int64_t withinMs;
        size_t networks;
    } cases[] = {{2, 5000, 17}, {5, 5000, 17}, {1, 115000, 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        DemoRun demo(c.model, DisplayMode::spectrum);
        demo.run(c.withinMs);
        EXPECT_GE(demo.storedEvents()[HistoryEventType::AccessPointList], 1);
        demo.load();
        EXPECT_EQ(demo.rig.app.accessPoints.size(), c.networks);
    }
}

TEST(DemoRun, SettingsChangeResendsSettingsAndRereadsEveryFile)
{
    DemoRun demo(2, DisplayMode::spectrum);
    demo.run(1000);
    ASSERT_GE(demo.rig.controller().state, LinkState::requestStream);
    ASSERT_LE(demo.rig.controller().state, LinkState::streaming);
    ASSERT_NE(demo.rig.delegate->demoReplay().feeds().spectrum24.offset, 0);

    demo.rig.delegate->requestSettingsChange(true, false, false);
    std::vector<LinkState> states{demo.rig.controller().state};
    for (int i = 0; i < 8 && states.back() != LinkState::requestStream; ++i) {
        demo.run(50);
        states.push_back(demo.rig.controller().state);
    }
    // Awaiting the settings acknowledgement feeds settings.bin, whose acknowledgement starts the stream.
    EXPECT_EQ(states, (std::vector<LinkState>{LinkState::stopStream, LinkState::stopped, LinkState::sendSettings,
                                              LinkState::startStream, LinkState::requestStream}));
    // The stream started again from the start of each file.
    EXPECT_EQ(demo.rig.delegate->demoReplay().feeds().spectrum24.offset, 0);
    demo.run(50);
    EXPECT_EQ(demo.rig.delegate->demoReplay().feeds().spectrum24.offset, 260);
}

} // namespace
