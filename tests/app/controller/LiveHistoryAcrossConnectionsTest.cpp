// What becomes of the live history when the link starts over: after a
// capture's replay it goes on, after a new connection it starts again, and
// what an instrument recorded in it is first kept as a capture.
#include "ControllerHarness.h"
#include "DemoFixtures.h"
#include "MeasurementTestSupport.h"

#include "../../support/EnglishTexts.h"
#include "../../support/TempFolder.h"
#include "../history/HistoryTestSupport.h"

#include "history/CrashedHistory.h"
#include "records/Time.h"
#include "replay/HistoryReplayLoader.h"
#include "state/StateLocks.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::vector<int64_t> historyEventIds(HistoryDatabase& history)
{
    std::vector<int64_t> ids;
    for (const HistoryEvent& e : history.readAllEvents(false))
        ids.push_back(e.id);
    return ids;
}

size_t recordedSweeps(const std::vector<HistoryEvent>& events)
{
    return static_cast<size_t>(std::count_if(
        events.begin(), events.end(), [](const HistoryEvent& e) { return e.type == HistoryEventType::SpectrumSweep; }));
}

std::vector<std::filesystem::path> filesInFolder(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files.push_back(entry.path());
    return files;
}

// What Live offers of the live history, set up as the Live button and the
// scene's following of the data leave the timeline: the times of the sweeps
// the views load, the times of the sweeps a save of the selection writes,
// and where the time bar begins.
struct LiveOffer {
    std::vector<int64_t> shownSweeps;
    std::vector<int64_t> savedSweeps;
    int64_t timeBarStart = 0;
    int64_t firstSaved = 0;
};

LiveOffer offerAfterLive(AppState& state, const std::filesystem::path& folder)
{
    const int64_t now = state.liveHistory->latestTimestamp() + 1;
    state.returnToLive(now);
    state.playPosition = now;
    HistoryReplayLoader loader(state, state.liveHistory.get(), nullptr, nullptr);
    loader.update();
    LiveOffer offer;
    {
        StateLocks locks(state, StateLocks::all);
        const SweepHistory& sweeps = state.selectedBandData().sweeps;
        for (size_t i = 0; i < sweeps.size(); ++i)
            offer.shownSweeps.push_back(sweeps.timeMs(i));
    }
    const std::filesystem::path saved = folder / "saved.capture";
    EXPECT_TRUE(state.liveHistory->exportRange(saved.string(), state.selectionStart, state.selectionEnd));
    HistoryDatabase capture;
    EXPECT_TRUE(capture.open(saved.string())) << capture.lastOpenError();
    const std::vector<HistoryEvent> events = capture.readAllEvents(false);
    for (const HistoryEvent& e : events)
        if (e.type == HistoryEventType::SpectrumSweep)
            offer.savedSweeps.push_back(e.timestamp);
    offer.timeBarStart = state.windowStart;
    offer.firstSaved = events.empty() ? -1 : events.front().timestamp;
    return offer;
}

void expectTheWholeHistoryOffered(const LiveOffer& offer, size_t sweepsRecorded)
{
    EXPECT_EQ(offer.savedSweeps.size(), sweepsRecorded) << "a save writes every sweep";
    EXPECT_EQ(offer.shownSweeps, offer.savedSweeps) << "the views show what a save writes";
    EXPECT_LE(offer.timeBarStart, offer.firstSaved) << "the time bar reaches back over the whole history";
}

// A family-6 instrument streaming 2.4 GHz sweeps into the live history.
struct RecordingInstrument : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(rig.state.liveHistory->create((folder.path / "history.db").string()));
        rig.state.commonSettings.displayMode = DisplayMode::spectrum;
        rig.state.spectrumSettings.band = SpectrumBand::Ghz2p4;
        rig.answer(discoverCode, sondu2DiscoverReply().bytes);
        rig.answer(settingsCode, settingsAck);
        rig.answer(streamControlCode, streamControlAck);
        ASSERT_TRUE(rig.attach());
        ASSERT_TRUE(rig.stepUntil(LinkState::awaitingData)) << describe(rig.trace);
    }

    void measure(size_t sweeps)
    {
        for (size_t k = 0; k < sweeps; ++k)
            rig.send(sondu2SweepPacket(k).bytes);
        rig.settle();
    }

    std::vector<HistoryEvent> recorded() { return rig.state.liveHistory->readAllEvents(false); }

    kite::test::EnglishTexts texts;
    TemporaryFolder folder;
    ControllerRig rig{11};
};

TEST_F(RecordingInstrument, LiveAfterAReplayGoesOnWithTheEarlierEventsAndTheirIds)
{
    measure(5);
    const std::vector<int64_t> before = historyEventIds(*rig.state.liveHistory);
    ASSERT_EQ(recordedSweeps(recorded()), 5u);

    rig.state.captureReplayMode = true;
    for (int i = 0; i < 3; ++i)
        rig.step();
    rig.state.captureReplayMode = false;
    const int64_t windowStart = rig.state.windowStart = 12345;
    rig.trace.clear();
    ASSERT_TRUE(rig.stepUntil(LinkState::awaitingData)) << describe(rig.trace);
    measure(5);

    const std::vector<int64_t> after = historyEventIds(*rig.state.liveHistory);
    ASSERT_GT(after.size(), before.size());
    EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin())) << "every earlier event is kept";
    EXPECT_GT(after[before.size()], before.back()) << "ids go on";
    EXPECT_EQ(recordedSweeps(recorded()), 10u);
    EXPECT_EQ(rig.state.windowStart, windowStart) << "the timeline still reaches back over the earlier events";
    EXPECT_TRUE(filesInFolder(rig.documents.path).empty()) << "nothing to keep when nothing is lost";

    expectTheWholeHistoryOffered(offerAfterLive(rig.state, folder.path), 10u);
}

// Live again after a replay, the replay loader is asked to reload the
// resumed history after the traces were reset for the new stream: the
// menu's own reload runs on another thread and may land before that reset,
// which would then empty what it brought back.
TEST_F(RecordingInstrument, LiveAfterAReplayReloadsTheHistoryAfterTheTraceReset)
{
    measure(5);
    int reloads = 0;
    bool lastAfterReset = false;
    // Heard on the controller's thread, which clears the flag as it resets.
    rig.environment->onHistoryReload = [&] {
        ++reloads;
        lastAfterReset = !rig.controller->controllerState().clearTracesOnStart;
    };
    rig.state.captureReplayMode = true;
    for (int i = 0; i < 3; ++i)
        rig.step();
    rig.state.captureReplayMode = false;
    ASSERT_TRUE(rig.stepUntil(LinkState::awaitingData)) << describe(rig.trace);
    rig.settle();
    rig.environment->onHistoryReload = nullptr;
    EXPECT_FALSE(rig.controller->controllerState().clearTracesOnStart) << "the traces were reset";
    EXPECT_GE(reloads, 1) << "the resumed history is reloaded";
    EXPECT_TRUE(lastAfterReset) << "the last reload came before the reset";
    EXPECT_EQ(recordedSweeps(recorded()), 5u) << "resumed, with the earlier sweeps";
}

// A restart asked for after a replay (the connection popover's) is a new
// connection, even though the replay left the history to be resumed: the
// instrument's recording is kept as a capture and the live history starts
// again, as at any new connection.
TEST_F(RecordingInstrument, ARestartAskedForAfterAReplayIsANewConnection)
{
    measure(5);
    rig.state.captureReplayMode = true;
    for (int i = 0; i < 3; ++i)
        rig.step();
    rig.state.captureReplayMode = false;
    rig.controller->setConnectionState(LinkState::discover);
    ASSERT_TRUE(rig.stepUntil(LinkState::awaitingData)) << describe(rig.trace);
    EXPECT_EQ(recordedSweeps(recorded()), 0u) << "the live history starts again";
    EXPECT_EQ(filesInFolder(rig.documents.path).size(), 1u) << "the recording is kept as a capture";
}

TEST_F(RecordingInstrument, ANewConnectionFirstKeepsTheInstrumentsRecordingAsACapture)
{
    measure(4);
    const std::vector<HistoryEvent> before = recorded();
    const int64_t lastEvent = before.back().timestamp;

    rig.controller->setConnectionState(LinkState::discover);
    rig.trace.clear();
    ASSERT_TRUE(rig.stepUntil(LinkState::awaitingData)) << describe(rig.trace);
    EXPECT_EQ(recordedSweeps(recorded()), 0u) << "the live history starts again";
    EXPECT_LT(recorded().size(), before.size());

    const std::vector<std::filesystem::path> kept = filesInFolder(rig.documents.path);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].filename().string(), crashedHistoryCaptureName(lastEvent));
    HistoryDatabase capture;
    ASSERT_TRUE(capture.open(kept[0].string())) << capture.lastOpenError();
    EXPECT_EQ(recordedSweeps(capture.readAllEvents(false)), 4u);
    capture.close();
    {
        std::lock_guard<std::mutex> lock(rig.screenLinesMutex);
        ASSERT_EQ(rig.screenLines.size(), 1u);
        EXPECT_NE(rig.screenLines[0].find(kept[0].string()), std::string::npos) << rig.screenLines[0];
    }

    // Kept once: a reset after it, with nothing measured since, keeps nothing.
    rig.controller->setConnectionState(LinkState::discover);
    ASSERT_TRUE(rig.stepUntil(LinkState::awaitingData)) << describe(rig.trace);
    EXPECT_EQ(filesInFolder(rig.documents.path).size(), 1u);
}

// What a capture reader sums up of every event: the same sums for the
// same events, whatever their ids.
const std::string eventSums = "SELECT COUNT(*), SUM(timestamp), SUM(event_type), SUM(length(data)) FROM EVENTS";

// The file's identity on its file system, kept by a rename and new for a
// copy; 0 when it cannot be read.
ino_t inodeOf(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

// A long recording costs a new connection no more than a short one: the
// live file is kept by a move, where a copy of it takes a time that grows
// with it. The capture is the live file itself, the same inode: a rename,
// whose cost no size changes, whatever the machine's load.
TEST_F(RecordingInstrument, ANewConnectionIsNotHeldForTheLengthOfTheRecording)
{
    measure(4);
    HistoryDatabase& live = *rig.state.liveHistory;
    std::vector<std::string> recordedSums;
    {
        HistorySql sql(live.path());
        const int64_t settingsRow = std::stoll(sql.value("SELECT MAX(id) FROM APP_STATE"));
        ASSERT_TRUE(sql.insertSweeps(3'000, live.latestTimestamp() + 1, 89, settingsRow, 224));
        // Folded into the file, as the live history's checkpoints keep it.
        ASSERT_TRUE(sql.run("PRAGMA wal_checkpoint(TRUNCATE);"));
        recordedSums = sql.rows(eventSums).at(0);
    }
    const ino_t recording = inodeOf(live.path());
    ASSERT_NE(recording, 0u);

    ASSERT_TRUE(rig.controller->resetLiveHistory());

    const std::vector<std::filesystem::path> captures = filesInFolder(rig.documents.path);
    ASSERT_EQ(captures.size(), 1u);
    EXPECT_EQ(inodeOf(captures[0].string()), recording) << "the recording was moved, not copied";
    EXPECT_EQ(HistorySql(captures[0].string()).rows(eventSums).at(0), recordedSums) << "every event is kept";
    HistoryDatabase capture;
    ASSERT_TRUE(capture.open(captures[0].string())) << capture.lastOpenError();
    EXPECT_EQ(recordedSweeps(capture.readAllEvents(false)), 3'004u);
    capture.close();
    EXPECT_EQ(recordedSweeps(recorded()), 0u) << "the new session's history starts empty";
    EXPECT_FALSE(rig.controller->controllerState().instrumentRecorded);
}

// A live file another program has open cannot be moved (its log would stay
// under the live name): the recording is copied instead, as before, and the
// live history still starts again.
TEST_F(RecordingInstrument, ARecordingHeldOpenElsewhereIsCopiedInstead)
{
    measure(4);
    HistorySql otherProgram(rig.state.liveHistory->path());
    ASSERT_EQ(otherProgram.value("SELECT COUNT(*) FROM EVENTS WHERE event_type = 2"), "4");

    ASSERT_TRUE(rig.controller->resetLiveHistory());
    EXPECT_EQ(recordedSweeps(recorded()), 0u);
    const std::vector<std::filesystem::path> kept = filesInFolder(rig.documents.path);
    ASSERT_EQ(kept.size(), 1u);
    HistoryDatabase capture;
    ASSERT_TRUE(capture.open(kept[0].string())) << capture.lastOpenError();
    EXPECT_EQ(recordedSweeps(capture.readAllEvents(false)), 4u);
}

// A recording that cannot be kept (here its folder is gone) is never thrown
// away: the live history and its timeline go on after it, the screen says
// why, and the next connection keeps the whole of it.
TEST_F(RecordingInstrument, ARecordingThatCannotBeKeptStaysInTheLiveHistory)
{
    measure(4);
    const int64_t windowStart = rig.state.windowStart;
    std::filesystem::remove_all(rig.documents.path);

    rig.controller->setConnectionState(LinkState::discover);
    rig.trace.clear();
    ASSERT_TRUE(rig.stepUntil(LinkState::awaitingData)) << describe(rig.trace);
    EXPECT_EQ(recordedSweeps(recorded()), 4u) << "the live history is not started again";
    EXPECT_EQ(rig.state.windowStart, windowStart) << "nor its timeline";
    {
        std::lock_guard<std::mutex> lock(rig.screenLinesMutex);
        ASSERT_EQ(rig.screenLines.size(), 1u);
        EXPECT_NE(rig.screenLines[0].find("could not be kept"), std::string::npos) << rig.screenLines[0];
        EXPECT_NE(rig.screenLines[0].find(std::strerror(ENOENT)), std::string::npos) << rig.screenLines[0];
        EXPECT_NE(rig.screenLines[0].find("goes on recording"), std::string::npos) << rig.screenLines[0];
    }
    measure(3);
    EXPECT_EQ(recordedSweeps(recorded()), 7u);

    std::filesystem::create_directories(rig.documents.path);
    rig.controller->setConnectionState(LinkState::discover);
    ASSERT_TRUE(rig.stepUntil(LinkState::awaitingData)) << describe(rig.trace);
    EXPECT_EQ(recordedSweeps(recorded()), 0u);
    const std::vector<std::filesystem::path> kept = filesInFolder(rig.documents.path);
    ASSERT_EQ(kept.size(), 1u);
    HistoryDatabase capture;
    ASSERT_TRUE(capture.open(kept[0].string())) << capture.lastOpenError();
    EXPECT_EQ(recordedSweeps(capture.readAllEvents(false)), 7u) << "every sweep of both connections is kept";
}

// Only a stream of the kind the live history holds resumes it after a
// replay: an instrument's stream after the demo's recording starts afresh
// (the demo's data never joins an instrument's measurements).
TEST_F(RecordingInstrument, AStreamOfAnotherKindDoesNotResumeTheLiveHistory)
{
    measure(3);
    const auto replayAndBack = [this] {
        rig.state.captureReplayMode = true;
        for (int i = 0; i < 3; ++i)
            rig.step();
        rig.state.captureReplayMode = false;
        rig.trace.clear();
        ASSERT_TRUE(rig.stepUntil(LinkState::awaitingData)) << describe(rig.trace);
    };
    replayAndBack();
    ASSERT_EQ(recordedSweeps(recorded()), 3u) << "the instrument's own stream resumes";

    // The live history now taken for the demo's recording.
    rig.controller->controllerState().instrumentRecorded = false;
    replayAndBack();
    EXPECT_EQ(recordedSweeps(recorded()), 0u) << "an instrument's stream does not resume the demo's history";
    EXPECT_TRUE(filesInFolder(rig.documents.path).empty());
}

TEST(DemoLiveHistory, LiveAfterAReplayGoesOnWithTheDemosEarlierEvents)
{
    kite::test::TempFolder folder;
    DemoRig rig(6);
    rig.clock->nowMs = currentTimeMillis();
    rig.app.demoSettings.demoScenario = 1;
    rig.app.commonSettings.displayMode = DisplayMode::spectrum;
    ASSERT_TRUE(rig.app.liveHistory->create(folder / "history.db"));
    const auto run = [&rig](int64_t milliseconds) {
        for (const int64_t end = rig.clock->nowMs + milliseconds; rig.clock->nowMs < end; rig.clock->nowMs += 50)
            rig.delegate->runTick();
    };
    run(3000);
    const std::vector<int64_t> before = historyEventIds(*rig.app.liveHistory);
    ASSERT_GE(recordedSweeps(rig.app.liveHistory->readAllEvents(false)), 3u);

    rig.app.captureReplayMode = true;
    run(1000);
    rig.app.captureReplayMode = false;
    run(3000);
    const std::vector<int64_t> after = historyEventIds(*rig.app.liveHistory);
    ASSERT_GT(after.size(), before.size());
    EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()));
    EXPECT_GT(after[before.size()], before.back());
    expectTheWholeHistoryOffered(offerAfterLive(rig.app, folder.path()),
                                 recordedSweeps(rig.app.liveHistory->readAllEvents(false)));

    // A restart asked for is a new connection: the demo's recording goes,
    // and is not kept (it would have landed in the documents folder).
    const size_t sweepsBefore = recordedSweeps(rig.app.liveHistory->readAllEvents(false));
    rig.delegate->setConnectionState(LinkState::discover);
    run(1000);
    EXPECT_LT(recordedSweeps(rig.app.liveHistory->readAllEvents(false)), sweepsBefore);
    EXPECT_FALSE(rig.controller().instrumentRecorded);
}

} // namespace
