// What an instrument says of itself and how fast it says it, through the
// real USB link and controller: a calibration that cannot be used, a
// family this program does not know, a flood of sweeps and bytes that look
// like a settings acknowledgement while it streams. What is recorded is
// counted against what the instrument handed over.
#include "ControllerHarness.h"
#include "DemoFixtures.h"
#include "MeasurementTestSupport.h"

#include "../../support/EnglishTexts.h"
#include "../../support/LoggedLines.h"
#include "console/Log.h"
#include "protocols/AccessoryProtocolSondu2.h"
#include "records/Time.h"
#include "replay/HistoryReplayLoader.h"
#include "state/StateLocks.h"

#include <cmath>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

namespace {

size_t eventsOf(const std::vector<HistoryEvent>& events, HistoryEventType type)
{
    return static_cast<size_t>(
        std::count_if(events.begin(), events.end(), [type](const HistoryEvent& e) { return e.type == type; }));
}

const std::vector<unsigned char> discoverAsked{0xAA, 0x03, discoverCode};

// A family-6 instrument on USB 26ae:000b, recording into a live history of
// its own, with every line it is told kept.
struct RepliesRig {
    RepliesRig()
    {
        kite::test::clearLoggedLines();
        kite::setLogForwarder(kite::test::keepLoggedLine);
        rig.state.commonSettings.displayMode = DisplayMode::spectrum;
        rig.state.spectrumSettings.band = SpectrumBand::Ghz2p4;
        EXPECT_TRUE(rig.state.liveHistory->create((folder.path / "history.db").string()));
        atCreation = recorded().size();
        rig.answer(settingsCode, settingsAck);
        rig.answer(streamControlCode, streamControlAck);
    }
    ~RepliesRig() { kite::setLogForwarder(nullptr); }

    // Attached and asked for data, as a sound family-6 instrument is.
    bool streaming()
    {
        rig.answer(discoverCode, sondu2DiscoverReply().bytes);
        return rig.attach() && rig.stepUntil(LinkState::awaitingData);
    }

    // Steps of 100 ms, the instrument sending one sweep in each when it
    // is asked to.
    void stepFor(int64_t milliseconds, bool sweeping = false)
    {
        for (int64_t t = 0; t < milliseconds; t += 100) {
            if (sweeping)
                send(1);
            rig.step();
        }
    }
    void send(size_t sweeps)
    {
        for (size_t k = 0; k < sweeps; ++k)
            rig.send(sondu2SweepPacket(handedOver++).bytes);
        rig.settle();
    }
    std::vector<HistoryEvent> recorded() { return rig.state.liveHistory->readAllEvents(false); }
    size_t onScreen(const std::string& part)
    {
        std::lock_guard<std::mutex> lock(rig.screenLinesMutex);
        return kite::test::countLinesWith(rig.screenLines, part);
    }
    static size_t logged(const std::string& part) { return kite::test::loggedLinesWith(part); }
    // The line that stays while the link is in trouble, and every such line said.
    std::string troubleLine()
    {
        std::lock_guard<std::mutex> lock(rig.screenLinesMutex);
        return rig.troubleLine;
    }
    size_t troubleSaid(const std::string& part)
    {
        std::lock_guard<std::mutex> lock(rig.screenLinesMutex);
        return kite::test::countLinesWith(rig.troubleSaid, part);
    }
    // Light ticks of 100 ms, for runs of a minute.
    void tickFor(int64_t milliseconds)
    {
        for (int64_t t = 0; t < milliseconds; t += 100)
            rig.tickAnswered();
    }
    bool tickUntil(LinkState wanted, int maxTicks)
    {
        for (int i = 0; i < maxTicks && rig.controller->getConnectionState() != wanted; ++i)
            rig.tickAnswered();
        return rig.controller->getConnectionState() == wanted;
    }

    kite::test::EnglishTexts texts;
    TemporaryFolder folder;
    ControllerRig rig{11};
    size_t handedOver = 0;
    // What a history holds before anything is measured.
    size_t atCreation = 0;
};

constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinite = std::numeric_limits<float>::infinity();
constexpr const char* replyPlace = "USB 26ae:000b, bus 1, device 5";

// A discover reply whose calibration cannot turn bytes into levels: the
// analyzer is named with its USB place and family on screen and on
// stderr, at once and once, the window is usable, and nothing derived from
// it is recorded though it sends sweeps; it is not said to be silent. A
// reply that can be used, later, connects, and every sweep from then on
// is recorded.
TEST(InstrumentReplies, AnUnusableCalibrationIsRefusedNamedAndNotRecorded)
{
    const struct {
        const char* name;
        unsigned at; // the float's offset in the reply
        float value;
        const char* band;
    } cases[] = {
        {"a NaN multiplier", 44, notANumber, "2.4 GHz band"},
        {"a zero multiplier", 44, 0.0f, "2.4 GHz band"},
        {"a multiplier of 3e38", 44, 3e38f, "2.4 GHz band"},
        {"an offset of -3e38", 48, -3e38f, "2.4 GHz band"},
        {"an offset of +3e38", 48, 3e38f, "2.4 GHz band"},
        {"an infinite power offset", 40, infinite, "power readings"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RepliesRig r;
        Packet reply = sondu2DiscoverReply();
        reply.setFloat(c.at, c.value);
        r.rig.answer(discoverCode, reply.bytes);
        ASSERT_TRUE(r.rig.attach());
        r.stepFor(1000);
        const std::string said = std::string("The analyzer (") + replyPlace + "), of family 6, gives a " +
                                 "calibration for its " + c.band + " that cannot be used";
        EXPECT_EQ(r.troubleSaid(said), 1u);
        EXPECT_EQ(RepliesRig::logged(said), 1u) << "also on stderr";
        EXPECT_FALSE(r.rig.state.connecting) << "the window is usable";

        // Past the silence bound once: the rest refuse the same way.
        const bool first = &c == &cases[0];
        r.stepFor(first ? AccessoryCommunicationDelegate::instrumentSilenceBoundMs + 1000 : 1000, true);
        EXPECT_EQ(r.troubleSaid(said), 1u) << "said once, though the link keeps asking";
        if (first) {
            EXPECT_GE(occurrences(r.rig.written(), discoverAsked), 3);
            EXPECT_EQ(r.onScreen("has not answered"), 0u) << "it answered";
        }
        EXPECT_NE(r.rig.state.hardware.product, 6) << "its description is not taken";
        EXPECT_EQ(r.recorded().size(), r.atCreation) << r.handedOver << " sweeps handed over, nothing recorded";

        r.rig.answer(discoverCode, sondu2DiscoverReply().bytes);
        ASSERT_TRUE(r.tickUntil(LinkState::awaitingData, 400)) << describe(r.rig.trace);
        const size_t before = r.handedOver;
        r.stepFor(1000, true);
        EXPECT_EQ(eventsOf(r.recorded(), HistoryEventType::SpectrumSweep), r.handedOver - before);
    }
}

// An instrument that answers as a family this version does not know is
// told so at once, naming the family it gave, never that it has not
// answered; it connects when it answers as one that is known.
TEST(InstrumentReplies, AFamilyNotKnownIsNamedAtOnce)
{
    RepliesRig r;
    r.rig.answer(discoverCode, Packet(40, {0xAA, 0x60, 5, 4, 2}).bytes);
    ASSERT_TRUE(r.rig.attach());
    r.stepFor(1000);
    const std::string said = std::string("The analyzer (") + replyPlace +
                             ") answers as family 5, which this version of Morvane Scout does not know";
    EXPECT_EQ(r.troubleSaid(said), 1u);
    EXPECT_EQ(RepliesRig::logged(said), 1u);
    EXPECT_FALSE(r.rig.state.connecting);
    r.stepFor(AccessoryCommunicationDelegate::instrumentSilenceBoundMs + 1000);
    EXPECT_EQ(r.troubleSaid(said), 1u);
    EXPECT_EQ(r.onScreen("has not answered"), 0u);
    EXPECT_EQ(r.troubleSaid("plug it in again"), 0u) << "plugging it in again changes nothing";

    r.rig.answer(discoverCode, sondu2DiscoverReply().bytes);
    EXPECT_TRUE(r.tickUntil(LinkState::awaitingData, 400)) << describe(r.rig.trace);
}

// A refused instrument left plugged in for a minute (a NaN calibration,
// a family not known): the line that says why stays all along, the toolbar
// shows it not streaming, it is asked again less and less often (not
// every 5 s), and nothing is recorded. A reply that can be taken connects,
// and the line goes once its stream has held; unplugged, the line goes.
TEST(InstrumentReplies, ARefusedInstrumentLeftPluggedInIsSaidAllAlong)
{
    Packet nan = sondu2DiscoverReply();
    nan.setFloat(44, notANumber);
    const struct {
        const char* name;
        std::vector<unsigned char> reply;
        const char* said;
        bool unplug;
    } cases[] = {
        {"a NaN calibration", nan.bytes, "gives a calibration for its 2.4 GHz band that cannot be used", false},
        {"family 99", Packet(40, {0xAA, 0x60, 99, 4, 2}).bytes, "answers as family 99", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RepliesRig r;
        r.rig.answer(discoverCode, c.reply);
        ASSERT_TRUE(r.rig.attach());
        for (int64_t at : {1000, 15000, 25000, 60000}) {
            SCOPED_TRACE(at);
            r.tickFor(at - (r.rig.environment->time - 1'700'000'000'000));
            EXPECT_NE(r.troubleLine().find(c.said), std::string::npos) << "still said: " << r.troubleLine();
            EXPECT_TRUE(r.rig.state.linkInterrupted) << "shown as not streaming";
            EXPECT_TRUE(r.rig.state.deviceConnected);
        }
        EXPECT_EQ(r.troubleSaid(c.said), 1u) << "said once";
        EXPECT_EQ(RepliesRig::logged(c.said), 1u);
        const int asked = occurrences(r.rig.written(), discoverAsked);
        EXPECT_GE(asked, 4) << "asked again";
        EXPECT_LE(asked, 6) << "at a growing interval, not every 5 s";
        EXPECT_EQ(r.recorded().size(), r.atCreation);
        EXPECT_EQ(r.onScreen("has not answered"), 0u);

        if (c.unplug) {
            r.rig.instrument->unplug();
            ASSERT_TRUE(ControllerRig::waitUntil([&] { return r.troubleLine().empty(); })) << "gone with it";
            continue;
        }
        r.rig.answer(discoverCode, sondu2DiscoverReply().bytes);
        ASSERT_TRUE(r.tickUntil(LinkState::awaitingData, 700)) << describe(r.rig.trace);
        const size_t before = r.handedOver;
        for (int k = 0; k < 105; ++k) {
            r.rig.send(sondu2SweepPacket(r.handedOver++).bytes);
            r.rig.tickAnswered();
        }
        EXPECT_EQ(r.troubleLine(), "") << "gone once its stream has held";
        EXPECT_FALSE(r.rig.state.linkInterrupted);
        EXPECT_EQ(eventsOf(r.recorded(), HistoryEventType::SpectrumSweep), r.handedOver - before);
    }
}

// An instrument cannot sweep faster than its own sweep period: what it
// sends at its rate, in clumps as USB hands them over, is recorded whole
// and nothing is said; a flood is recorded at most at the bound's rate
// (four times the family's), the rest dropped and counted, and said once.
TEST(InstrumentReplies, AFloodIsRecordedAtMostAtTheInstrumentsRateAndSaidOnce)
{
    RepliesRig r;
    ASSERT_TRUE(r.streaming()) << describe(r.rig.trace);

    // Ten sweeps a second (twice the family's rate) for 5 s, then a clump
    // of 15 after a pause of 2 s.
    r.stepFor(5000, true);
    r.stepFor(2000);
    r.send(15);
    ASSERT_EQ(r.handedOver, 65u);
    EXPECT_EQ(eventsOf(r.recorded(), HistoryEventType::SpectrumSweep), 65u) << "nothing of a sound stream is lost";
    EXPECT_EQ(r.onScreen("sends more sweeps than it can measure"), 0u);

    // 1000 sweeps at once, 1000 more a second later.
    r.stepFor(2000);
    const size_t before = eventsOf(r.recorded(), HistoryEventType::SpectrumSweep);
    const float period = r.rig.state.hardware.sweepPeriodSeconds[slotIndex(BandSlot::Ghz2p4)];
    ASSERT_FLOAT_EQ(period, 0.2f);
    const float rate = SweepRateBound::sweepRateMargin / period;
    const auto burst = static_cast<size_t>(std::max(SweepRateBound::minimumBurst, rate * SweepRateBound::burstSeconds));
    r.send(1000);
    EXPECT_EQ(eventsOf(r.recorded(), HistoryEventType::SpectrumSweep), before + burst);
    r.stepFor(1000);
    r.send(1000);
    EXPECT_EQ(eventsOf(r.recorded(), HistoryEventType::SpectrumSweep), before + burst + static_cast<size_t>(rate));
    EXPECT_EQ(r.rig.controller->controllerState().sweepRate.dropped(), 2000u - burst - static_cast<size_t>(rate));
    const std::string said = std::string("The analyzer (") + replyPlace +
                             ") sends more sweeps than it can measure: at most 20 a second are recorded";
    EXPECT_EQ(r.onScreen(said), 1u);
    EXPECT_EQ(RepliesRig::logged(said), 1u);

    // Its reads fail and the link reopens it: the flood goes on, and is
    // not said again.
    r.rig.instrument->queueRead(UsbErrorIo);
    ASSERT_TRUE(ControllerRig::waitUntil([&] { return !r.rig.controller->isDeviceAttached(); }));
    ASSERT_TRUE(ControllerRig::waitUntil([&] { return r.rig.controller->isDeviceAttached(); }));
    ASSERT_TRUE(r.rig.stepUntil(LinkState::awaitingData)) << describe(r.rig.trace);
    const size_t kept = eventsOf(r.recorded(), HistoryEventType::SpectrumSweep);
    r.send(1000);
    EXPECT_EQ(eventsOf(r.recorded(), HistoryEventType::SpectrumSweep), kept + burst) << "still bounded";
    EXPECT_EQ(r.onScreen(said), 1u) << "said once, not at every reopen";
    EXPECT_EQ(RepliesRig::logged(said), 1u);
}

// Bytes that look like a settings acknowledgement in the middle of a
// stream are not one the link waits for: the stream goes on, no settings
// are sent again or recorded again, and every sweep is recorded.
TEST(InstrumentReplies, GarbageThatLooksLikeAnAcknowledgementRestartsNothing)
{
    RepliesRig r;
    ASSERT_TRUE(r.streaming()) << describe(r.rig.trace);
    r.stepFor(500, true);
    const size_t settingsRows = eventsOf(r.recorded(), HistoryEventType::AppStateChange);
    const std::vector<unsigned char> settingsCommandStart{
        0xAA, static_cast<unsigned char>(AccessoryProtocolSondu2::settingsCommandLength), settingsCode, 'S'};
    const int settingsSent = occurrences(r.rig.written(), settingsCommandStart);
    const size_t sweepsBefore = r.handedOver;
    for (int i = 0; i < 30; ++i) {
        r.rig.send(settingsAck);
        r.send(1);
        r.rig.step();
    }
    EXPECT_EQ(eventsOf(r.recorded(), HistoryEventType::AppStateChange), settingsRows) << "no settings rows added";
    EXPECT_EQ(occurrences(r.rig.written(), settingsCommandStart), settingsSent);
    EXPECT_EQ(r.handedOver - sweepsBefore, 30u);
    EXPECT_EQ(eventsOf(r.recorded(), HistoryEventType::SpectrumSweep), r.handedOver);
}

// The demo's sweeps are the demo's: when it stops for an instrument that
// is found but says nothing, the views are emptied, and the live history's
// replay shows none of the demo's sweeps as if the instrument measured
// them.
TEST(InstrumentReplies, TheDemoLeavesTheViewsWhenItStopsForAnInstrument)
{
    RepliesRig r;
    kite::FileUtils::getInstance()->setDefaultResourceRootPath(demoResourceRoot());
    kite::FileUtils::getInstance()->purgeCachedEntries();
    AppState& state = r.rig.state;
    state.demoSettings.demoModel = 2;
    state.demoSettings.demoScenario = 1;
    HistoryReplayLoader loader(state, state.liveHistory.get(), nullptr, nullptr);
    r.rig.environment->time = currentTimeMillis();
    const auto load = [&] {
        state.windowStart = 0;
        state.playPosition = std::max(r.rig.environment->wallClockNow(), currentTimeMillis()) + 1000;
        state.displaySpanMs = 24 * 3600 * 1000;
        loader.update();
        StateLocks locks(state, StateLocks::all);
        return state.selectedBandData().sweeps.size();
    };
    for (int i = 0; i < 60; ++i) {
        r.rig.controller->runTick();
        r.rig.environment->time += 50;
    }
    ASSERT_GT(load(), 3u) << "the demo draws";

    ASSERT_TRUE(r.rig.attach());
    r.stepFor(1000);
    EXPECT_EQ(load(), 0u) << "no demo sweep stays drawn";
    {
        StateLocks locks(state, StateLocks::all);
        EXPECT_EQ(state.selectedBandData().sweeps.size(), 0u);
    }
}

} // namespace
