// An instrument that stays plugged in while its link fails: reads that end
// with a USB error, a stream that stops, settings never acknowledged. What
// the person is told, that the window stays usable, that the link asks
// again by itself, and that a stream that comes back goes on with the same
// live history, every sweep handed over kept once.
#include "ControllerHarness.h"
#include "MeasurementTestSupport.h"

#include "../../support/EnglishTexts.h"
#include "../../support/LoggedLines.h"
#include "console/Log.h"
#include "controller/LinkWatch.h"
#include "history/HistoryDatabase.h"
#include "protocols/FamilyProtocols.h"

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr const char* place = "USB 26ae:000b, bus 1, device 5";
constexpr int usbErrorOverflow = -8;
// Sweeps, one a tick, for as long as a stream must hold before its
// trouble line goes.
constexpr size_t streamHeld = LinkWatch::troubleLineHoldMs / 100;

// A family-6 instrument on USB 26ae:000b streaming 2.4 GHz sweeps into the
// live history, driven one 100 ms tick at a time; every write is counted
// by its command code.
struct LinkUnderTest {
    LinkUnderTest()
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

    // The next reads end with these results, the device still listed.
    void failReads(const std::vector<int>& results)
    {
        for (int result : results)
            rig.instrument->queueRead(result);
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
    ControllerRig rig{11};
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

// A cable that fails after every few sweeps: each drop costs the second
// the reopen takes, the failure is said once rather than at every drop,
// the live history stays one recording with every sweep handed over, and
// no capture files pile up. A different instrument that
// comes back in its place (another silicon id) starts a new history as a
// new connection does, after keeping the last one's recording as a capture.
TEST(LinkRecovery, ReadsFailingEveryFewSweepsKeepOneRecording)
{
    LinkUnderTest t;
    t.connect();
    const int64_t windowStart = t.rig.state.windowStart;
    constexpr int drops = 4;
    for (int drop = 0; drop < drops; ++drop) {
        t.measure(5);
        t.failReads({UsbErrorIo});
        ASSERT_TRUE(ControllerRig::waitUntil([&] { return !t.rig.controller->isDeviceAttached(); }));
        ASSERT_TRUE(ControllerRig::waitUntil([&] { return t.rig.controller->isDeviceAttached(); }));
        EXPECT_FALSE(t.rig.state.connecting);
        ASSERT_TRUE(t.rig.stepUntil(LinkState::awaitingData)) << describe(t.rig.trace);
    }
    EXPECT_EQ(t.troubleSaid().size(), 1u) << "a cable failing every few sweeps is said once";
    EXPECT_EQ(LinkUnderTest::loggedWith("its reads fail"), 1u);
    t.measure(streamHeld);
    EXPECT_EQ(t.handedOver, 5u * drops + streamHeld);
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

} // namespace
