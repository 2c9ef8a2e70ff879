// The device thread handles sweeps and rolling power packets while the
// monitor thread loads the history and a view reads the power channel, as
// they do at run time; under ThreadSanitizer this shows every shared write
// of the packet handling is behind its lock.
#include "MeasurementTestSupport.h"

#include "controller/AccessoryCommunicationDelegate.h"
#include "controller/ControllerServices.h"
#include "history/HistoryDatabase.h"
#include "records/Time.h"
#include "replay/HistoryReplayLoader.h"
#include "state/AppState.h"
#include "state/StateLocks.h"

#include "../../support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Ample for any wait of this file on a loaded machine; reached only by a
// thread that stopped.
constexpr std::chrono::seconds rollingWaitBound{60};

// Waits until flag is raised; false when it was not within the bound.
bool waitForFlag(const std::atomic<bool>& flag)
{
    const auto deadline = std::chrono::steady_clock::now() + rollingWaitBound;
    while (!flag) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// An identified family-6 instrument streaming in the rolling power view,
// and the packets its device thread hands over: a sweep and a power packet
// a step.
struct RollingInstrument {
    AppState state;
    std::unique_ptr<AccessoryCommunicationDelegate> delegate;
    Packet power{AccessoryProtocolSondu2::powerPacketLength, {0xAA, 0x20}};

    // A live history in the file when historyPath is not empty.
    explicit RollingInstrument(const std::string& historyPath)
    {
        state.commonSettings.displayMode = DisplayMode::spectrum;
        auto family = std::make_shared<AccessoryProtocolSondu2>();
        const Packet reply = sondu2DiscoverReply();
        EXPECT_EQ(family->parseDiscoverReply(reply.data(), reply.size(), &state.hardware), 0);
        state.powerSettings.timeScaleIndex = 0; // rolling
        if (!historyPath.empty()) {
            EXPECT_TRUE(state.liveHistory->create(historyPath));
            state.liveHistory->insertHardwareInfo();
            state.liveHistory->insertAppState(false);
        }
        ControllerServices services;
        services.appState = &state;
        services.environment = systemConnectionEnvironment();
        services.startThread = false;
        delegate = std::make_unique<AccessoryCommunicationDelegate>(services);
        delegate->controllerState().replaceProtocol(family);
        delegate->controllerState().identified = true;
        for (size_t i = 4; i < power.bytes.size(); ++i)
            power.set(i, static_cast<uint8_t>(i % 200));
    }

    void handleStep(int k)
    {
        const Packet sweep = sondu2SweepPacket(static_cast<size_t>(k));
        delegate->handleSpectrumPacket(sweep.data(), static_cast<int>(sweep.size()));
        delegate->handlePowerPacket(power.data(), static_cast<int>(power.size()));
    }

    // What the power view reads of the rolling trace.
    size_t rolledSamples()
    {
        StateLocks locks(state, StateLocks::power);
        return state.liveChannel.rollingHistory.size();
    }
};

// The loader's first step reloads the history from the start while the
// rolling trace already holds samples: the history gives no power samples
// back, so the view keeps every one it was handed.
TEST(MeasurementPacketThreads, HandlingRacesNeitherTheLoaderNorThePowerView)
{
    constexpr int packets = 150;
    // The loader starts after these, and the packets after them alone fill
    // only part of the rolling trace, so that a step emptying it shows.
    constexpr int beforeLoader = 120;

    RollingInstrument alone("");
    for (int k = 0; k < packets; ++k)
        alone.handleStep(k);
    const std::vector<float> expected = alone.state.liveChannel.rollingHistory;
    ASSERT_EQ(expected.size(), 2000u);

    kite::test::TempFolder folder;
    RollingInstrument live(folder / "history.db");
    AppState& state = live.state;
    state.windowStart = currentTimeMillis() - 1000;
    state.displaySpanMs = 600000;
    HistoryReplayLoader loader(state, state.liveHistory.get(), nullptr, nullptr);

    std::atomic<bool> firstPacketsHandled{false};
    std::atomic<bool> loaderStepped{false};
    std::atomic<bool> loaderWaitExpired{false};
    std::atomic<bool> done{false};
    std::thread device([&] {
        for (int k = 0; k < packets; ++k) {
            if (k == beforeLoader) {
                firstPacketsHandled = true;
                if (!waitForFlag(loaderStepped))
                    loaderWaitExpired = true;
            }
            live.handleStep(k);
        }
        done = true;
    });

    size_t rolled = 0;
    const auto deadline = std::chrono::steady_clock::now() + rollingWaitBound;
    while (!firstPacketsHandled && std::chrono::steady_clock::now() <= deadline)
        rolled = std::max(rolled, live.rolledSamples());
    const bool deviceReachedLoader = firstPacketsHandled;
    while (!done) {
        state.playPosition = currentTimeMillis() + 1000;
        loader.update();
        loaderStepped = true;
        rolled = std::max(rolled, live.rolledSamples());
    }
    device.join();
    ASSERT_TRUE(deviceReachedLoader) << "the device thread handled no " << beforeLoader << " packets within "
                                     << rollingWaitBound.count() << " s";
    ASSERT_FALSE(loaderWaitExpired) << "the loader took no step within " << rollingWaitBound.count() << " s";
    state.playPosition = currentTimeMillis() + 1000;
    loader.update();

    EXPECT_EQ(state.bands[slotIndex(BandSlot::Ghz2p4)].sweeps.size(), static_cast<size_t>(packets));
    EXPECT_LE(rolled, 2000u);
    ASSERT_EQ(state.liveChannel.rollingHistory.size(), expected.size()) << "the rolling trace lost samples";
    EXPECT_EQ(state.liveChannel.rollingHistory, expected);
}

} // namespace
