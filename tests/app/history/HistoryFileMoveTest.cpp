// The live history's file kept under another name by a move, and a new file
// started in its place.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "HistoryTestSupport.h"
#include "history/HistoryDatabase.h"
#include "history/HistoryFileRemoval.h"
#include "radio/AccessPoint.h"
#include "records/Time.h"
#include "replay/HistoryReplayLoader.h"
#include "state/AppState.h"
#include "state/ChannelUtilisation.h"

namespace {

// Everything a capture reader reads of the events, row by row.
const std::string everyEventColumns =
    "SELECT id, timestamp, event_type, appstate_index, hex(data) FROM EVENTS ORDER BY id";

std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

size_t sweepsIn(HistoryDatabase& history)
{
    size_t sweeps = 0;
    for (const HistoryEvent& event : history.readAllEvents(false))
        sweeps += event.type == HistoryEventType::SpectrumSweep;
    return sweeps;
}

// What a replay of the whole file shows: the 2.4 GHz sweeps with their
// times and levels, and the networks with their levels.
struct ReplayedView {
    std::vector<std::pair<int64_t, std::vector<float>>> sweeps;
    std::vector<std::pair<std::string, float>> networks;
    bool operator==(const ReplayedView&) const = default;
};

ReplayedView replayWhole(const std::string& file)
{
    ReplayedView view;
    HistoryDatabase capture;
    EXPECT_TRUE(capture.open(file)) << capture.lastOpenError();
    auto state = std::make_unique<AppState>();
    ChannelUtilisation analysis(*state);
    HistoryReplayLoader loader(*state, nullptr, &capture, &analysis);
    state->captureReplayMode = true;
    state->windowStart = capture.earliestTimestamp();
    state->playPosition = capture.latestTimestamp();
    state->displaySpanMs = state->playPosition - state->windowStart + 1;
    loader.requestFullReload();
    loader.update();
    const SweepHistory& sweeps = state->bands[slotIndex(BandSlot::Ghz2p4)].sweeps;
    for (size_t i = 0; i < sweeps.size(); ++i)
        view.sweeps.emplace_back(sweeps.timeMs(i),
                                 std::vector<float>(sweeps.levels(i), sweeps.levels(i) + sweeps.pointsPerSweep()));
    for (const AccessPoint* ap : state->accessPoints)
        view.networks.emplace_back(std::string(ap->bssid.begin(), ap->bssid.end()), ap->levelDbm);
    state->captureReplayMode = false;
    return view;
}

struct MovedLiveHistory : ::testing::Test {
    void SetUp() override
    {
        records.common.displayMode = DisplayMode::spectrum;
        ASSERT_TRUE(history.create(live));
        std::vector<float> sweep(64, -70.0f);
        for (int i = 0; i < 40; ++i)
            history.insertSpectrumEvent(sweep.data(), 64, 0);
        AccessPoint network;
        network.bssid = {0x02, 0, 0, 0, 0, 7};
        network.channel = 6;
        network.widthMhz = 20;
        network.levelDbm = -48.0f;
        history.insertAccessPointEvent({&network});
        // Sweeps beside the handle's own, left in the log unfolded: the
        // move must carry what only the log holds.
        ASSERT_TRUE(HistorySql(live).insertSweeps(500, currentTimeMillis() + 1000, 89, 1, 224));
        before = HistorySql(live).rows(everyEventColumns);
        ASSERT_EQ(sweepsIn(history), 540u);
    }

    HistoryScratchFolder folder;
    HistoryTestRecords records;
    HistoryDatabase history{records.sources()};
    const std::string live = folder.file("history.db");
    const std::string capture = folder.file("kept.db");
    std::vector<std::vector<std::string>> before;
};

TEST_F(MovedLiveHistory, TheFileMovesWithEveryEventAndANewOneStartsAtItsPath)
{
    ASSERT_EQ(history.moveAndStartAgain(capture), HistoryFileMove::moved);

    EXPECT_EQ(HistorySql(capture).rows(everyEventColumns), before) << "every event, with its ids and data";
    EXPECT_FALSE(historyCompanionsExist(capture)) << "the capture stands alone";
    EXPECT_EQ(HistorySql(capture).value("PRAGMA journal_mode"), "delete") << "as an exported capture";
    struct stat mode {};
    ASSERT_EQ(::stat(capture.c_str(), &mode), 0);
    EXPECT_EQ(mode.st_mode & 0777, 0600u);
    HistoryDatabase replay;
    ASSERT_TRUE(replay.open(capture)) << replay.lastOpenError();
    EXPECT_EQ(sweepsIn(replay), 540u);
    replay.close();

    // The handle goes on at its own path, on a new file with its settings
    // rows and nothing recorded; writes land there and not in the capture.
    ASSERT_TRUE(history.isOpen());
    EXPECT_EQ(history.path(), live);
    EXPECT_EQ(sweepsIn(history), 0u);
    EXPECT_EQ(history.readAppState(1).id, 1);
    std::vector<float> sweep(64, -60.0f);
    history.insertSpectrumEvent(sweep.data(), 64, 0);
    EXPECT_EQ(sweepsIn(history), 1u);
    EXPECT_EQ(HistorySql(capture).rows(everyEventColumns), before);
    EXPECT_EQ(HistorySql(live).value("PRAGMA journal_mode"), "wal") << "the new file's writes only append to its log";
}

// A reader of captures sees the moved file as it sees the same recording
// exported: ids and rows the export renumbers or leaves out change nothing
// a replay shows.
TEST_F(MovedLiveHistory, TheMovedFileReplaysAsItsExportDoes)
{
    const std::string exported = folder.file("exported.db");
    ASSERT_TRUE(history.exportRange(exported, -1, -1));
    ASSERT_EQ(history.moveAndStartAgain(capture), HistoryFileMove::moved);
    const ReplayedView fromExport = replayWhole(exported);
    EXPECT_FALSE(fromExport.sweeps.empty());
    EXPECT_EQ(fromExport.networks.size(), 1u);
    EXPECT_TRUE(replayWhole(capture) == fromExport);
}

// A move refused leaves the file open as it was: every event stays, writes
// go on after them, and what is at the destination is not touched.
TEST_F(MovedLiveHistory, ARefusedMoveLeavesTheFileOpenWithEveryEvent)
{
    struct Case {
        const char* name;
        std::string destination;
        int error;
        std::function<void()> arrange;
    };
    const std::string taken = folder.file("taken.db");
    const std::string dangling = folder.file("dangling.db");
    const std::string shared = folder.file("shared.db");
    std::unique_ptr<HistorySql> otherProgram;
    const Case cases[] = {
        {"a folder that is gone", folder.file("gone/kept.db"), ENOENT, [] {}},
        {"a name taken", taken, EEXIST, [&] { std::ofstream(taken) << "a person's file"; }},
        {"a dangling link at the name", dangling, EEXIST,
         [&] { std::filesystem::create_symlink(folder.file("nowhere"), dangling); }},
        // Another connection on the file keeps its log beside it, under the
        // name the new file would take.
        {"another connection on the file", shared, EBUSY,
         [&] {
             otherProgram = std::make_unique<HistorySql>(live);
             otherProgram->value("SELECT COUNT(*) FROM EVENTS");
         }},
    };
    size_t sweeps = 540;
    std::vector<float> sweep(64, -60.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        const std::string atDestination =
            std::filesystem::is_regular_file(c.destination) ? fileText(c.destination) : std::string();
        errno = 0;
        EXPECT_EQ(history.moveAndStartAgain(c.destination), HistoryFileMove::refused);
        EXPECT_EQ(errno, c.error) << std::strerror(errno);
        otherProgram.reset();

        ASSERT_TRUE(history.isOpen());
        EXPECT_EQ(history.path(), live);
        EXPECT_EQ(sweepsIn(history), sweeps);
        history.insertSpectrumEvent(sweep.data(), 64, 0);
        EXPECT_EQ(sweepsIn(history), ++sweeps) << "writes go on after the events";
        EXPECT_EQ(HistorySql(live).value("PRAGMA journal_mode"), "wal");
        if (c.error == EEXIST)
            EXPECT_EQ(fileText(c.destination), atDestination);
        else
            EXPECT_FALSE(std::filesystem::exists(c.destination));
    }
    EXPECT_EQ(history.moveAndStartAgain(capture), HistoryFileMove::moved);
    EXPECT_EQ(HistorySql(capture).value("SELECT COUNT(*) FROM EVENTS WHERE event_type = 2"), std::to_string(sweeps));
}

} // namespace
