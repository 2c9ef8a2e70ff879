// An instrument that stays plugged in while its link fails: reads that end
// with a USB error, a stream that stops, settings never acknowledged. What
// the person is told, that the window stays usable, that the link asks
// again by itself, and that a stream that comes back goes on with the same
// live history, every sweep handed over kept once.
#include "ControllerHarness.h"
#include "DemoFixtures.h"
#include "MeasurementTestSupport.h"

#include "../../support/EnglishTexts.h"
#include "../../support/LoggedLines.h"
#include "console/Log.h"
#include "controller/LinkWatch.h"
#include "controller/StreamStartSteps.h"
#include "history/HistoryDatabase.h"
#include "platform/FileUtils.h"
#include "protocols/FamilyProtocols.h"
#include "state/StateLocks.h"

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr const char* place = "USB 26ae:000b, bus 1, device 5";
constexpr int usbErrorOverflow = -8;
// Sweeps, one a tick, for as long as a stream must hold before its
// trouble line goes: the first sweep starts the hold, and the watch sees
// each sweep at the tick after it.
constexpr size_t streamHeld = LinkWatch::troubleLineHoldMs / 100 + 2;

// A family-6 instrument on USB 26ae:000b streaming 2.4 GHz sweeps into the
// live history, driven one 100 ms tick at a time; every write is counted
// by its command code.
struct LinkUnderTest {
    explicit LinkUnderTest(const std::vector<std::shared_ptr<ScriptedInstrument>>& others = {})
        : rig(11, false, true, nullptr, others)
    {
        kite::test::clearLoggedLines();
        kite::setLogForwarder(kite::test::keepLoggedLine);
        EXPECT_TRUE(rig.state.liveHistory->create((folder.path / "history.db").string()));
        rig.state.commonSettings.displayMode = DisplayMode::spectrum;
        rig.state.spectrumSettings.band = SpectrumBand::Ghz2p4;
        rig.answer(discoverCode, sondu2DiscoverReply().bytes);
        rig.answer(settingsCode, settingsAck);
        rig.answer(streamControlCode, streamControlAck);
        auto answerWrite = rig.instrument->onWrite;
        auto counts = writesByCode;
        rig.instrument->onWrite = [answerWrite, counts](ScriptedInstrument& s, const unsigned char* bytes, int n) {
            answerWrite(s, bytes, n);
            if (n >= 3)
                ++(*counts)[bytes[2]];
        };
    }
    ~LinkUnderTest() { kite::setLogForwarder(nullptr); }

    void connect()
    {
        ASSERT_TRUE(rig.attach());
        ASSERT_TRUE(rig.stepUntil(LinkState::awaitingData)) << describe(rig.trace);
    }

    // Sweeps handed over one a tick, as a stream at 10 a second.
    void measure(size_t sweeps)
    {
        for (size_t k = 0; k < sweeps; ++k) {
            rig.send(sondu2SweepPacket(handedOver++).bytes);
            tick();
        }
    }

    void tick() { rig.tickAnswered(); }
    void tickFor(int64_t milliseconds)
    {
        for (int64_t t = 0; t < milliseconds; t += 100)
            tick();
    }

    // Ticks of the connection thread while no device is attached: nothing
    // is read, and the clock moves only with them.
    void idleFor(int64_t milliseconds)
    {
        for (int64_t t = 0; t < milliseconds; t += 100) {
            rig.controller->runTick();
            rig.environment->time += 100;
        }
    }
    // The instrument off the bus, once the link has seen it go.
    void leaveTheBus()
    {
        rig.instrument->unplug();
        ASSERT_TRUE(ControllerRig::waitUntil([&] { return !rig.controller->isDeviceAttached(); }));
    }

    // The next reads end with these results, the device still listed.
    void failReads(const std::vector<int>& results)
    {
        for (int result : results)
            rig.instrument->queueRead(result);
    }

    // Until the link has the device open again, the test's clock moved on
    // half a second (five ticks) at a time, each followed by a look of the
    // link at the list: how long that took on the test's clock.
    int64_t untilReopened()
    {
        const int64_t from = rig.environment->time;
        for (int wait = 0; wait < 200 && !rig.controller->isDeviceAttached(); ++wait) {
            for (int k = 0; k < 5; ++k) {
                rig.controller->runTick();
                rig.environment->time += 100;
            }
            const int listed = *rig.listings;
            EXPECT_TRUE(
                ControllerRig::waitUntil([&] { return *rig.listings > listed || rig.controller->isDeviceAttached(); }));
        }
        return rig.environment->time - from;
    }

    int writes(uint8_t code) const
    {
        return rig.instrument->with([&] { return (*writesByCode)[code]; });
    }
    int opens() const
    {
        return rig.instrument->with([&] { return rig.instrument->opens; });
    }
    std::string troubleLine()
    {
        std::lock_guard<std::mutex> lock(rig.screenLinesMutex);
        return rig.troubleLine;
    }
    std::vector<std::string> troubleSaid()
    {
        std::lock_guard<std::mutex> lock(rig.screenLinesMutex);
        return rig.troubleSaid;
    }
    std::vector<std::string> screenLines()
    {
        std::lock_guard<std::mutex> lock(rig.screenLinesMutex);
        return rig.screenLines;
    }
    static size_t loggedWith(const std::string& part) { return kite::test::loggedLinesWith(part); }
    size_t recordedSweeps()
    {
        const std::vector<HistoryEvent> events = rig.state.liveHistory->readAllEvents(false);
        return static_cast<size_t>(std::count_if(events.begin(), events.end(), [](const HistoryEvent& e) {
            return e.type == HistoryEventType::SpectrumSweep;
        }));
    }
    std::vector<std::filesystem::path> captures() const
    {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(rig.documents.path))
            if (entry.path().extension() == ".db")
                files.push_back(entry.path());
        return files;
    }

    kite::test::EnglishTexts texts;
    TemporaryFolder folder;
    ControllerRig rig;
    std::shared_ptr<std::map<uint8_t, int>> writesByCode = std::make_shared<std::map<uint8_t, int>>();
    size_t handedOver = 0;
};

// Reads that fail with each of libusb's errors while the instrument stays
// plugged in (a halt that cannot be cleared is two stalls in a row): the
// device is reopened about a second later, the window is never covered by
// "Connecting…", the instrument keeps its place as connected while the
// toolbar shows it not streaming until sweeps come again, one line on
// screen and on stderr says why, where and what to try, and goes once the
// sweeps have come for a while. The stream
// goes on with the same live history: every sweep handed over is in it,
// no capture was split off, the time bar and an open selection stay.
TEST(LinkRecovery, FailingReadsReopenTheInstrumentAndItsStreamGoesOn)
{
    const struct {
        const char* name;
        std::vector<int> reads;
        int reason;
    } cases[] = {
        {"I/O error", {UsbErrorIo}, UsbErrorIo},
        {"no device, still listed", {UsbErrorNoDevice}, UsbErrorNoDevice},
        {"overflow", {usbErrorOverflow}, usbErrorOverflow},
        {"a halt that cannot be cleared", {UsbErrorPipe, UsbErrorPipe}, UsbErrorPipe},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LinkUnderTest t;
        t.connect();
        t.measure(5);
        AppState& state = t.rig.state;
        state.rangeEditing = true;
        state.selectionStart = state.windowStart.load();
        state.selectionEnd = state.liveHistory->latestTimestamp();
        const int64_t selectionStart = state.selectionStart, selectionEnd = state.selectionEnd;
        const int64_t windowStart = state.windowStart;
        const int opened = t.opens();
        state.dataLogState = DataLogState::startRequested;
        t.measure(1);
        ASSERT_EQ(state.dataLogState, DataLogState::logging);

        t.failReads(c.reads);
        ASSERT_TRUE(ControllerRig::waitUntil([&] { return !t.rig.controller->isDeviceAttached(); }));
        EXPECT_FALSE(state.connecting) << "the window stays usable";
        EXPECT_TRUE(state.deviceConnected) << "the instrument is still there";
        EXPECT_TRUE(state.linkInterrupted) << "shown as not streaming";
        const std::string said = std::string("(") + place +
                                 ") stays plugged in but its reads fail: " + usbErrorText(c.reason) +
                                 ". The link opens it again by itself; if this line " +
                                 "stays, try another cable or USB port, or unplug the analyzer and plug it in again";
        EXPECT_EQ(kite::test::countLinesWith(t.troubleSaid(), said), 1u);
        EXPECT_EQ(t.troubleLine().find(said) != std::string::npos, true) << t.troubleLine();
        EXPECT_EQ(LinkUnderTest::loggedWith(said), 1u) << "also on stderr";

        ASSERT_TRUE(ControllerRig::waitUntil([&] { return t.rig.controller->isDeviceAttached(); }));
        EXPECT_EQ(t.opens(), opened + 1) << "the same device, opened again once";
        EXPECT_FALSE(state.connecting) << "no \"Connecting…\" over the window";
        t.rig.trace.clear();
        ASSERT_TRUE(t.rig.stepUntil(LinkState::awaitingData)) << describe(t.rig.trace);
        EXPECT_FALSE(state.connecting);
        t.measure(5);
        EXPECT_FALSE(state.linkInterrupted) << "streaming again";
        t.measure(streamHeld);

        EXPECT_EQ(t.troubleLine(), "") << "the line goes once sweeps have come again for a while";
        EXPECT_EQ(t.troubleSaid().size(), 1u) << "said once";
        EXPECT_FALSE(state.linkInterrupted);
        EXPECT_EQ(t.recordedSweeps(), t.handedOver) << "one recording holds every sweep";
        EXPECT_TRUE(t.captures().empty()) << "no capture split off";
        EXPECT_EQ(state.windowStart, windowStart) << "the time bar still reaches back";
        EXPECT_EQ(state.selectionStart, selectionStart) << "the open selection keeps what it showed";
        EXPECT_EQ(state.selectionEnd, selectionEnd);
        EXPECT_TRUE(state.rangeEditing);
        EXPECT_EQ(state.dataLogState, DataLogState::logging) << "the data log a person started goes on";
        EXPECT_EQ(kite::test::countLinesWith(t.screenLines(), "has not answered"), 0u);
    }
}

// A cable that fails after every 3 s of streaming: each drop costs the
// second the reopen takes, the failure is said once rather than at every
// drop (the line stays until the stream has held for a while),
// the live history stays one recording with every sweep handed over, and
// no capture files pile up. A different instrument that
// comes back in its place (another silicon id) starts a new history as a
// new connection does, after keeping the last one's recording as a capture.
TEST(LinkRecovery, ReadsFailingEveryFewSweepsKeepOneRecording)
{
    LinkUnderTest t;
    t.connect();
    const int64_t windowStart = t.rig.state.windowStart;
    constexpr int drops = 6;
    constexpr size_t between = 30;
    for (int drop = 0; drop < drops; ++drop) {
        t.measure(between);
        t.failReads({UsbErrorIo});
        ASSERT_TRUE(ControllerRig::waitUntil([&] { return !t.rig.controller->isDeviceAttached(); }));
        ASSERT_TRUE(ControllerRig::waitUntil([&] { return t.rig.controller->isDeviceAttached(); }));
        EXPECT_FALSE(t.rig.state.connecting);
        ASSERT_TRUE(t.rig.stepUntil(LinkState::awaitingData)) << describe(t.rig.trace);
    }
    EXPECT_EQ(t.troubleSaid().size(), 1u) << "a cable failing every few seconds is said once";
    EXPECT_EQ(LinkUnderTest::loggedWith("its reads fail"), 1u);
    EXPECT_NE(t.troubleLine(), "") << "and stays said while it keeps failing";
    EXPECT_TRUE(t.rig.state.linkInterrupted);
    t.measure(streamHeld);
    EXPECT_EQ(t.handedOver, between * drops + streamHeld);
    EXPECT_EQ(t.recordedSweeps(), t.handedOver);
    EXPECT_TRUE(t.captures().empty());
    EXPECT_EQ(t.rig.state.windowStart, windowStart);
    EXPECT_EQ(t.troubleLine(), "");

    Packet another = sondu2DiscoverReply();
    another.set(16, 0x5A);
    t.rig.answer(discoverCode, another.bytes);
    t.failReads({UsbErrorIo});
    ASSERT_TRUE(ControllerRig::waitUntil([&] { return !t.rig.controller->isDeviceAttached(); }));
    ASSERT_TRUE(ControllerRig::waitUntil([&] { return t.rig.controller->isDeviceAttached(); }));
    ASSERT_TRUE(t.rig.stepUntil(LinkState::awaitingData)) << describe(t.rig.trace);
    EXPECT_EQ(t.recordedSweeps(), 0u) << "another instrument, another history";
    const std::vector<std::filesystem::path> kept = t.captures();
    ASSERT_EQ(kept.size(), 1u);
    HistoryDatabase capture;
    ASSERT_TRUE(capture.open(kept[0].string())) << capture.lastOpenError();
    const std::vector<HistoryEvent> events = capture.readAllEvents(false);
    EXPECT_EQ(static_cast<size_t>(
                  std::count_if(events.begin(), events.end(),
                                [](const HistoryEvent& e) { return e.type == HistoryEventType::SpectrumSweep; })),
              t.handedOver)
        << "the first instrument's whole recording is kept";
}

// The instrument stays plugged in and stops sending: after five of its
// periods and at least 3 s the link is said once to have stopped, with the
// USB id, on screen and on stderr, and shown as not streaming; the link
// asks again, first for the stream, then with the settings, then by
// reopening the device, at a growing interval; when sweeps come again the
// line goes and they join the same recording.
TEST(LinkRecovery, AStreamThatStopsIsSaidAskedAgainAndClearedWhenSweepsReturn)
{
    LinkUnderTest t;
    t.connect();
    t.measure(10);
    const int spectrumRequests = t.writes(spectrumCode);
    const int settings = t.writes(settingsCode);
    const int opened = t.opens();
    const std::string said = std::string("(") + place + ") stopped sending: nothing came for 3 s";

    t.tickFor(LinkWatch::minimumStallBoundMs - 300);
    EXPECT_TRUE(t.troubleSaid().empty()) << "a stream at its rate is given its bound";
    EXPECT_FALSE(t.rig.state.linkInterrupted);
    t.tickFor(400);
    ASSERT_EQ(t.troubleSaid().size(), 1u);
    EXPECT_NE(t.troubleSaid()[0].find(said), std::string::npos) << t.troubleSaid()[0];
    EXPECT_EQ(LinkUnderTest::loggedWith(said), 1u);
    EXPECT_TRUE(t.rig.state.linkInterrupted);
    EXPECT_TRUE(t.rig.state.deviceConnected);
    EXPECT_GT(t.writes(spectrumCode), spectrumRequests) << "the stream asked for again";
    EXPECT_EQ(t.writes(settingsCode), settings);

    t.tickFor(1000);
    EXPECT_GT(t.writes(settingsCode), settings) << "then the settings";
    EXPECT_EQ(t.opens(), opened);
    t.tickFor(2000);
    EXPECT_EQ(t.opens(), opened + 1) << "then the device opened again";
    t.tickFor(11000);
    EXPECT_EQ(t.opens(), opened + 2) << "again after 4 s, then not before 8 s: not at every tick";
    EXPECT_EQ(t.troubleSaid().size(), 1u) << "said once";
    EXPECT_FALSE(t.rig.state.connecting);
    EXPECT_EQ(kite::test::countLinesWith(t.screenLines(), "has not answered"), 0u)
        << "no second line for the same silence";

    // The instrument sends again once it is asked for the stream.
    ASSERT_TRUE(t.rig.stepUntil(LinkState::awaitingData)) << describe(t.rig.trace);
    t.measure(5);
    EXPECT_FALSE(t.rig.state.linkInterrupted);
    const int reopened = t.opens();
    t.measure(streamHeld);
    EXPECT_EQ(t.troubleLine(), "");
    EXPECT_EQ(t.recordedSweeps(), t.handedOver);
    EXPECT_TRUE(t.captures().empty());
    t.measure(30);
    EXPECT_EQ(t.opens(), reopened) << "a stream that flows is left alone";
    EXPECT_EQ(t.troubleSaid().size(), 1u);
}

// Settings never acknowledged: a blank spectrum is said the same way once
// the bound has passed, the settings are sent again and the device
// reopened, and an acknowledgement that comes later lets the sweeps flow
// and clears the line.
TEST(LinkRecovery, SettingsNeverAcknowledgedAreSaidAndAskedAgain)
{
    LinkUnderTest t;
    t.rig.silence(settingsCode);
    ASSERT_TRUE(t.rig.attach());
    ASSERT_TRUE(t.rig.stepUntil(LinkState::awaitingSettingsAck)) << describe(t.rig.trace);
    const int opened = t.opens();
    t.tickFor(LinkWatch::minimumStallBoundMs + 200);
    ASSERT_EQ(t.troubleSaid().size(), 1u);
    EXPECT_NE(t.troubleSaid()[0].find(std::string("(") + place + ") stopped sending"), std::string::npos);
    EXPECT_FALSE(t.rig.state.connecting) << "the window is usable";
    EXPECT_TRUE(t.rig.state.linkInterrupted);
    const int settings = t.writes(settingsCode);
    t.tickFor(3000);
    EXPECT_GT(t.writes(settingsCode), settings) << "the settings sent again";
    EXPECT_GE(t.opens(), opened + 1) << "the device opened again";

    t.rig.answer(settingsCode, settingsAck);
    ASSERT_TRUE(t.rig.stepUntil(LinkState::awaitingData, 80)) << describe(t.rig.trace);
    t.measure(streamHeld);
    EXPECT_EQ(t.troubleLine(), "");
    EXPECT_FALSE(t.rig.state.linkInterrupted);
    EXPECT_EQ(t.troubleSaid().size(), 1u);
    EXPECT_EQ(t.recordedSweeps(), t.handedOver);
}

// An instrument plugged in after the demo, whose flags and protocol the
// record still holds: the watch waits for this instrument's own
// conversation, and its stream starts without a word or a second settings
// command.
TEST(LinkRecovery, TheWatchStartsWithTheInstrumentsOwnConversation)
{
    LinkUnderTest t;
    DeviceControllerState& c = t.rig.controller->controllerState();
    c.identified = true;
    c.ready = true;
    c.replaceProtocol(createFamilyProtocol(AccessoryProtocolSondu2::familyCode));
    t.rig.environment->time += 3'600'000;
    t.connect();
    t.measure(5);
    EXPECT_TRUE(t.troubleSaid().empty());
    EXPECT_EQ(t.writes(settingsCode), 1);
    EXPECT_EQ(t.recordedSweeps(), t.handedOver);
}

// Each reopen's handshake works (discover, settings, stream request all
// answered) and its reads fail before a sweep comes: the reopen pauses grow
// as they do for reads that fail at once, the line is said once over every
// failure and stays, and it goes only once the stream has held for a
// while; a failure after that starts the pauses over.
TEST(LinkRecovery, ReopensWhoseStreamFailsWaitLongerEachTime)
{
    LinkUnderTest t;
    t.rig.timeReopensOnTestClock();
    t.connect();
    t.measure(5);
    const int64_t first = AccessoryCommunication::kFirstReopenDelay.count();
    const int64_t longest = AccessoryCommunication::kLongestReopenDelay.count();
    const auto failAndReopen = [&] {
        t.failReads({UsbErrorIo});
        EXPECT_TRUE(ControllerRig::waitUntil([&] { return !t.rig.controller->isDeviceAttached(); }));
        const int64_t paused = t.untilReopened();
        EXPECT_TRUE(t.rig.stepUntil(LinkState::awaitingData)) << describe(t.rig.trace);
        return paused;
    };
    int64_t expected = first;
    for (int failure = 0; failure < 5; ++failure) {
        SCOPED_TRACE(failure);
        const int64_t paused = failAndReopen();
        EXPECT_GE(paused, expected) << "handshakes answered are no stream";
        EXPECT_LE(paused, expected + 600);
        expected = std::min(expected * 2, longest);
    }
    EXPECT_EQ(t.troubleSaid().size(), 1u) << "said once over every failure";
    EXPECT_NE(t.troubleLine(), "") << "and still shown";
    EXPECT_EQ(LinkUnderTest::loggedWith("its reads fail"), 1u);
    EXPECT_TRUE(t.rig.state.linkInterrupted);

    t.measure(streamHeld - 10);
    EXPECT_NE(t.troubleLine(), "") << "a stream of a few seconds is no recovery yet";
    EXPECT_FALSE(t.rig.state.linkInterrupted) << "but shown streaming";
    t.measure(10);
    EXPECT_EQ(t.troubleLine(), "") << "gone once the stream has held";
    const int64_t paused = failAndReopen();
    EXPECT_LE(paused, first + 600) << "a reopen that streamed starts the pauses over";
    t.measure(streamHeld);
    EXPECT_EQ(t.troubleSaid().size(), 2u);
    EXPECT_EQ(t.recordedSweeps(), t.handedOver);
    EXPECT_TRUE(t.captures().empty());
}

// A band change the instrument never carries out while its old stream
// goes on: commands taken and ignored, or every command's transfer
// failing. The old band's sweeps do not satisfy the watch: once the bound
// has passed it is said once, with the USB id, that the analyzer does not
// take the change (or that its commands fail), the toolbar shows it not
// streaming, and it is asked again at 3, 4, 6, 10 and 18 s, the change
// first, then by reopening. When the instrument takes commands again the
// new band's sweeps flow, the line goes and every sweep is recorded.
TEST(LinkRecovery, AChangeTheInstrumentDoesNotTakeIsSaidAndAskedAgain)
{
    const std::string notTaken = std::string("(") + place + ") does not take the change: for 3 s";
    const std::string writesFail =
        std::string("(") + place + ") stays plugged in but the commands sent to it fail: " + usbErrorText(UsbErrorIo);
    const struct {
        const char* name;
        bool failWrites;
        const std::string& said;
    } cases[] = {
        {"commands ignored", false, notTaken},
        {"writes failing", true, writesFail},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LinkUnderTest t;
        t.connect();
        t.measure(10);
        const int opened = t.opens();
        if (c.failWrites) {
            t.rig.instrument->with([&] { t.rig.instrument->failWrites = UsbErrorIo; });
        } else {
            t.rig.silence(discoverCode);
            t.rig.silence(settingsCode);
            t.rig.silence(streamControlCode);
        }
        const int stops = t.writes(streamControlCode);
        t.rig.state.spectrumSettings.band = SpectrumBand::Ghz5;
        t.rig.controller->requestSettingsChange(true, true, false);

        t.measure(LinkWatch::minimumStallBoundMs / 100 - 3);
        if (!c.failWrites) {
            EXPECT_TRUE(t.troubleSaid().empty()) << "the change is given its bound";
            EXPECT_FALSE(t.rig.state.linkInterrupted);
        }
        t.measure(6);
        ASSERT_EQ(t.troubleSaid().size(), 1u) << "the old band's sweeps are not the change";
        EXPECT_NE(t.troubleSaid()[0].find(c.said), std::string::npos) << t.troubleSaid()[0];
        EXPECT_EQ(LinkUnderTest::loggedWith(c.said), 1u) << "also on stderr";
        EXPECT_TRUE(t.rig.state.linkInterrupted) << "shown as not streaming";
        EXPECT_TRUE(t.rig.state.deviceConnected);
        EXPECT_EQ(t.recordedSweeps(), t.handedOver) << "the old band's sweeps are still recorded";
        if (!c.failWrites) {
            EXPECT_EQ(t.writes(streamControlCode), stops + 2) << "the change asked again at 3 s";
            t.measure(10);
            EXPECT_EQ(t.writes(streamControlCode), stops + 3) << "and at 4 s";
        } else {
            t.measure(10);
        }
        EXPECT_EQ(t.opens(), opened);
        t.tickFor(2000);
        EXPECT_EQ(t.opens(), opened + 1) << "then at 6 s by reopening";
        t.tickFor(4000);
        EXPECT_EQ(t.opens(), opened + 2) << "at 10 s";
        t.tickFor(7000);
        EXPECT_EQ(t.opens(), opened + 2) << "not before 18 s";
        t.tickFor(1000);
        EXPECT_EQ(t.opens(), opened + 3) << "at 18 s";
        EXPECT_EQ(t.troubleSaid().size(), 1u) << "said once";
        EXPECT_FALSE(t.rig.state.connecting) << "the window stays usable";
        EXPECT_EQ(kite::test::countLinesWith(t.screenLines(), "has not answered"), 0u);
        EXPECT_EQ(kite::test::countLinesWith(t.troubleSaid(), "stopped sending"), 0u);

        // The instrument takes commands again: the next reopen connects
        // with the new band and its sweeps flow.
        if (c.failWrites) {
            t.rig.instrument->with([&] { t.rig.instrument->failWrites = UsbSuccess; });
        } else {
            t.rig.answer(discoverCode, sondu2DiscoverReply().bytes);
            t.rig.answer(settingsCode, settingsAck);
            t.rig.answer(streamControlCode, streamControlAck);
        }
        for (int k = 0; k < 150 && t.rig.controller->getConnectionState() != LinkState::awaitingData; ++k)
            t.tick();
        ASSERT_EQ(t.rig.controller->getConnectionState(), LinkState::awaitingData);
        EXPECT_EQ(t.rig.state.spectrumSettings.band, SpectrumBand::Ghz5);
        const size_t before = t.recordedSweeps();
        const size_t handed = t.handedOver;
        t.measure(streamHeld);
        EXPECT_FALSE(t.rig.state.linkInterrupted);
        EXPECT_EQ(t.troubleLine(), "");
        EXPECT_EQ(t.recordedSweeps() - before, t.handedOver - handed) << "every sweep of the new band recorded";
        EXPECT_TRUE(t.captures().empty()) << "one recording";
    }
}

// A paused spectrum sends nothing on purpose: it is not said to have
// stopped, and the instrument is not asked for its stream.
TEST(LinkRecovery, APausedStreamIsNotWatched)
{
    LinkUnderTest t;
    t.connect();
    t.measure(10);
    t.rig.state.runState = RunState::paused;
    t.rig.controller->pauseStreaming();
    t.tickFor(500);
    const int requests = t.writes(spectrumCode);
    const int opened = t.opens();
    t.tickFor(20000);
    EXPECT_TRUE(t.troubleSaid().empty());
    EXPECT_FALSE(t.rig.state.linkInterrupted);
    EXPECT_EQ(t.writes(spectrumCode), requests) << "not asked for its stream";
    EXPECT_EQ(t.opens(), opened);
}

// What the views show of the live band (the history loader's sweeps, here
// one the test puts there): how many sweeps and the time of the last.
void showSweep(AppState& state, int64_t timeMs)
{
    StateLocks locks(state, StateLocks::all);
    SpectrumBandData& band = state.selectedBandData();
    const std::vector<float> levels(static_cast<size_t>(band.points()), -80.0f);
    band.appendSweep(levels, timeMs);
}

std::pair<size_t, int64_t> shownSweeps(AppState& state)
{
    StateLocks locks(state, StateLocks::all);
    const SweepHistory& sweeps = state.selectedBandData().sweeps;
    return {sweeps.size(), sweeps.size() == 0 ? 0 : sweeps.timeMs(sweeps.size() - 1)};
}

size_t eventsOfType(HistoryDatabase& history, HistoryEventType type)
{
    const std::vector<HistoryEvent> events = history.readAllEvents(false);
    return static_cast<size_t>(
        std::count_if(events.begin(), events.end(), [&](const HistoryEvent& e) { return e.type == type; }));
}

size_t sweepsIn(const std::filesystem::path& capture)
{
    HistoryDatabase file;
    EXPECT_TRUE(file.open(capture.string())) << file.lastOpenError();
    return eventsOfType(file, HistoryEventType::SpectrumSweep);
}

// The instrument drops off the bus, as a loose connector makes it, and
// comes back at a new address. Within the reconnection bound the link
// waits for it: no demo, no "Connecting…", the views keep its last
// picture shown as not streaming, one line names it, and its return goes
// on with the same live history (no clear event, no capture), the open
// selection and the data log. Back past the bound, or streaming again only
// past it, the recording is kept as a capture and a new history starts.
TEST(LinkRecovery, AnInstrumentThatLeavesTheBusIsAwaitedAndGoesOnWhenItComesBack)
{
    constexpr int64_t bound = StreamStartSteps::reconnectionBoundMs;
    const struct {
        const char* name;
        int64_t awayMs;
        int64_t handshakeMs; // the clock's move between its return and its stream
        bool continues;
    } cases[] = {
        {"half a second", 500, 0, true},
        {"a second", 1000, 0, true},
        {"a minute", 60000, 0, true},
        {"back within the bound, streaming only past it", 60000, bound - 60000 + 10000, false},
        {"two and a half minutes", 150000, 0, false},
    };
    // The demo's files are there: on its old road the demo took the gap.
    kite::FileUtils::getInstance()->setDefaultResourceRootPath(demoResourceRoot());
    kite::FileUtils::getInstance()->purgeCachedEntries();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LinkUnderTest t;
        t.rig.instrument->with([&] { return t.rig.instrument->address = 20; });
        AppState& state = t.rig.state;
        t.connect();
        t.measure(30);
        state.dataLogState = DataLogState::startRequested;
        t.measure(1);
        ASSERT_EQ(state.dataLogState, DataLogState::logging);
        state.rangeEditing = true;
        state.selectionStart = state.windowStart.load();
        state.selectionEnd = state.liveHistory->latestTimestamp();
        const int64_t selectionStart = state.selectionStart, selectionEnd = state.selectionEnd;
        const int64_t windowStart = state.windowStart;
        showSweep(state, state.liveHistory->latestTimestamp());
        const std::pair<size_t, int64_t> shown = shownSweeps(state);
        const size_t clears = eventsOfType(*state.liveHistory, HistoryEventType::TracesCleared);
        const size_t before = t.handedOver;

        t.leaveTheBus();
        const std::string said = "The analyzer (USB 26ae:000b, bus 1, device 20) left the USB bus";
        EXPECT_NE(t.troubleLine().find(said), std::string::npos) << t.troubleLine();
        EXPECT_NE(t.troubleLine().find("waits 2 minutes"), std::string::npos) << t.troubleLine();
        EXPECT_EQ(LinkUnderTest::loggedWith(said), 1u) << "also on stderr";
        EXPECT_FALSE(state.connecting);
        const int64_t within = std::min(c.awayMs, bound);
        t.idleFor(within);
        // Meanwhile: the instrument's last picture, its history and its log.
        EXPECT_EQ(shownSweeps(state), shown) << "the views keep its last picture, no demo";
        EXPECT_EQ(t.recordedSweeps(), before) << "no demo sweep in the history";
        EXPECT_TRUE(t.captures().empty()) << "no capture while it is awaited";
        EXPECT_TRUE(state.linkInterrupted) << "shown as not streaming";
        EXPECT_TRUE(state.deviceConnected) << "it keeps its place";
        EXPECT_TRUE(state.instrumentAwaited) << "the toolbar offers the demo meanwhile";
        EXPECT_EQ(state.dataLogState, DataLogState::logging);
        EXPECT_FALSE(state.connecting);
        t.idleFor(c.awayMs - within);
        if (c.awayMs > bound) {
            EXPECT_EQ(t.troubleLine(), "") << "given up: the line goes";
            EXPECT_FALSE(state.deviceConnected);
            EXPECT_FALSE(state.instrumentAwaited);
            EXPECT_EQ(state.dataLogState, DataLogState::idle) << "its data log closed";
            ASSERT_EQ(t.captures().size(), 1u) << "the demo took the views, the recording kept";
            EXPECT_EQ(sweepsIn(t.captures()[0]), before);
        }

        t.rig.instrument->plugBackAt(21);
        ASSERT_TRUE(ControllerRig::waitUntil([&] { return t.rig.controller->isDeviceAttached(); }));
        if (c.awayMs <= bound) {
            EXPECT_FALSE(state.connecting) << "no \"Connecting…\" over an instrument coming back";
        }
        EXPECT_FALSE(state.instrumentAwaited) << "back on the bus: its Settings on the toolbar again";
        t.rig.environment->time += c.handshakeMs;
        t.rig.trace.clear();
        ASSERT_TRUE(t.rig.stepUntil(LinkState::awaitingData)) << describe(t.rig.trace);
        t.measure(5 + streamHeld);
        if (c.continues) {
            EXPECT_FALSE(state.connecting);
            EXPECT_EQ(t.recordedSweeps(), t.handedOver) << "one history holds every sweep";
            EXPECT_TRUE(t.captures().empty());
            EXPECT_EQ(eventsOfType(*state.liveHistory, HistoryEventType::TracesCleared), clears)
                << "no clear event: a replay would show nothing before the drop";
            EXPECT_EQ(state.windowStart, windowStart);
            EXPECT_EQ(state.selectionStart, selectionStart) << "the open selection keeps its marks";
            EXPECT_EQ(state.selectionEnd, selectionEnd);
            EXPECT_TRUE(state.rangeEditing);
            EXPECT_EQ(state.dataLogState, DataLogState::logging) << "the data log goes on";
            EXPECT_TRUE(t.rig.dataLog.isOpen());
        } else {
            ASSERT_EQ(t.captures().size(), 1u);
            EXPECT_EQ(sweepsIn(t.captures()[0]), before) << "the recording before the drop is kept whole";
            EXPECT_EQ(t.recordedSweeps(), t.handedOver - before) << "a new history";
            EXPECT_EQ(state.dataLogState, DataLogState::idle);
        }
        EXPECT_EQ(t.troubleLine(), "");
        EXPECT_FALSE(state.linkInterrupted);
    }
}

// A restart asked for while the instrument is away (the connection
// popover's) ends the wait: the demo takes the views at once and the
// recording is kept; so does a demo the person picks from the toolbar,
// which offers the Demo menu while the instrument is awaited, a capture
// the person replays meanwhile, and a link paused as the window closes,
// which waits for the instrument to be let go.
TEST(LinkRecovery, ARestartADemoAReplayOrAPauseWhileTheInstrumentIsAwayEndsTheWait)
{
    kite::FileUtils::getInstance()->setDefaultResourceRootPath(demoResourceRoot());
    kite::FileUtils::getInstance()->purgeCachedEntries();
    constexpr uint8_t pickedModel = 2;
    const DemoIdentity picked = identifyDemoModel(pickedModel);
    ASSERT_EQ(picked.status, 0);
    for (const char* asked : {"a restart", "a demo picked", "a replay", "a pause"}) {
        SCOPED_TRACE(asked);
        const std::string what = asked;
        LinkUnderTest t;
        AppState& state = t.rig.state;
        t.connect();
        t.measure(10);
        EXPECT_FALSE(state.instrumentAwaited) << "a streaming instrument's Settings on the toolbar";
        t.leaveTheBus();
        t.idleFor(1000);
        ASSERT_TRUE(state.deviceConnected);
        EXPECT_TRUE(state.instrumentAwaited) << "the toolbar offers the demo meanwhile";
        if (what == "a replay") {
            state.captureReplayMode = true;
        } else if (what == "a pause") {
            t.rig.link.setPaused(true);
        } else {
            // The Demo menu's pick is a restart with the model it chose.
            if (what == "a demo picked")
                state.demoSettings.demoModel = pickedModel;
            t.rig.controller->setConnectionState(LinkState::discover);
        }
        t.rig.controller->runTick();
        EXPECT_FALSE(state.deviceConnected) << "given up at the next tick";
        EXPECT_FALSE(state.instrumentAwaited) << "the wait is over";
        t.idleFor(1000);
        state.captureReplayMode = false;
        t.rig.link.setPaused(false);
        EXPECT_EQ(t.troubleLine(), "");
        t.idleFor(3000);
        ASSERT_EQ(t.captures().size(), 1u) << "the demo's stream kept the recording";
        EXPECT_EQ(sweepsIn(t.captures()[0]), t.handedOver);
        if (what == "a demo picked") {
            EXPECT_EQ(state.hardware.product, picked.hardware.product) << "the picked demo took the views";
            EXPECT_GT(t.recordedSweeps(), 0u) << "its sweeps in a new live history";
        }
    }
}

// Two instruments plugged in: while the first one's reopen or return is
// awaited the second is never taken, so the data never silently comes from
// another analyzer; only once the first is given up is the second taken,
// and that is said, naming both.
TEST(LinkRecovery, WithTwoInstrumentsPluggedInTheSecondIsTakenOnlyWhenTheFirstIsGivenUp)
{
    auto second = instrumentWithProduct(11);
    second->address = 21;
    second->attached = false;
    LinkUnderTest t({second});
    t.rig.instrument->with([&] { return t.rig.instrument->address = 20; });
    const auto secondOpens = [&] { return second->with([&] { return second->opens; }); };
    t.connect();
    t.measure(5);
    second->with([&] { return second->attached = true; });

    // One read error on the first: it is the one opened again.
    const int opened = t.opens();
    t.failReads({UsbErrorIo});
    ASSERT_TRUE(ControllerRig::waitUntil([&] { return !t.rig.controller->isDeviceAttached(); }));
    ASSERT_TRUE(ControllerRig::waitUntil([&] { return t.rig.controller->isDeviceAttached(); }));
    ASSERT_EQ(secondOpens(), 0) << "the second analyzer is not taken while the first is reopened";
    EXPECT_EQ(t.opens(), opened + 1);
    ASSERT_TRUE(t.rig.stepUntil(LinkState::awaitingData)) << describe(t.rig.trace);
    t.measure(5);

    // The first leaves the bus and comes back at another address.
    t.leaveTheBus();
    t.idleFor(60000);
    t.rig.waitForReads(0);
    ASSERT_EQ(secondOpens(), 0) << "nor while it is awaited";
    t.rig.instrument->plugBackAt(22);
    ASSERT_TRUE(ControllerRig::waitUntil([&] { return t.rig.controller->isDeviceAttached(); }));
    ASSERT_EQ(secondOpens(), 0);
    ASSERT_TRUE(t.rig.stepUntil(LinkState::awaitingData)) << describe(t.rig.trace);
    t.measure(5);
    EXPECT_EQ(t.recordedSweeps(), t.handedOver) << "every sweep, all from the first analyzer, in one history";
    EXPECT_TRUE(t.captures().empty());

    // It leaves and does not come back: past the bound the second is taken.
    t.leaveTheBus();
    t.idleFor(StreamStartSteps::reconnectionBoundMs);
    EXPECT_EQ(secondOpens(), 0);
    t.idleFor(1000);
    ASSERT_TRUE(ControllerRig::waitUntil([&] { return secondOpens() == 1; }));
    const std::string said = "The analyzer that left the USB bus (USB 26ae:000b, bus 1, device 22) did not come "
                             "back within 2 minutes: the program now measures with the analyzer on USB 26ae:000b, "
                             "bus 1, device 21";
    ASSERT_TRUE(ControllerRig::waitUntil([&] { return kite::test::countLinesWith(t.screenLines(), said) == 1; }))
        << (t.screenLines().empty() ? "" : t.screenLines().back());
    EXPECT_EQ(LinkUnderTest::loggedWith(said), 1u);
}

} // namespace
