// The demo on the real connection thread, with real 50 ms ticks, while the
// replay loader reads the live history on this thread as the monitor
// thread does.
#include "DemoFixtures.h"

#include "../../support/TempFolder.h"

#include "history/HistoryDatabase.h"
#include "records/Time.h"
#include "replay/HistoryReplayLoader.h"
#include "state/StateLocks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

class RealTimeEnvironment : public ConnectionEnvironment {
public:
    int64_t wallClockNow() override { return currentTimeMillis(); }
    int64_t monotonicNow() override { return monotonicMillis(); }
    void sleepMs(int64_t milliseconds) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
    bool isSceneRunning() override { return true; }
    void requestHistoryReload() override {}
};

TEST(DemoReplayThreads, TheConnectionThreadFeedsWhileTheLoaderReads)
{
    kite::test::TempFolder folder;
    kite::FileUtils::getInstance()->setDefaultResourceRootPath(demoResourceRoot());
    kite::FileUtils::getInstance()->purgeCachedEntries();
    AppState app;
    ASSERT_TRUE(app.liveHistory->create(folder / "history.db"));
    app.demoSettings.demoModel = 2;
    app.demoSettings.demoScenario = 1;

    ControllerServices services;
    services.appState = &app;
    services.environment = std::make_shared<RealTimeEnvironment>();
    auto delegate = std::make_unique<AccessoryCommunicationDelegate>(services);
    HistoryReplayLoader loader(app, app.liveHistory.get(), nullptr, nullptr);
    // The loader steps as the monitor does until the demo's sweeps and its
    // access points have come through; only a stream that never comes
    // reaches the bound.
    const auto loaded = [&app] {
        StateLocks locks(app, StateLocks::all);
        return app.bandData(SpectrumBand::Ghz2p4).sweeps.size() >= 5u && app.accessPoints.size() == 17u;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (int step = 0; step < 30 || (!loaded() && std::chrono::steady_clock::now() < deadline); ++step) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        app.playPosition = currentTimeMillis() + 1000;
        loader.update();
    }
    delegate.reset();

    StateLocks locks(app, StateLocks::all);
    EXPECT_GE(app.bandData(SpectrumBand::Ghz2p4).sweeps.size(), 5u);
    EXPECT_EQ(app.accessPoints.size(), 17u);
}

} // namespace
