/*
 * Steps the connection controller tick by tick against an instrument whose replies are scripted,
 * and compares the states it passes through, the bytes it writes and what it leaves in the shared
 * application state. A test registers a reply for each command code, attaches, and steps until a
 * state is reached. The trace and the written bytes pile up from the attach on, so a test about a
 * later phase clears them first. One fixture has its instrument streaming before the test body
 * begins; the other leaves connecting to the test, because the network scan has to be chosen
 * before that. Two tests let the controller's own thread run instead and wait for its sleeps to
 * add up.
 */
#include "ControllerHarness.h"

#include "console/Log.h"
#include "radio/AccessPoint.h"

#include <algorithm>
#include <cmath>

namespace {

// An S1G instrument that answers discover, settings and stream control.
struct StreamingInstrument : ::testing::Test {
    // The replies are registered before the attach, since the first ticks already ask for them. A
    // failed assertion here keeps the test body from running, so a body can count on a link that
    // waits for data.
    void SetUp() override
    {
        // The history must exist before the link starts: starting a stream records events in it,
        // and events() reads them back.
        ASSERT_TRUE(rig.state.liveHistory->create((folder.path / "history.db").string()));
        rig.state.spectrumSettings.band = SpectrumBand::SubGhz;
        rig.answer(discoverCode, subGhzDiscoverReply());
        rig.answer(settingsCode, settingsAck);
        rig.answer(streamControlCode, streamControlAck);
        ASSERT_TRUE(rig.attach());
        ASSERT_TRUE(rig.stepUntil(LinkState::awaitingData)) << describe(rig.trace);
    }
    // Counts over the whole history, the connection's own events included. Tests therefore take
    // the count before they act and expect that number plus one.
    int events(HistoryEventType type)
    {
        const std::vector<HistoryEvent> all = rig.state.liveHistory->readAllEvents(false);
        return static_cast<int>(
            std::count_if(all.begin(), all.end(), [&](const HistoryEvent& e) { return e.type == type; }));
    }
    TemporaryFolder folder;
    // Declared after the folder and so destroyed before it, while the history's file still has its
    // place.
    ControllerRig rig{11};
};

// SetUp has already walked the link to awaitingData; the body takes no step and only reads what
// that left behind.
TEST_F(StreamingInstrument, ConnectsThroughDiscoverySettingsAndStreamStart)
{
    EXPECT_TRUE(startsWith(rig.trace, {LinkState::awaitingDiscoverReply, LinkState::identified, LinkState::sendSettings,
                                       LinkState::awaitingSettingsAck, LinkState::startStream, LinkState::requestStream,
                                       LinkState::awaitingData}))
        << describe(rig.trace);
    const DeviceControllerState& record = rig.controller->controllerState();
    EXPECT_TRUE(record.identified && record.ready);
    EXPECT_FALSE(rig.state.connecting);
    EXPECT_EQ(record.streamStartCount, 1u);
    // The flag is spent by the first stream, so that a later restart does not count as a new
    // connection.
    EXPECT_FALSE(record.firstStreamAfterConnect);
    // The first stream after connecting empties the live history and puts
    // the timeline on now.
    EXPECT_EQ(rig.environment->historyReloads, 1);
    EXPECT_EQ(rig.state.displaySpanMs, 300000);
    EXPECT_GT(rig.state.windowStart, 0);
    const std::vector<unsigned char> sent = rig.written();
    // A command is 0xAA, its whole length in bytes and its code, so this is the three-byte
    // discover, sent once.
    EXPECT_EQ(occurrences(sent, {0xAA, 0x03, 0x03}), 1);
}

TEST_F(StreamingInstrument, SettingsChangeStopsResendsAndRestarts)
{
    // Gives the list something to lose: its being empty at the end shows that the restart cleared
    // it.
    auto* ap = new AccessPoint;
    rig.state.accessPoints.push_back(ap);
    // Connecting has already reloaded the history and recorded events, so only the differences
    // from here on say what the change did.
    const int reloads = rig.environment->historyReloads;
    const int clears = events(HistoryEventType::TracesCleared);
    const int settings = events(HistoryEventType::AppStateChange);
    rig.trace.clear();
    rig.controller->requestSettingsChange(true, true, false);
    // The request moves the link to stopStream at once, before a tick runs. Steps alone would miss
    // that state, so it is noted by hand.
    rig.note(rig.controller->getConnectionState());
    ASSERT_TRUE(rig.stepUntil(LinkState::awaitingData));
    EXPECT_TRUE(startsWith(rig.trace, {LinkState::stopStream, LinkState::awaitingStreamStop, LinkState::stopped,
                                       LinkState::sendSettings, LinkState::awaitingSettingsAck, LinkState::startStream,
                                       LinkState::requestStream, LinkState::awaitingData}))
        << describe(rig.trace);
    EXPECT_TRUE(rig.state.accessPoints.empty());
    // The wish to clear is used up by this start; left set, it would clear the traces at the next
    // one too.
    EXPECT_FALSE(rig.controller->controllerState().clearTracesOnStart);
    EXPECT_EQ(rig.environment->historyReloads, reloads + 1);
    EXPECT_EQ(events(HistoryEventType::TracesCleared), clears + 1);
    EXPECT_EQ(events(HistoryEventType::AppStateChange), settings + 1);
}

TEST_F(StreamingInstrument, LaterChangeKeepsAPendingResend)
{
    const int clears = events(HistoryEventType::TracesCleared);
    rig.controller->requestSettingsChange(true, true, false);
    // This request asks for nothing and comes before a tick has acted on the first. It must add to
    // the pending one and not replace it: the settings are still sent and the traces still
    // cleared, once. A lone request of this kind skips sendSettings, as the polled family's test
    // shows.
    rig.controller->requestSettingsChange(false, false, false);
    // Cleared after both requests, so stopStream, which they set without a tick, is not in the
    // trace.
    rig.trace.clear();
    ASSERT_TRUE(rig.stepUntil(LinkState::awaitingData));
    EXPECT_TRUE(
        startsWith(rig.trace, {LinkState::awaitingStreamStop, LinkState::stopped, LinkState::sendSettings,
                               LinkState::awaitingSettingsAck, LinkState::startStream, LinkState::requestStream}))
        << describe(rig.trace);
    EXPECT_EQ(events(HistoryEventType::TracesCleared), clears + 1);
}

TEST_F(StreamingInstrument, PauseIdlesStoppedUntilResumed)
{
    rig.trace.clear();
    rig.controller->pauseStreaming();
    for (int i = 0; i < 5; ++i)
        rig.step();
    // Equality and not a prefix: five steps give two entries because the trace takes only changes
    // of state, and nothing may follow stopped until the stream is resumed.
    EXPECT_EQ(rig.trace, (std::vector<LinkState>{LinkState::awaitingStreamStop, LinkState::stopped}))
        << describe(rig.trace);
    rig.controller->resumeStreaming(false, false, false);
    rig.step();
    EXPECT_EQ(rig.controller->getConnectionState(), LinkState::awaitingData);
    // Resuming with nothing to change is no new stream start; the count is still the one from
    // connecting.
    EXPECT_EQ(rig.controller->controllerState().streamStartCount, 1u);
}

TEST_F(StreamingInstrument, SilentStreamAsksAgainAfterFifteenTicks)
{
    rig.clearWritten();
    for (int i = 0; i < 15; ++i)
        rig.step();
    // The fifteenth silent tick takes the link back to requestStream, and the sixteenth brings it
    // to awaitingData again.
    EXPECT_EQ(rig.controller->getConnectionState(), LinkState::requestStream);
    rig.step();
    EXPECT_EQ(rig.controller->getConnectionState(), LinkState::awaitingData);
}

TEST_F(StreamingInstrument, ReplayKeepsTheLinkResetUntilItEnds)
{
    // These three values are what a live link could leave behind. They are set so that the checks
    // below can see the replay reset them.
    rig.state.connecting = true;
    rig.state.dataLogState = DataLogState::logging;
    rig.state.batteryVoltage = 3.7f;
    rig.state.captureReplayMode = true;
    rig.clearWritten();
    for (int i = 0; i < 3; ++i) {
        rig.step();
        EXPECT_EQ(rig.controller->getConnectionState(), LinkState::discover);
    }
    // The link rests in discover without acting on it: the instrument hears nothing while a replay
    // runs.
    EXPECT_TRUE(rig.written().empty());
    EXPECT_FALSE(rig.state.connecting);
    EXPECT_EQ(rig.state.dataLogState, DataLogState::idle);
    // NaN stands for no reading. It is unequal even to itself, so an equality check could not find
    // it.
    EXPECT_TRUE(std::isnan(rig.state.batteryVoltage.load()));

    rig.state.captureReplayMode = false;
    rig.trace.clear();
    ASSERT_TRUE(rig.stepUntil(LinkState::awaitingData));
    EXPECT_TRUE(
        startsWith(rig.trace, {LinkState::awaitingDiscoverReply, LinkState::identified, LinkState::sendSettings}))
        << describe(rig.trace);
    // The written bytes were last cleared before the replay, so this one discover covers the
    // replay and the reconnection together.
    EXPECT_EQ(occurrences(rig.written(), {0xAA, 0x03, 0x03}), 1);
}

TEST_F(StreamingInstrument, SteeringIsIgnoredWhileNotReady)
{
    rig.controller->setConnectionState(LinkState::discover);
    // One tick from discover takes ready away, which is the condition under which the calls below
    // must do nothing.
    rig.step();
    ASSERT_FALSE(rig.controller->controllerState().ready);
    rig.silence(discoverCode);
    rig.step();
    // Whatever state this is, the three calls must leave it alone. No step runs before the check,
    // so a change could only be theirs.
    const LinkState waiting = rig.controller->getConnectionState();
    rig.controller->requestSettingsChange(true, true, false);
    rig.controller->pauseStreaming();
    rig.controller->resumeStreaming(true, false, false);
    EXPECT_EQ(rig.controller->getConnectionState(), waiting);
    // A request made too early is dropped, not kept for when the link is ready.
    EXPECT_FALSE(rig.controller->controllerState().changePending);
}

TEST(ConnectionStateMachine, PolledFamilyRestartsWithoutStreamControl)
{
    // No reply is registered for stream control, so a link that waited for one would not get as
    // far as requestStream.
    ControllerRig rig{7};
    rig.answer(discoverCode, polledDiscoverReply());
    rig.answer(settingsCode, settingsAck);
    ASSERT_TRUE(rig.attach());
    ASSERT_TRUE(rig.stepUntil(LinkState::requestStream));
    rig.step();
    EXPECT_EQ(rig.controller->getConnectionState(), LinkState::requestStream) << "the polled family stays in 13";

    rig.clearWritten();
    rig.trace.clear();
    rig.controller->requestSettingsChange(false, false, false);
    rig.note(rig.controller->getConnectionState());
    for (int i = 0; i < 3; ++i)
        rig.step();
    // Unlike a streaming family, this one goes from stopStream straight to stopped, with no
    // acknowledgement to wait for. The request asks for nothing to be resent, so sendSettings is
    // left out as well.
    EXPECT_EQ(rig.trace, (std::vector<LinkState>{LinkState::stopStream, LinkState::stopped, LinkState::requestStream}))
        << describe(rig.trace);
    EXPECT_EQ(occurrences(rig.written(), {0xAA, 0x03, 0x06}), 0);
    EXPECT_EQ(rig.controller->controllerState().streamStartCount, 1u);
}

TEST(ConnectionStateMachine, SilentInstrumentIsAskedToDiscoverEveryFiftyTicks)
{
    ControllerRig rig{7};
    ASSERT_TRUE(rig.attach());
    // Ask, wait 50 ticks, ask again: at ticks 0, 51 and 102.
    for (int i = 0; i < 153; ++i) {
        // The ticks are run directly and the clock is moved by hand, 100 ms each. The 153 ticks
        // are numbers 0 to 152, so the next ask, at 153, falls to the single tick after the loop.
        rig.controller->runTick();
        rig.environment->time += 100;
    }
    // What the ticks sent has to reach the scripted instrument before its bytes are counted.
    rig.settle();
    EXPECT_EQ(occurrences(rig.written(), {0xAA, 0x03, 0x03}), 3);
    rig.controller->runTick();
    rig.settle();
    EXPECT_EQ(occurrences(rig.written(), {0xAA, 0x03, 0x03}), 4);
    // Four discovers of three bytes make 12, so nothing else was written in all that time.
    EXPECT_EQ(rig.written().size(), 12u);
}

// A replay is no silence of the instrument: the clock that says a silent
// instrument does not answer starts again as the replay ends, however long
// the replay ran, instead of saying so the moment it ends.
TEST(ConnectionStateMachine, AReplayRestartsTheSilenceClock)
{
    ControllerRig rig{7};
    ASSERT_TRUE(rig.attach());
    // Each tick counts for 100 ms, so ten of them are one second of the link's time.
    const auto run = [&](int ticks) {
        for (int i = 0; i < ticks; ++i) {
            rig.controller->runTick();
            rig.environment->time += 100;
        }
        rig.settle();
    };
    const auto said = [&] {
        // The lines are shared with the rig's screen callback and are read under its lock.
        std::lock_guard lock(rig.screenLinesMutex);
        return rig.screenLines.size();
    };
    run(5);
    rig.state.captureReplayMode = true;
    run(200); // 20 s of replay, past the 15 s bound
    rig.state.captureReplayMode = false;
    run(100);
    // By now 0.5 s, 20 s and 10 s have passed since the attach. A clock that had not started again
    // would stand at 30.5 s, beyond the bound, and the line would be out already.
    EXPECT_EQ(said(), 0u) << "10 s after the replay";
    run(60);
    EXPECT_EQ(said(), 1u) << "16 s after the replay";
}

// Global because the function that counts has no object to keep the number in; the test sets it to
// zero for each family.
int authenticationLogLines = 0;

// Lines without this text pass uncounted, so other logging does not disturb the number.
void countAuthenticationLines(const char* line)
{
    if (std::string(line).find("no device key configured") != std::string::npos)
        ++authenticationLogLines;
}

// Without a key the answer cannot be built: nothing is sent, the link
// stops asking (no discover, no answer, however many ticks), the
// "Connecting…" notice goes and the screen says what is missing.
TEST(ConnectionStateMachine, AuthenticatingFamiliesStopWithoutAKeyAndSaySo)
{
    ::unsetenv(authenticationSecretsEnvironment);
    const std::pair<int, std::vector<unsigned char>> families[] = {{10, kelpDiscoverReply()},
                                                                   {12, sixEDiscoverReply()}};
    for (const auto& [family, reply] : families) {
        SCOPED_TRACE(family);
        ControllerRig rig{family == 10 ? 10 : 12};
        rig.answer(discoverCode, reply);
        ASSERT_TRUE(rig.attach());
        authenticationLogLines = 0;
        kite::setLogForwarder(countAuthenticationLines);
        ASSERT_TRUE(rig.stepUntil(LinkState::authenticate, 10));
        // Reaching the state is not yet acting on it; this step lets the link try to build its
        // answer and find no key.
        rig.step();
        rig.settle();
        const size_t sentBefore = rig.written().size();
        // Sixty ticks are more than the fifty after which a silent instrument is asked again, so a
        // link that still asked would show up in the bytes.
        for (int i = 0; i < 60; ++i)
            rig.controller->runTick();
        rig.settle();
        // Taken off again before the checks, so that later tests do not log into this count.
        kite::setLogForwarder(nullptr);
        EXPECT_EQ(authenticationLogLines, 1);
        EXPECT_EQ(rig.written().size(), sentBefore) << "nothing more was sent";
        EXPECT_FALSE(rig.controller->controllerState().ready);
        EXPECT_FALSE(rig.state.connecting);
        std::lock_guard lock(rig.screenLinesMutex);
        EXPECT_EQ(rig.screenLines.size(), 1u) << "said once";
    }
}

// A family-10 instrument is accepted by either maker's USB ids, and the
// second maker's edition is named by its own.
TEST(ConnectionStateMachine, EitherMakersFamilyTenConnectsAndIsNamed)
{
    const struct {
        InstrumentUsbId id;
        const char* productLine;
    } editions[] = {{{kInstrumentVendorId, 10}, "Product Name: Sondu Kelp\n"},
                    {kPartnerEditionUsbId, "Product Name: Tavik Nimbo\n"}};
    for (const auto& edition : editions) {
        SCOPED_TRACE(edition.productLine);
        ControllerRig rig;
        // The ids are put in place before the attach, because the USB filter decides by them
        // whether the instrument is let in.
        rig.instrument->descriptor.vendorId = edition.id.vendorId;
        rig.instrument->descriptor.productId = edition.id.productId;
        rig.answer(discoverCode, kelpDiscoverReply());
        ASSERT_TRUE(rig.attach()) << "the USB filter let the instrument through";
        // The name is known once the discover reply is in, so the test needs no key and stops
        // where authentication would begin.
        ASSERT_TRUE(rig.stepUntil(LinkState::authenticate, 10)) << describe(rig.trace);
        const std::string description = rig.controller->getDeviceDescription();
        // Keeps the first line with its line break. Without a break, npos + 1 wraps to 0, the
        // piece is empty and the comparison fails.
        EXPECT_EQ(description.substr(0, description.find('\n') + 1), edition.productLine);
    }
}

TEST(ConnectionStateMachine, AuthenticatedFamilyStreamsOnceAccepted)
{
    // Must be in place before the link reaches authenticate; without a key the link would stop
    // there.
    ConfiguredDeviceKey key;
    ControllerRig rig{12};
    rig.answer(discoverCode, sixEDiscoverReply());
    rig.answer(settingsCode, settingsAck);
    rig.answer(streamControlCode, streamControlAck);
    // The reply to command 0 carries the verdict in its third byte: 'S' accepts the answer, 'F'
    // refuses it.
    rig.answer(0, {0xAA, 0x04, 'S', 0x00});
    ASSERT_TRUE(rig.attach());
    ASSERT_TRUE(rig.stepUntil(LinkState::awaitingData, 20)) << describe(rig.trace);
    EXPECT_TRUE(startsWith(rig.trace, {LinkState::awaitingDiscoverReply, LinkState::identified, LinkState::authenticate,
                                       LinkState::awaitingAuthentication, LinkState::authenticationAccepted,
                                       LinkState::sendSettings, LinkState::awaitingSettingsAck, LinkState::startStream,
                                       LinkState::requestStream, LinkState::awaitingData}))
        << describe(rig.trace);
    // The length byte 0x14 makes the answer 20 bytes long, and the 0 after it is its command code.
    // It goes out once.
    EXPECT_EQ(occurrences(rig.written(), {0xAA, 0x14, 0x00, 0x00}), 1);
}

// A refused answer is not sent again with the same secrets: the link stops
// after it until the instrument is plugged in again, which starts over.
TEST(ConnectionStateMachine, RejectedAuthenticationStopsUntilPluggedInAgain)
{
    ConfiguredDeviceKey key;
    ControllerRig rig{12};
    rig.answer(discoverCode, sixEDiscoverReply());
    rig.answer(0, {0xAA, 0x04, 'F', 0x00});
    ASSERT_TRUE(rig.attach());
    for (int i = 0; i < 6; ++i)
        rig.step();
    EXPECT_TRUE(startsWith(rig.trace,
                           {LinkState::awaitingDiscoverReply, LinkState::identified, LinkState::authenticate,
                            LinkState::awaitingAuthentication, LinkState::authenticationRejected, LinkState::discover}))
        << describe(rig.trace);
    // The prefix above allows more states to follow; this one says that the link is still resting
    // in discover.
    EXPECT_EQ(rig.trace.back(), LinkState::discover) << describe(rig.trace);
    EXPECT_EQ(occurrences(rig.written(), {0xAA, 0x03, discoverCode}), 1) << "no second discover";
    EXPECT_FALSE(rig.controller->controllerState().ready);
    EXPECT_FALSE(rig.state.connecting);

    // Sets the mark of a fresh attachment by hand, which is what lifts the stop.
    rig.controller->controllerState().newlyAttached = true;
    for (int i = 0; i < 2; ++i)
        rig.step();
    EXPECT_EQ(occurrences(rig.written(), {0xAA, 0x03, discoverCode}), 2) << "plugged in again, it starts over";
}

TEST(ConnectionStateMachine, ThreadIdlesWithoutASceneAndStopsWhenAsked)
{
    ControllerRig rig{7, true, false};
    // The thread really sleeps 1 ms a time while the test's clock moves on by the length asked
    // for, so many ticks pass quickly.
    rig.environment->realSleepMs = 1;
    ASSERT_TRUE(ControllerRig::waitUntil([&] { return rig.environment->sleeps > 20; }));
    EXPECT_EQ(rig.controller->getConnectionState(), LinkState::awaitingDiscoverReply) << "no tick ran";
    EXPECT_TRUE(rig.controller->controllerState().threadRunning);

    // Without an instrument every tick lasts 50 ms.
    rig.environment->sceneRunning = false;
    // Read before the clock while the thread goes on running, so one sleep may fall between the
    // two readings.
    const int sleeps = rig.environment->sleeps;
    const int64_t start = rig.environment->time;
    rig.environment->sceneRunning = true;
    ASSERT_TRUE(ControllerRig::waitUntil([&] { return rig.environment->sleeps > sleeps + 20; }));
    // Stopped before the last readings, so that the clock and the number of sleeps belong to the
    // same moment.
    rig.controller->stopThread();
    const int64_t elapsed = rig.environment->time - start;
    const int ticks = rig.environment->sleeps - sleeps;
    EXPECT_LE(elapsed, 50 * ticks);
    // A sleep between the first two readings is counted but missing from the elapsed time, hence
    // the leeway of one tick: 21 sleeps may show 1000 to 1050 ms.
    EXPECT_GE(elapsed, 50 * (ticks - 1));
    EXPECT_FALSE(rig.controller->controllerState().threadRunning);
}

// The wall clock steps back three minutes within every tick.
class WallClockSteppingBack : public FakeConnectionEnvironment {
public:
    // Atomic because the controller's thread writes it and the test reads it.
    std::atomic<int64_t> longestSleepMs{0};

    // Keeps the longest sleep asked for, then passes it on so that the base class still counts it
    // and moves the clock.
    void sleepMs(int64_t milliseconds) override
    {
        longestSleepMs = std::max<int64_t>(longestSleepMs, milliseconds);
        FakeConnectionEnvironment::sleepMs(milliseconds);
    }
    // The controller asks this as it runs its ticks, which makes it the place to move the wall
    // clock between a tick's start and its end.
    bool isSceneRunning() override
    {
        wallClockStep -= 180'000;
        return true;
    }
};

TEST(ConnectionStateMachine, AWallClockSetBackLeavesTheTickItsLength)
{
    AppState state;
    state.demoSettings.demoModel = 7; // a demo that does nothing: only the pacing runs
    auto environment = std::make_shared<WallClockSteppingBack>();
    environment->realSleepMs = 1;
    ControllerServices services;
    // The services hold a plain pointer to the state. It is declared before the controller and so
    // outlives it.
    services.appState = &state;
    services.environment = environment;
    // Built without the rig, to put this test's own environment in. The constructor starts the
    // thread, so nothing has to step it.
    AccessoryCommunicationDelegate controller(services);
    ASSERT_TRUE(ControllerRig::waitUntil([&] { return environment->sleeps > 10; }));
    controller.stopThread();
    // A tick measured by the wall clock would seem to have lasted -180,000 ms, and the sleep
    // filling it up to 50 ms would be 180,050 ms long.
    EXPECT_EQ(environment->longestSleepMs, 50);
}

} // namespace

namespace {

const std::vector<unsigned char> batteryRequest{0xAA, 0x03, 0x04};

// A family-10 instrument, which runs on a battery and authenticates.
struct BatteryInstrument : ::testing::Test {
    // The scan setting is chosen before the attach because the start of the stream depends on it:
    // with the scan on, the battery is read before the stream is requested.
    void connect(bool ssidTable)
    {
        rig.state.spectrumSettings.ssidScanOn = ssidTable;
        rig.answer(discoverCode, kelpDiscoverReply());
        rig.answer(0, {0xAA, 0x04, 'S', 0x00});
        rig.answer(settingsCode, settingsAck);
        rig.answer(streamControlCode, streamControlAck);
        // The last two bytes, high byte first, are the voltage in millivolts: 0x0FA0 is 4000,
        // which the test below reads as 4.0 V.
        rig.answer(4, {0xAA, 0x80, 0x0F, 0xA0});
        ASSERT_TRUE(rig.attach());
        ASSERT_TRUE(rig.stepUntil(LinkState::awaitingData, 30)) << describe(rig.trace);
    }
    // Made before the rig and destroyed after it, so the key is there for as long as the link may
    // need it.
    ConfiguredDeviceKey key;
    ControllerRig rig{10};
};

TEST_F(BatteryInstrument, ScanAtStreamStartReadsTheBatteryFirst)
{
    connect(true);
    EXPECT_TRUE(startsWith(rig.trace, {LinkState::awaitingDiscoverReply, LinkState::identified, LinkState::authenticate,
                                       LinkState::awaitingAuthentication, LinkState::authenticationAccepted,
                                       LinkState::sendSettings, LinkState::awaitingSettingsAck, LinkState::startStream,
                                       LinkState::queryBattery, LinkState::awaitingBatteryReply,
                                       LinkState::batteryAnswered, LinkState::requestStream, LinkState::awaitingData}))
        << describe(rig.trace);
    EXPECT_FLOAT_EQ(rig.state.batteryVoltage, 4.0f);
    EXPECT_TRUE(rig.controller->controllerState().ssidScanActive);
    // The scan has been asked for but not answered, as no reply to it is registered; the time
    // beside it says when it was asked.
    EXPECT_TRUE(rig.controller->controllerState().ssidRequestOutstanding);
    EXPECT_GT(rig.controller->controllerState().ssidRequestTime, 0);
}

TEST_F(BatteryInstrument, BatteryIsReadEveryTenSecondsAndOnRequest)
{
    connect(false);
    rig.clearWritten();
    rig.step();
    // Right after connecting the ten seconds have not passed, so a tick alone asks for nothing.
    EXPECT_EQ(occurrences(rig.written(), batteryRequest), 0);
    rig.environment->time += 10000;
    rig.step();
    // The first step after the jump may ask; the second shows that one interval gives one request
    // and not one a tick.
    rig.step();
    EXPECT_EQ(occurrences(rig.written(), batteryRequest), 1);
    // The clock has not been moved since the last reading, so the second request can only come
    // from this call.
    rig.controller->requestBatteryVoltage();
    rig.step();
    EXPECT_EQ(occurrences(rig.written(), batteryRequest), 2);
}

TEST_F(BatteryInstrument, DirectCommandsGoOutAtOnce)
{
    connect(false);
    rig.clearWritten();
    rig.controller->sendStreamControlStop();
    rig.controller->sendStreamControlStart();
    rig.controller->sendSsidScanRequest5GHz();
    // No tick runs in this test after the connection: the three commands go out from the calls
    // themselves.
    rig.settle();
    const std::vector<unsigned char> sent = rig.written();
    EXPECT_EQ(occurrences(sent, {0xAA, 0x04, 0x06, 0x02}), 1);
    EXPECT_EQ(occurrences(sent, {0xAA, 0x04, 0x06, 0x01}), 1);
    // Two stream controls of 4 bytes and a scan request of 244 make 252, so nothing else went out
    // between them.
    EXPECT_EQ(sent.size(), 4u + 4u + 244u);
    EXPECT_EQ(rig.controller->controllerState().ssidRequestTime, rig.environment->time.load());
}

TEST(ConnectionStateMachine, DirectCommandsNeedAFamilyThatScans)
{
    ControllerRig rig{11};
    rig.answer(discoverCode, subGhzDiscoverReply());
    ASSERT_TRUE(rig.attach());
    // Identified is far enough for the controller to know the family, so the silence below comes
    // from the family and not from a missing instrument.
    ASSERT_TRUE(rig.stepUntil(LinkState::identified, 5));
    rig.clearWritten();
    rig.controller->sendStreamControlStop();
    rig.controller->sendSsidScanRequestAllChannels();
    rig.settle();
    // The same family does use stream control while connecting; it is the direct calls that are
    // refused here.
    EXPECT_TRUE(rig.written().empty());
}

TEST(ConnectionStateMachine, PowerViewAsksForOneSweepBeforeTheFirstTrace)
{
    ControllerRig rig{7};
    rig.state.commonSettings.displayMode = DisplayMode::power;
    rig.answer(discoverCode, polledDiscoverReply());
    rig.answer(settingsCode, settingsAck);
    ASSERT_TRUE(rig.attach());
    ASSERT_TRUE(rig.stepUntil(LinkState::requestStream));
    rig.clearWritten();
    rig.step();
    rig.step();
    const std::vector<unsigned char> sweep{0xAA, 0x03, 0x05};
    const std::vector<unsigned char> trace{0xAA, 0x03, 0x01};
    const std::vector<unsigned char> sent = rig.written();
    // Two steps bring two trace requests but one sweep, so the sweep belongs to the start and not
    // to each poll.
    EXPECT_EQ(occurrences(sent, sweep), 1);
    EXPECT_EQ(occurrences(sent, trace), 2);
    // A sequence that is not found gives the end and not the beginning, so this holds only when
    // the sweep is the very first thing sent.
    EXPECT_EQ(std::search(sent.begin(), sent.end(), sweep.begin(), sweep.end()), sent.begin());

    // A paused run stops the polling until it is resumed.
    rig.state.runState = RunState::paused;
    rig.trace.clear();
    for (int i = 0; i < 3; ++i)
        rig.step();
    // The run state alone stops the link, without a call to pauseStreaming, and further ticks
    // leave it in stopped.
    EXPECT_EQ(rig.trace, (std::vector<LinkState>{LinkState::stopStream, LinkState::stopped})) << describe(rig.trace);
}

} // namespace
