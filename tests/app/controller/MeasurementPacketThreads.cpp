// The device thread handles sweeps and rolling power packets while the
// monitor thread loads the history and a view reads the power channel, as
// they do at run time; under ThreadSanitizer this shows every shared write
// of the packet handling is behind its lock.
#include "MeasurementTestSupport.h"

#include "controller/AccessoryCommunicationDelegate.h"
#include "history/HistoryDatabase.h"
#include "records/Time.h"
#include "replay/HistoryReplayLoader.h"
#include "state/AppState.h"
#include "state/StateLocks.h"

#include "../../support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

TEST(MeasurementPacketThreads, HandlingRacesNeitherTheLoaderNorThePowerView)
{
    constexpr int packets = 150;
    kite::test::TempFolder folder;
    AppState state;
    state.commonSettings.displayMode = DisplayMode::spectrum;
    auto family = std::make_shared<AccessoryProtocolSondu2>();
    const Packet reply = sondu2DiscoverReply();
    ASSERT_EQ(family->parseDiscoverReply(reply.data(), reply.size(), &state.hardware), 0);
    state.powerSettings.timeScaleIndex = 0; // rolling
    ASSERT_TRUE(state.liveHistory->create(folder / "history.db"));
    state.liveHistory->insertHardwareInfo();
    state.liveHistory->insertAppState(false);

    ControllerServices services;
    services.appState = &state;
    services.environment = systemConnectionEnvironment();
    services.startThread = false;
    AccessoryCommunicationDelegate delegate(services);
    delegate.controllerState().replaceProtocol(family);
    delegate.controllerState().identified = true;

    Packet power(AccessoryProtocolSondu2::powerPacketLength, {0xAA, 0x20});
    for (size_t i = 4; i < power.bytes.size(); ++i)
        power.set(i, static_cast<uint8_t>(i % 200));

    state.windowStart = currentTimeMillis() - 1000;
    state.displaySpanMs = 600000;
    HistoryReplayLoader loader(state, state.liveHistory.get(), nullptr, nullptr);

    std::atomic<bool> done{false};
    std::thread device([&] {
        for (int k = 0; k < packets; ++k) {
            const Packet sweep = sondu2SweepPacket(static_cast<size_t>(k));
            delegate.handleSpectrumPacket(sweep.data(), static_cast<int>(sweep.size()));
            delegate.handlePowerPacket(power.data(), static_cast<int>(power.size()));
        }
        done = true;
    });
    size_t rolled = 0;
    while (!done) {
        state.playPosition = currentTimeMillis() + 1000;
        loader.update();
        StateLocks locks(state, StateLocks::power);
        rolled = state.liveChannel.rollingHistory.size();
    }
    device.join();
    state.playPosition = currentTimeMillis() + 1000;
    loader.update();

    EXPECT_EQ(state.bands[slotIndex(BandSlot::Ghz2p4)].sweeps.size(), static_cast<size_t>(packets));
    EXPECT_LE(rolled, 2000u);
    EXPECT_EQ(state.liveChannel.rollingHistory.size(), 2000u);
}

} // namespace
