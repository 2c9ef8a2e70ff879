/*
 * Feeds hand-built power and spectrum packets straight into the delegate's packet handlers and
 * checks what they leave in the app state, the history database and the CSV data log. A fixture
 * owns the state, a manual clock, a scripted instrument family and a temporary folder, and its
 * helpers encode bytes in that family's packet layout. A test sets time scale, run state or
 * calibration first and then sends packets in a chosen order, since partial traces, decimation and
 * log state carry over from one packet to the next. The text helpers in the middle split and match
 * log lines for the two logging tests at the end.
 */
#include "controller/AccessoryCommunicationDelegate.h"
#include "controller/ConnectionEnvironment.h"
#include "history/HistoryDatabase.h"
#include "protocols/AccessoryProtocol.h"
#include "services/DataLogFile.h"
#include "state/AppState.h"

#include "MeasurementTestSupport.h"

#include "../../support/TempFolder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Each test gets a new fixture, so state, folder and delegate start afresh; the data log is
// reached through getInstance() and outlives the fixture, which is why the destructor closes it.
class MeasurementPacketTest : public ::testing::Test {
protected:
    MeasurementPacketTest()
    {
        // The zone has to be in the environment before tzset() reads it; from then on the C
        // library's local time is UTC whatever the machine's setting.
        setenv("TZ", "UTC", 1);
        tzset();
        ControllerServices services;
        services.appState = state.get();
        services.dataLog = DataLogFile::getInstance();
        services.dataLogDirectory = folder.path() + "/";
        services.environment = environment;
        // With no thread started, a packet is handled inside the helper's call, so a test can
        // check the state as soon as the call returns.
        services.startThread = false;
        delegate = std::make_unique<AccessoryCommunicationDelegate>(services);
        controller().replaceProtocol(family);
        // The link flags are set by hand because the scripted family answers a discover reply with
        // unsupported, so no handshake could bring the controller to this point.
        controller().identified = true;
        controller().ready = true;
        controller().state = LinkState::streaming;

        HardwareInfo& h = state->hardware;
        h.product = 7;
        h.powerTracePoints = 8;
        // Index 0 over the base at index 1 gives 3 / 1 = 3, so the rolling view drops three
        // samples after each one it keeps. Index 2 lies past the threshold and collects whole
        // traces.
        h.powerTimeScales = {3.0f, 1.0f, 0.5f};
        h.rollThresholdIndex = 1; // index 0 rolls
        h.rollBaseIndex = 1;
        state->powerSettings.timeScaleIndex = 2; // trace mode
        state->powerSettings.triggerAuto = TriggerMode::automatic;
    }

    // Runs before the members are destroyed, so the log is closed while the temporary folder
    // holding it still exists, and the next test does not inherit an open file.
    ~MeasurementPacketTest() override { DataLogFile::getInstance()->close(); }

    DeviceControllerState& controller() { return delegate->controllerState(); }

    // Sends one packet with band code 0. The scripted family returns the bytes unchanged as sample
    // values, so the numbers a test passes are the numbers it expects in the trace.
    void power(uint8_t index, const std::vector<uint8_t>& bytes, bool triggered = false)
    {
        std::vector<uint8_t> p = packet(codePower, index, triggered, 0, bytes);
        delegate->handlePowerPacket(p.data(), static_cast<int>(p.size()));
    }
    // The scripted family negates each byte, so 80 arrives as -80 dBm.
    void spectrum(uint8_t band, uint8_t index, const std::vector<uint8_t>& bytes)
    {
        std::vector<uint8_t> p = packet(codeSpectrum, index, false, band, bytes);
        delegate->handleSpectrumPacket(p.data(), static_cast<int>(p.size()));
    }

    // A failed ASSERT here returns from this helper only, and the calling test goes on. Tests that
    // look at stored events must call it before they send packets.
    void openLiveHistory()
    {
        ASSERT_TRUE(state->liveHistory->create(folder / "history.db"));
        state->liveHistory->insertHardwareInfo();
        state->liveHistory->insertAppState(false);
    }
    // Rereads the whole database at each call and keeps the order of reading, which lets tests
    // take back() as the newest event.
    std::vector<HistoryEvent> storedEvents(HistoryEventType type)
    {
        std::vector<HistoryEvent> events;
        for (HistoryEvent& e : state->liveHistory->readAllEvents(true))
            if (e.type == type)
                events.push_back(std::move(e));
        return events;
    }

    // Finds the log by its extension, so a test need not know the file name. Directory order is
    // unspecified, so the result is definite only while the folder holds a single .csv file; with
    // none it is empty.
    std::string logText()
    {
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            if (entry.path().extension() == ".csv")
                return kite::test::TempFolder::read(entry.path().string());
        return {};
    }

    // Members are destroyed in reverse order: the delegate goes first, while the AppState it was
    // given as a raw pointer is still alive, and the folder goes last. Keep this order when adding
    // members.
    kite::test::TempFolder folder;
    std::unique_ptr<AppState> state = std::make_unique<AppState>();
    std::shared_ptr<ManualEnvironment> environment = std::make_shared<ManualEnvironment>();
    std::shared_ptr<ScriptedFamily> family = std::make_shared<ScriptedFamily>();
    std::unique_ptr<AccessoryCommunicationDelegate> delegate;
};

TEST_F(MeasurementPacketTest, MultiPacketTracesCompleteOnceFromOneWholeSetOfIndices)
{
    family->powerPackets = 2;
    const auto& traces = state->liveChannel.history;

    // Index 1, then 0: the 0 starts over, and the next 1 completes the trace
    // from the second and third packets, bins interleaved.
    power(1, {90, 91});
    power(0, {10, 12});
    EXPECT_TRUE(traces.empty());
    power(1, {11, 13});
    // ASSERT rather than EXPECT, because the next line indexes the vector and must not run when
    // the trace is absent.
    ASSERT_EQ(traces.size(), 1u);
    // Packet 0 supplies the even bins and packet 1 the odd ones: {10, 12} and {11, 13} merge to
    // 10, 11, 12, 13. The 90 and 91 sent before index 0 are gone.
    EXPECT_EQ(traces[0], (std::vector<float>{10, 11, 12, 13}));

    // Further packets of an index already held (a repeat, or the rest of a
    // sweep whose index 0 was lost) wait for the next index 0.
    power(1, {50, 51});
    power(2, {60, 61}); // beyond the packet count
    EXPECT_EQ(traces.size(), 1u);
    power(0, {1, 3});
    // A second index 0 discards the {1, 3} held so far, so the trace is built from {2, 4} and {5,
    // 7} and reads 2, 5, 4, 7.
    power(0, {2, 4});
    power(1, {5, 7});
    ASSERT_EQ(traces.size(), 2u);
    EXPECT_EQ(traces[1], (std::vector<float>{2, 5, 4, 7}));
    EXPECT_TRUE(state->liveChannel.dirty);
    EXPECT_EQ(state->powerMeasurements[17], 7.0f); // maximum of the new trace
}

TEST_F(MeasurementPacketTest, TriggerStatusAndTheNormalTriggerMode)
{
    // Status 0 follows a triggered packet. Without one, the status turns to 2 at 2000 ms of quiet
    // and is 1 at 10000 ms. The rows at 1999 ms start from both 1 and 2 to show that the old value
    // is kept rather than rewritten.
    struct Case {
        TriggerMode triggerAuto;
        bool rolling;
        bool triggered;
        int64_t quietMs;
        int32_t before;
        int32_t expectedStatus;
        bool shown;
    };
    const Case cases[] = {
        {TriggerMode::normal, false, false, 1999, 1, 1, false}, // below 2 s the status stays
        {TriggerMode::normal, false, false, 1999, 2, 2, false},
        {TriggerMode::normal, false, false, 2000, 0, 2, false},
        {TriggerMode::normal, false, false, 10000, 0, 1, false},
        {TriggerMode::normal, false, true, 60000, 2, 0, true},
        {TriggerMode::automatic, false, false, 5000, 0, 2, true}, // auto trigger shows every trace
        {TriggerMode::normal, true, false, 500, 1, 1, true},      // the rolling view shows every sample
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "auto " << static_cast<int>(c.triggerAuto) << " rolling " << c.rolling
                                        << " triggered " << c.triggered << " quiet " << c.quietMs);
        state->clearPowerTraces();
        // NaN marks the measurements as not written, so a number in slot 17 afterwards proves that
        // this case's packet was measured.
        state->powerMeasurements.fill(NAN);
        state->powerSettings.triggerAuto = c.triggerAuto;
        state->powerSettings.timeScaleIndex = c.rolling ? 0 : 2;
        state->triggerStatus = c.before;
        // A shown trace ends a drag in progress, while a trace held back in normal mode leaves it
        // active.
        state->powerDrag.active = true;
        // The manual clock stands still during the call, so the quiet time is exact to the
        // millisecond and the 1999 and 2000 rows fall on either side of the limit.
        controller().lastTriggerTime = environment->time - c.quietMs;
        // Any value other than the expected 1 serves here; it shows that the kind is written even
        // for a packet whose trace is not shown.
        controller().lastDataBlockKind = 5;

        power(0, {4, 8}, c.triggered);

        EXPECT_EQ(state->triggerStatus, c.expectedStatus);
        EXPECT_EQ(controller().lastTriggerTime, c.triggered ? environment->time : environment->time - c.quietMs);
        EXPECT_EQ(controller().lastDataBlockKind, 1);
        // Traces and rolling samples go to separate containers, so the sum covers both views with
        // one check.
        const size_t stored = state->liveChannel.history.size() + state->liveChannel.rollingHistory.size();
        EXPECT_EQ(stored > 0, c.shown);
        EXPECT_EQ(std::isnan(state->powerMeasurements[17]), !c.shown);
        EXPECT_EQ(state->powerDrag.active, !c.shown);
    }
}

TEST_F(MeasurementPacketTest, RollingViewKeepsOneSampleInEveryKPlusOne)
{
    openLiveHistory();
    state->powerSettings.timeScaleIndex = 0; // 3 s per division over a base of 1 s: k = 3
    // Samples 0 to 39 keep every fourth, ending at 36; the three after it use up the countdown
    // exactly, which leaves it at 0.
    power(0, ramp(40));
    const std::vector<float> first{0, 4, 8, 12, 16, 20, 24, 28, 32, 36};
    EXPECT_EQ(state->liveChannel.rollingHistory, first);
    EXPECT_EQ(controller().powerDecimationCountdown, 0); // 37, 38 and 39 dropped

    // The spacing carries over the packet boundary: sample 40 is kept.
    power(0, ramp(40, 40));
    ASSERT_EQ(state->liveChannel.rollingHistory.size(), 20u);
    EXPECT_EQ(state->liveChannel.rollingHistory[10], 40.0f);
    EXPECT_EQ(state->liveChannel.rollingHistory[19], 76.0f);
    EXPECT_TRUE(state->liveChannel.history.empty());

    // Measured over the last trace's worth of points (8).
    EXPECT_EQ(state->powerMeasurements[18], 48.0f);
    EXPECT_EQ(state->powerMeasurements[17], 76.0f);

    // Each rolling packet becomes its own event holding just the samples kept from it, so two
    // packets give two events.
    const std::vector<HistoryEvent> stored = storedEvents(HistoryEventType::PowerTrace);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].data.size(), 11u); // flag byte and the ten kept samples
    EXPECT_EQ(stored[0].data[0], 0);
}

TEST_F(MeasurementPacketTest, WithoutPointsPerTraceTracesAreKeptButNotMeasured)
{
    state->hardware.powerTracePoints = 0; // no sample interval to measure with
    // The trace is still stored when the point count is zero; the measurements are skipped, and
    // the NaN filled in below stays in place.
    state->powerMeasurements.fill(NAN);
    power(0, {1, 9, 1, 9});
    ASSERT_EQ(state->liveChannel.history.size(), 1u);
    EXPECT_TRUE(std::isnan(state->powerMeasurements[17]));
    EXPECT_TRUE(std::isnan(state->powerMeasurements[0]));
}

TEST_F(MeasurementPacketTest, DecimationFactorFollowsTheTimeScale)
{
    const std::vector<float> family2Scales{1, 0.4f, 0.2f, 0.1f, 0.04f, 0.02f, 0.01f, 0.004f, 0.002f, 0.001f};
    struct Case {
        uint8_t product;
        int32_t index;
        int32_t base;
        // One sample in k + 1 is kept, starting with the first: k = 25 keeps 0, 26, 52 and 78, and
        // k = 5 keeps 17. In the third row 2.5 is cut to 2 before doubling, so k = 4 keeps 20;
        // doubling first would give k = 5 and 17.
        size_t kept; // of 100 samples
    };
    const Case cases[] = {
        {2, 0, 4, 4},   // 1 / 0.04: k = 25
        {2, 2, 4, 17},  // 0.2 / 0.04: k = 5
        {2, 3, 4, 20},  // 0.1 / 0.04 = 2.5: k = 2, doubled next to the threshold
        {7, 0, 1, 34},  // 1 / 0.4: k = 2, over the base for another family
        {7, 0, -1, 100} // no decimation
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "product " << int(c.product) << " index " << c.index);
        state->hardware.product = c.product;
        state->hardware.powerTimeScales = family2Scales;
        state->hardware.rollThresholdIndex = 4;
        state->hardware.rollBaseIndex = c.base;
        state->powerSettings.timeScaleIndex = c.index;
        state->clearPowerTraces();
        // The countdown outlives a packet. The k = 25 case ends with four samples still to drop,
        // which would leave the next case 16 samples instead of 17.
        controller().powerDecimationCountdown = 0;
        power(0, ramp(100));
        EXPECT_EQ(state->liveChannel.rollingHistory.size(), c.kept);
    }
}

TEST_F(MeasurementPacketTest, SingleSweepStopsTheStreamOnTheFirstCompleteTrace)
{
    family->powerPackets = 2;
    // The capture is recorded in both passes, but the stream is stopped and the pending change
    // cleared only when the controller is ready; otherwise link state and flag stay as they were.
    for (bool ready : {true, false}) {
        SCOPED_TRACE(ready ? "ready" : "not ready");
        state->runState = RunState::singleArmed;
        controller().ready = ready;
        controller().state = LinkState::streaming;
        controller().changePending = true;
        power(0, {1});
        EXPECT_EQ(state->runState, RunState::singleArmed); // half a trace
        power(1, {2});
        EXPECT_EQ(state->runState, RunState::singleCaptured);
        EXPECT_EQ(controller().state, ready ? LinkState::stopStream : LinkState::streaming);
        EXPECT_EQ(controller().changePending, !ready);
    }
}

TEST_F(MeasurementPacketTest, RollingSingleSweepWaitsForAFullRollingHistory)
{
    state->hardware.rollBaseIndex = -1; // every sample kept
    state->powerSettings.timeScaleIndex = 0;
    state->runState = RunState::singleArmed;
    // The check precedes each packet, so it shows that 19 packets, or 1900 samples, are not
    // enough. The twentieth fills the 2000-sample history and ends the sweep.
    for (uint8_t p = 0; p < 20; ++p) {
        EXPECT_EQ(state->runState, RunState::singleArmed) << int(p);
        // Each packet is filled with its own number, so the values at the front and back later
        // tell which packets are still held.
        power(0, std::vector<uint8_t>(100, p));
    }
    EXPECT_EQ(state->runState, RunState::singleCaptured);
    EXPECT_EQ(controller().state, LinkState::stopStream);

    // The run state must be put back first, since packets are dropped while a single sweep counts
    // as captured.
    state->runState = RunState::running;
    power(0, std::vector<uint8_t>(100, 20));
    const std::vector<float>& rolled = state->liveChannel.rollingHistory;
    ASSERT_EQ(rolled.size(), 2000u); // the oldest packet left
    EXPECT_EQ(rolled.front(), 1.0f);
    EXPECT_EQ(rolled.back(), 20.0f);
}

TEST_F(MeasurementPacketTest, PacketsWhilePausedOrCapturedAreDropped)
{
    // The database has to be open, or the check for no stored sweeps would prove nothing.
    openLiveHistory();
    for (RunState run : {RunState::paused, RunState::singleCaptured}) {
        SCOPED_TRACE(static_cast<int>(run));
        state->runState = run;
        controller().state = LinkState::awaitingData;
        controller().lastDataBlockKind = 5;
        state->triggerStatus = 2;
        // Sent as triggered because a handled packet would then turn status 2 into 0, so an
        // unchanged 2 shows it was dropped early.
        power(0, {1, 2}, true);
        spectrum(bandCode2p4GHz, 0, {50, 60});
        EXPECT_EQ(controller().state, LinkState::awaitingData);
        EXPECT_EQ(controller().lastDataBlockKind, 5);
        EXPECT_EQ(state->triggerStatus, 2);
        EXPECT_TRUE(state->liveChannel.history.empty());
        EXPECT_TRUE(storedEvents(HistoryEventType::SpectrumSweep).empty());
        EXPECT_EQ(state->runState, run);
    }
}

TEST_F(MeasurementPacketTest, FirstSpectrumPacketMarksTheStreamRunning)
{
    struct Case {
        uint8_t keepPolling;
        LinkState before;
        LinkState after;
    };
    // Only a link waiting for data or requesting the stream moves to streaming. A start or stop
    // still to be sent must not be overwritten by a late sweep, and with keepPolling set the
    // waiting state is kept.
    const Case cases[] = {
        {0, LinkState::requestStream, LinkState::streaming},   {0, LinkState::awaitingData, LinkState::streaming},
        {0, LinkState::stopStream, LinkState::stopStream},     {0, LinkState::startStream, LinkState::startStream},
        {1, LinkState::awaitingData, LinkState::awaitingData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "polling " << int(c.keepPolling) << " state " << c.before);
        state->hardware.keepPolling = c.keepPolling;
        controller().state = c.before;
        spectrum(bandCode2p4GHz, 0, {}); // no values: the state moves all the same
        EXPECT_EQ(controller().state, c.after);
    }
}

TEST_F(MeasurementPacketTest, EachBandIsStoredWithItsLengthCalibrationAndKind)
{
    openLiveHistory();
    // Stored bytes tell which calibration the band argument chose: a level
    // of -190 dBm is 10 with the 2.4 GHz one, 20 with the 5 GHz one (also
    // used for 6 GHz), 40 with the sub-GHz one.
    state->hardware.calibration2p4GHz = {1.0f, -200.0f};
    // The stored byte is (level - offset) / scale, so -190 dBm over -200 gives 10 / 0.5 = 20 here.
    state->hardware.calibration5GHz = {0.5f, -200.0f};
    state->hardware.subGhzCalibration = {0.25f, -200.0f};
    struct Case {
        int band;
        uint8_t region;
        size_t sent;
        // Longer sweeps are cut to the band's limit, 300 values to 256 and 600 to 512, while a
        // shorter one of 100 is stored at its own length. An unknown band code stores nothing and
        // leaves the kind alone.
        size_t stored; // 0: nothing stored
        uint8_t byte;
        int kind; // 99: unchanged
    };
    const Case cases[] = {
        {bandCode2p4GHz, 0, 300, 256, 10, 2},
        {bandCode5GHz, 0, 600, 512, 20, 3},
        {bandCodeSubGhz, 3, 300, 256, 40, 7},
        {bandCodeSubGhz, 9, 100, 100, 40, 99}, // a region without a log format
        {bandCode6GHz, 0, 768, 768, 20, 12},
        {5, 0, 10, 0, 0, 99},
        {0, 0, 10, 0, 0, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "band " << c.band << " region " << int(c.region));
        state->spectrumSettings.subGhzRegion = static_cast<SubGhzRegion>(c.region);
        controller().lastDataBlockKind = 99;
        // Events pile up in the one database across the cases, so each case compares against the
        // count taken just before its packet.
        const size_t before = storedEvents(HistoryEventType::SpectrumSweep).size();
        spectrum(static_cast<uint8_t>(c.band), 0, std::vector<uint8_t>(c.sent, 190));
        const std::vector<HistoryEvent> sweeps = storedEvents(HistoryEventType::SpectrumSweep);
        ASSERT_EQ(sweeps.size(), before + (c.stored ? 1 : 0));
        if (c.stored) {
            EXPECT_EQ(sweeps.back().data, std::vector<uint8_t>(c.stored, c.byte));
        }
        EXPECT_EQ(controller().lastDataBlockKind, c.kind);
    }
    EXPECT_EQ(state->bands[slotIndex(BandSlot::Ghz2p4)].sweeps.size(), 0u); // the loader's job
}

TEST_F(MeasurementPacketTest, MultiPacketSweepsGatherPerBand)
{
    openLiveHistory();
    state->hardware.calibration2p4GHz = {1.0f, -200.0f};
    state->hardware.calibration5GHz = {1.0f, -200.0f};
    family->spectrumPackets = 2;
    // The 5 GHz packet arrives between the two 2.4 GHz halves and must not disturb them.
    // Interleaving gives levels -190, -180, -170, -160, which the offset of -200 turns into bytes
    // 10, 20, 30, 40.
    spectrum(bandCode2p4GHz, 0, {190, 170});
    spectrum(bandCode5GHz, 0, {150});
    spectrum(bandCode2p4GHz, 1, {180, 160});
    std::vector<HistoryEvent> sweeps = storedEvents(HistoryEventType::SpectrumSweep);
    ASSERT_EQ(sweeps.size(), 1u);
    EXPECT_EQ(sweeps[0].data, (std::vector<uint8_t>{10, 20, 30, 40}));
    spectrum(bandCode5GHz, 1, {140});
    sweeps = storedEvents(HistoryEventType::SpectrumSweep);
    ASSERT_EQ(sweeps.size(), 2u);
    EXPECT_EQ(sweeps[1].data, (std::vector<uint8_t>{50, 60}));
}

// The lines of the data log written so far.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        // For a last line without a newline, end is npos and the length is huge; substr cuts it at
        // the end of the text, so that line is still returned. A final newline adds no empty
        // entry.
        out.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return out;
}

// Whether text has the shape, where each 'd' stands for a digit.
bool fitsShape(const std::string& text, const std::string& shape)
{
    // Equal lengths are required first, so the loop can index both strings with the same i.
    if (text.size() != shape.size())
        return false;
    // The cast matters because isdigit is undefined for negative char values.
    for (size_t i = 0; i < text.size(); ++i)
        if (shape[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(text[i])) : text[i] != shape[i])
            return false;
    return true;
}

// A row's time-stamp cell: the local time of the first row, or the seconds
// since the start with three decimals.
struct Row {
    std::string stamp;
    std::string values;

    // The stamp keeps its trailing comma, which both shape checks expect. A line without a comma
    // becomes all stamp, with empty values.
    explicit Row(const std::string& line)
    {
        const size_t comma = line.find(',');
        stamp = line.substr(0, comma == std::string::npos ? line.size() : comma + 1);
        values = comma == std::string::npos ? std::string() : line.substr(comma + 1);
    }
    bool absolute() const { return fitsShape(stamp, "dddd-dd-dd dd:dd:dd.000,"); }
    // The shape is built from the position of the point, so the seconds may have any number of
    // digits but at least one: "12.345," is matched against "dd.ddd,".
    bool relative() const
    {
        const size_t point = stamp.find('.');
        return point != std::string::npos && point > 0 && fitsShape(stamp, std::string(point, 'd') + ".ddd,");
    }
};

TEST_F(MeasurementPacketTest, SpectrumLogStartsWithItsHeaderAndAnAbsoluteStampThenCountsSeconds)
{
    state->commonSettings.displayMode = DisplayMode::spectrum;
    state->spectrumSettings.band = SpectrumBand::Ghz2p4;
    // Three points limit the row to three columns, so the fourth value sent below does not reach
    // the log.
    state->hardware.bandPoints[slotIndex(BandSlot::Ghz2p4)] = 3;
    state->dataLogState = DataLogState::startRequested;

    spectrum(bandCode2p4GHz, 0, {80, 85, 90, 95});
    EXPECT_EQ(state->dataLogState, DataLogState::logging);
    EXPECT_NE(controller().dataLogTime, 0);
    EXPECT_EQ(controller().lastDataBlockKind, 2);
    // The first packet opens the file and writes four lines: title, info line, frequencies and the
    // first row.
    std::vector<std::string> log = lines(logText());
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0], "Spectrum");
    EXPECT_EQ(log[1], "Spectrum Mode :: Frequency: MHz :: Amplitude: dBm");
    EXPECT_EQ(log[2].rfind("Freq (MHz):,2400.0,2400.4,", 0), 0u);
    EXPECT_TRUE(Row(log[3]).absolute()) << log[3];
    EXPECT_EQ(Row(log[3]).values, "-80.0000,-85.0000,-90.0000");

    environment->time += 250;
    spectrum(bandCode2p4GHz, 0, {81, 82, 83});
    log = lines(logText());
    ASSERT_EQ(log.size(), 5u);
    EXPECT_TRUE(Row(log[4]).relative()) << log[4];
    EXPECT_EQ(Row(log[4]).values, "-81.0000,-82.0000,-83.0000");

    // Settings sent again: the info line alone before the next row.
    controller().dataLogHeaderPending = true;
    spectrum(bandCode2p4GHz, 0, {84, 84, 84});
    log = lines(logText());
    // Two lines are added to the five, the info line and the row; the pending flag is cleared so
    // that the info line is not repeated.
    ASSERT_EQ(log.size(), 7u);
    EXPECT_EQ(log[5], "Spectrum Mode :: Frequency: MHz :: Amplitude: dBm");
    EXPECT_FALSE(controller().dataLogHeaderPending);

    // Another band: a new header block without the info line.
    state->spectrumSettings.band = SpectrumBand::Ghz5;
    spectrum(bandCode5GHz, 0, {70, 71});
    log = lines(logText());
    // Title, frequencies and row bring seven lines to ten. The row's stamp stays relative, so a
    // change of band does not restart the time count.
    ASSERT_EQ(log.size(), 10u);
    EXPECT_EQ(log[7], "Spectrum");
    EXPECT_EQ(log[8].rfind("Freq (MHz):, 5145.0,5146.409002, 5147.818004", 0), 0u);
    EXPECT_TRUE(Row(log[9]).relative()) << log[9];
    EXPECT_EQ(Row(log[9]).values, "-70.0000,-71.0000");
    EXPECT_EQ(controller().lastDataBlockKind, 3);

    // Stop: the file is closed at the next packet, which writes nothing.
    state->dataLogState = DataLogState::stopRequested;
    spectrum(bandCode5GHz, 0, {70, 71});
    EXPECT_EQ(state->dataLogState, DataLogState::idle);
    EXPECT_EQ(controller().dataLogTime, 0);
    EXPECT_FALSE(DataLogFile::getInstance()->isOpen());
    EXPECT_EQ(lines(logText()).size(), 10u);
}

TEST_F(MeasurementPacketTest, PowerLogWritesATraceARowOrARollingSampleARow)
{
    state->commonSettings.displayMode = DisplayMode::power;
    state->dataLogState = DataLogState::startRequested;
    power(0, {1, 2, 3});
    std::vector<std::string> log = lines(logText());
    // The power log has no info line: title, time header and one row holding the whole trace.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], "Power");
    EXPECT_EQ(log[1].rfind("time:,", 0), 0u) << log[1];
    EXPECT_TRUE(Row(log[2]).absolute()) << log[2];
    EXPECT_EQ(Row(log[2]).values, "1.0000,2.0000,3.0000");

    // Rolling at k = 3: samples 0, 4 and 8 of twelve, one row each, the
    // rows 3.75 s apart (3 s per division over 8 points per 10 divisions).
    state->powerSettings.timeScaleIndex = 0;
    power(0, ramp(12));
    log = lines(logText());
    // The change to the rolling view adds three rows and no new header to the same file.
    ASSERT_EQ(log.size(), 6u);
    const char* values[] = {"0.0000", "4.0000", "8.0000"};
    for (size_t k = 0; k < 3; ++k) {
        const Row row(log[3 + k]);
        ASSERT_TRUE(row.relative()) << log[3 + k];
        EXPECT_EQ(row.values, values[k]);
        // All three rows come from one packet with the clock standing still, so their times must
        // be worked out from the sample spacing: 10 divisions of 3 s over 8 points is 3.75 s. stod
        // stops at the stamp's trailing comma.
        EXPECT_NEAR(std::stod(row.stamp), 3.75 * static_cast<double>(k), 0.05) << log[3 + k];
    }
}

} // namespace
