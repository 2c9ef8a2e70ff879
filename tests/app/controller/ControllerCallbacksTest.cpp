/*
 * Runs a real controller and USB link over a scripted instrument and checks what link events leave
 * behind in the controller's record and the application state. The fixture brings the instrument
 * as far as streaming, opens a data log and sets a battery reading, so that a reset has something
 * to undo. Unplugging, read errors and a failed open arrive on the link's I/O thread, so the tests
 * poll or settle before they look. The controller's own thread stays stopped and the clock is
 * fake, so a timeout passes only when a test moves the time and runs a tick.
 */
#include "ControllerHarness.h"

#include "controller/StreamStartSteps.h"

#include "radio/AccessPoint.h"
#include "records/Time.h"

#include <cmath>

namespace {

// An S1G instrument streaming while a data log runs and a battery reading
// is shown.
struct LoggingInstrument : ::testing::Test {
    void SetUp() override
    {
        rig.state.spectrumSettings.band = SpectrumBand::SubGhz;
        // The answers have to be in place before the stepping starts: a command without one gets
        // no reply, and the conversation would stop at the state that awaits it.
        rig.answer(discoverCode, subGhzDiscoverReply());
        rig.answer(settingsCode, settingsAck);
        rig.answer(streamControlCode, streamControlAck);
        ASSERT_TRUE(rig.attach());
        ASSERT_TRUE(rig.stepUntil(LinkState::awaitingData, 20)) << describe(rig.trace);
        ASSERT_TRUE(rig.dataLog.open((folder.path / "log.csv").string(), "w"));
        // Each value differs from what expectLinkReset looks for, so a reset that skips a field
        // shows. connectionChanged is cleared last, so that finding it true later is the work of
        // the event under test.
        record().dataLogTime = 12345;
        rig.state.dataLogState = DataLogState::logging;
        rig.state.batteryVoltage = 3.7f;
        rig.state.batteryLowAlertShown = true;
        rig.state.connectionChanged = false;
    }
    // A reference to the controller's live record: writing through it changes what the next tick
    // works with.
    DeviceControllerState& record() { return rig.controller->controllerState(); }
    // After the tick that gave the instrument up the demo has begun its
    // own discover.
    void expectLinkReset(bool demoBegun = false)
    {
        EXPECT_EQ(rig.controller->getConnectionState(),
                  demoBegun ? LinkState::awaitingDiscoverReply : LinkState::discover);
        EXPECT_FALSE(record().identified);
        EXPECT_FALSE(rig.state.deviceConnected);
        EXPECT_FALSE(rig.dataLog.isOpen());
        EXPECT_EQ(record().dataLogTime, 0);
        EXPECT_EQ(rig.state.dataLogState, DataLogState::idle);
        EXPECT_TRUE(rig.state.connectionChanged);
        EXPECT_FALSE(rig.state.connecting);
        EXPECT_FALSE(rig.state.batteryLowAlertShown);
    }
    // Declared before the rig and so destroyed after it: the rig and its data log are gone before
    // the folder is removed.
    TemporaryFolder folder;
    ControllerRig rig{11};
};

// Unplugged, the streaming instrument is awaited for the reconnection
// bound with its data log open; past it, the log is closed and the
// instrument forgotten.
TEST_F(LoggingInstrument, UnplugClosesTheLogAndForgetsTheInstrumentPastTheReconnectionBound)
{
    rig.instrument->unplug();
    // No tick runs during this wait, so the checks that follow see what the detach alone has left.
    ASSERT_TRUE(ControllerRig::waitUntil([&] { return !rig.controller->isDeviceAttached(); }));
    EXPECT_TRUE(rig.state.deviceConnected) << "awaited";
    EXPECT_TRUE(rig.dataLog.isOpen());
    EXPECT_EQ(rig.state.dataLogState, DataLogState::logging);
    rig.controller->runTick();
    EXPECT_TRUE(rig.dataLog.isOpen());
    // Cleared again so that expectLinkReset proves the coming tick raised it, not the unplug.
    rig.state.connectionChanged = false;
    // The bound is passed by 100 ms on the fake clock, without any real waiting.
    rig.environment->time += StreamStartSteps::reconnectionBoundMs + 100;
    rig.controller->runTick();
    expectLinkReset(true);
    // NaN marks the missing reading. It equals nothing, itself included, so only isnan can test
    // for it.
    EXPECT_TRUE(std::isnan(rig.state.batteryVoltage.load()));
    // Without a device the tick takes the demo path, which sends nothing.
    rig.clearWritten();
    rig.controller->runTick();
    EXPECT_TRUE(rig.written().empty());
}

// A stall and a timeout are errors of a single read, not the loss of the device, so neither may
// end the stream or close the log.
TEST_F(LoggingInstrument, StallsAndTimeOutsKeepTheConnection)
{
    rig.instrument->queueRead(UsbErrorPipe);
    rig.instrument->queueRead(UsbErrorTimeout);
    rig.settle();
    EXPECT_TRUE(rig.controller->isDeviceAttached());
    EXPECT_TRUE(record().identified);
    EXPECT_EQ(rig.controller->getConnectionState(), LinkState::awaitingData);
    EXPECT_TRUE(rig.dataLog.isOpen());
    // Two errors but one cleared halt: a stalled endpoint carries nothing until its halt is
    // cleared, while a timeout leaves nothing to clear.
    EXPECT_EQ(rig.instrument->with([&] { return rig.instrument->clearHalts; }), 1);
}

TEST_F(LoggingInstrument, ReplugStartsTheConversationAgain)
{
    rig.instrument->unplug();
    ASSERT_TRUE(ControllerRig::waitUntil([&] { return !rig.controller->isDeviceAttached(); }));
    rig.instrument->with([&] {
        rig.instrument->unplugged = false;
        rig.instrument->attached = true;
        return 0;
    });
    // The link finds the instrument by itself; start() is not called a second time.
    ASSERT_TRUE(ControllerRig::waitUntil([&] { return rig.controller->isDeviceAttached(); }));
    EXPECT_FALSE(rig.state.connecting) << "an instrument coming back is not covered by \"Connecting…\"";
    EXPECT_TRUE(record().newlyAttached);
    // The trace still holds the states from SetUp, and startsWith compares from the front, so
    // without this the first conversation would be checked again.
    rig.trace.clear();
    // If the state had stayed at awaitingData, stepUntil would return at once with an empty trace,
    // and the comparison below would fail.
    ASSERT_TRUE(rig.stepUntil(LinkState::awaitingData, 20));
    EXPECT_TRUE(startsWith(rig.trace, {LinkState::awaitingDiscoverReply, LinkState::identified, LinkState::sendSettings,
                                       LinkState::awaitingSettingsAck, LinkState::startStream, LinkState::requestStream,
                                       LinkState::awaitingData}))
        << describe(rig.trace);
    // SetUp has been through startStream once already, so 1 rather than 2 shows that the count
    // does not run on across the replug.
    EXPECT_EQ(record().streamStartCount, 1u);
}

TEST(ControllerCallbacks, OpenFailureResetsTheLinkSideButKeepsTheBatteryReading)
{
    TemporaryFolder folder;
    ControllerRig rig{11};
    rig.instrument->openResult.claimResult = UsbErrorBusy;
    DeviceControllerState& record = rig.controller->controllerState();
    // The record is filled by hand as if a connection had existed, before link.start() lets the
    // I/O thread report the failed open.
    record.identified = true;
    rig.controller->setConnectionState(LinkState::awaitingData);
    ASSERT_TRUE(rig.dataLog.open((folder.path / "log.csv").string(), "w"));
    rig.state.dataLogState = DataLogState::logging;
    rig.state.connecting = true;
    rig.state.batteryVoltage = 3.7f;
    record.lastBatteryQueryTime = 777;
    rig.link.start();
    // connecting was set to true above, so its fall is the sign that the failure has been handled;
    // no tick is run.
    ASSERT_TRUE(ControllerRig::waitUntil([&] { return !rig.state.connecting; }));
    EXPECT_EQ(rig.controller->getConnectionState(), LinkState::discover);
    EXPECT_FALSE(record.identified);
    EXPECT_FALSE(rig.controller->isDeviceAttached());
    EXPECT_FALSE(rig.dataLog.isOpen());
    EXPECT_EQ(rig.state.dataLogState, DataLogState::idle);
    EXPECT_FLOAT_EQ(rig.state.batteryVoltage, 3.7f);
    EXPECT_EQ(record.lastBatteryQueryTime, 777);
}

TEST(ControllerCallbacks, ScannedAccessPointsMergeWithTheCurrentTimeUnderTheLock)
{
    ControllerRig rig;
    // A null list is accepted and adds nothing.
    rig.controller->updateAccessPoints(nullptr);
    EXPECT_TRUE(rig.state.accessPoints.empty());

    auto* scannedRecord = new AccessPoint();
    scannedRecord->bssid = {0x02, 0, 0, 0, 0, 1};
    scannedRecord->lastSeenMs = 5;
    const std::vector<AccessPoint*> scanned{scannedRecord};
    // Taken just before the call: the old value of 5 would fail the comparison below, so
    // lastSeenMs must have been set during the merge.
    const int64_t before = currentTimeMillis();
    rig.controller->updateAccessPoints(&scanned);
    ASSERT_EQ(rig.state.accessPoints.size(), 1u);
    EXPECT_EQ(rig.state.accessPoints[0], scannedRecord) << "the list adopts the record";
    EXPECT_GE(scannedRecord->lastSeenMs, before) << "the arrival time is not kept";
    EXPECT_EQ(scannedRecord->seenCount, 1u);
    // try_lock reports a held lock instead of waiting for it, and ASSERT leaves the test before
    // unlock, which is allowed only after the lock was obtained.
    ASSERT_TRUE(rig.state.accessPointMutex.try_lock()) << "the lock is given back";
    rig.state.accessPointMutex.unlock();
}

} // namespace
