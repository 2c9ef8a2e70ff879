#include "ControllerHarness.h"

#include <random>

namespace {

// A sub-GHz sweep packet of the S1G family.
std::vector<unsigned char> sweepPacket()
{
    std::vector<unsigned char> packet(260, 0x40);
    packet[0] = 0xAA;
    packet[1] = 0xA0;
    packet[2] = 0x00;
    packet[3] = 0x00;
    return packet;
}

// The connection thread, the USB I/O thread and a menu thread together:
// the instrument answers every command at once and streams a sweep for
// every request while the menu thread keeps changing settings, pausing
// and resuming.
TEST(DeviceControllerThreads, StreamsWhileMenusSteer)
{
    TemporaryFolder folder;
    ControllerRig rig{11};
    ASSERT_TRUE(rig.state.liveHistory->create((folder.path / "history.db").string()));
    rig.state.spectrumSettings.band = SpectrumBand::SubGhz;
    rig.environment->realSleepMs = 1;
    const std::map<uint8_t, std::vector<unsigned char>> answers{{discoverCode, subGhzDiscoverReply()},
                                                                {settingsCode, settingsAck},
                                                                {streamControlCode, streamControlAck},
                                                                {spectrumCode, sweepPacket()}};
    rig.instrument->with([&] {
        rig.instrument->onWrite = [answers](ScriptedInstrument& s, const unsigned char* bytes, int length) {
            if (length < 3)
                return;
            auto found = answers.find(bytes[2]);
            if (found != answers.end())
                s.reads.push_back({UsbSuccess, found->second});
        };
        return 0;
    });
    rig.controller->startThread();
    ASSERT_TRUE(rig.attach());
    auto streaming = [&] {
        const LinkState s = rig.controller->getConnectionState();
        return s >= LinkState::requestStream && s <= LinkState::streaming;
    };
    ASSERT_TRUE(ControllerRig::waitUntil(streaming));

    // A fixed number of requests, not a time window, so a loaded machine
    // makes as many as an idle one.
    std::thread menus([&] {
        std::mt19937 random(7);
        for (int request = 0; request < 200; ++request) {
            switch (random() % 6) {
            case 0:
                rig.controller->requestSettingsChange(true, random() % 2, random() % 2);
                break;
            case 1:
                rig.controller->requestSettingsChange(false, false, false);
                break;
            case 2:
                rig.controller->requestSettingsChangeWithSsidScan(true, true, true);
                break;
            case 3:
                rig.controller->pauseStreaming();
                break;
            case 4:
                rig.controller->resumeStreaming(random() % 2, false, false);
                break;
            case 5:
                rig.controller->requestBatteryVoltage();
                break;
            }
            EXPECT_FALSE(rig.controller->getDeviceDescription().empty());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    menus.join();

    // Whatever the last request was, a restart brings the stream back.
    rig.controller->resumeStreaming(true, false, false);
    EXPECT_TRUE(ControllerRig::waitUntil(streaming));
    EXPECT_GT(rig.controller->controllerState().streamStartCount, 1u);
    EXPECT_TRUE(rig.controller->isDeviceAttached());
}

} // namespace
