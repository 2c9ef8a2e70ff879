#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "HistoryTestSupport.h"
#include "history/HistoryDatabase.h"

// Files whose event times do not rise with their ids (a clock set back while
// recording): every window read, deletion and export gives what a scan of
// every event gives, whether the handle wrote the file itself or opened it
// from disk, and windows are still found by bisection where the order holds.

namespace {

// The stamp the next event is written with; the tests set it before each
// write, so the handle records exactly the times a stepped clock would.
int64_t nextStamp = 0;
int64_t stampedClock() { return nextStamp; }

HistorySources stampedSources(const HistoryTestRecords& records)
{
    HistorySources sources = records.sources();
    sources.clock = &stampedClock;
    return sources;
}

using Window = std::pair<int64_t, int64_t>;

std::string between(const Window& window)
{
    return " WHERE timestamp BETWEEN " + std::to_string(window.first) + " AND " + std::to_string(window.second);
}

class HistoryTimeOrderTest : public ::testing::Test {
protected:
    // A live file holding only its reset event, stamped 0.
    void createLive()
    {
        nextStamp = 0;
        ASSERT_TRUE(history.create(path));
    }

    // Events stamped from `first` on, `count` of them, `stepMs` apart.
    void writeRun(int64_t first, int count, int64_t stepMs = 100)
    {
        for (int i = 0; i < count; ++i) {
            nextStamp = first + i * stepMs;
            history.insertClearEvent();
        }
    }

    // Closes the live file and opens it again as a capture from disk.
    void reopen()
    {
        history.close();
        ASSERT_TRUE(history.open(path, HistoryFileAccess::update));
    }

    std::vector<int64_t> scannedIds(const Window& window) { return scannedIdsOf(path, window); }

    static std::vector<int64_t> scannedIdsOf(const std::string& file, const Window& window)
    {
        std::vector<int64_t> ids;
        for (const auto& row : HistorySql(file).rows("SELECT id FROM EVENTS" + between(window) + " ORDER BY id")) {
            ids.push_back(std::stoll(row[0]));
        }
        return ids;
    }

    std::vector<int64_t> readIds(const Window& window)
    {
        std::vector<int64_t> ids;
        for (const HistoryEvent& event : history.readEventsBetween(window.first, window.second, false)) {
            ids.push_back(event.id);
        }
        return ids;
    }

    // The capture of a window holds the events a scan finds, in their order.
    void expectExportMatchesScan(const Window& window)
    {
        const std::string capture = folder.file("capture-" + std::to_string(++exports) + ".db");
        ASSERT_TRUE(history.exportRange(capture, window.first, window.second));
        const std::string columns = "SELECT timestamp, event_type FROM EVENTS";
        EXPECT_EQ(HistorySql(capture).rows(columns + " ORDER BY id"),
                  HistorySql(path).rows(columns + between(window) + " ORDER BY id"))
            << window.first << ".." << window.second;
    }

    // The first and last stamps are the aggregates' over every event.
    void expectBoundsMatchScan()
    {
        HistorySql sql(path);
        EXPECT_EQ(std::to_string(history.earliestTimestamp()), sql.value("SELECT MIN(timestamp) FROM EVENTS"));
        EXPECT_EQ(std::to_string(history.latestTimestamp()), sql.value("SELECT MAX(timestamp) FROM EVENTS"));
    }

    // Deletes a window and checks that exactly the scanned events went.
    void expectDeletionMatchesScan(const Window& window)
    {
        HistorySql sql(path);
        const std::string expected =
            sql.value("SELECT COUNT(*) FROM EVENTS WHERE NOT (timestamp BETWEEN " + std::to_string(window.first) +
                      " AND " + std::to_string(window.second) + ")");
        history.deleteEvents(window.first, window.second);
        EXPECT_EQ(sql.value("SELECT COUNT(*) FROM EVENTS"), expected) << window.first << ".." << window.second;
        EXPECT_EQ(sql.value("SELECT COUNT(*) FROM EVENTS" + between(window)), "0");
    }

    HistoryScratchFolder folder;
    HistoryTestRecords records;
    std::string path = folder.file("history.db");
    HistoryDatabase history{stampedSources(records)};
    int exports = 0;
};

// Two runs of 500 events 100 ms apart, the first from 1,000,000 ms, the
// second from `secondRunFrom`; read as written and again opened from disk.
struct TwoRunsCase {
    const char* name;
    int64_t secondRunFrom;
    bool inOrder;
};

const TwoRunsCase twoRunsCases[] = {
    {"the clock set back 100 s", 900'000, false},
    {"the clock set back to the first run's start", 1'000'000, false},
    {"the clock going on", 1'050'000, true},
};

TEST_F(HistoryTimeOrderTest, TwoRunsReadDeleteAndExportAsAScanDoes)
{
    for (const TwoRunsCase& c : twoRunsCases) {
        for (const bool fromDisk : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (fromDisk ? ", opened from disk" : ", as written"));
            history.close();
            createLive();
            writeRun(1'000'000, 500);
            writeRun(c.secondRunFrom, 500);
            if (fromDisk) {
                reopen();
            }
            EXPECT_EQ(history.eventsInOrder(), c.inOrder);

            const Window secondRun{c.secondRunFrom, c.secondRunFrom + 49'900};
            EXPECT_GE(readIds(secondRun).size(), 500u);
            const std::vector<Window> windows = {
                secondRun,
                {1'000'000, 1'049'900},
                {c.secondRunFrom - 50, c.secondRunFrom + 50},
                {1'020'000, 1'020'000},
                {0, 0},
                {0, INT64_MAX},
                {1'049'901, 1'049'999},
                {2'000'000, 1'000'000},
            };
            for (const Window& window : windows) {
                EXPECT_EQ(readIds(window), scannedIds(window)) << window.first << ".." << window.second;
            }
            expectExportMatchesScan(secondRun);
            expectExportMatchesScan({1'020'000, 1'030'000});

            expectBoundsMatchScan();
            expectDeletionMatchesScan({0, 1'030'000});
            for (const Window& window : windows) {
                EXPECT_EQ(readIds(window), scannedIds(window)) << window.first << ".." << window.second;
            }
            expectBoundsMatchScan();
        }
    }
}

TEST_F(HistoryTimeOrderTest, RestartingAtTheSameStampPrunesWhatAScanPrunes)
{
    createLive();
    writeRun(1'000'000, 500);
    writeRun(1'000'000, 500);
    history.deleteEvents(0, 1'030'000);
    // 301 events of each run, and the reset event stamped 0, are pruned.
    EXPECT_EQ(HistorySql(path).value("SELECT COUNT(*) FROM EVENTS"), "398");
    EXPECT_EQ(history.readEventsBetween(0, INT64_MAX, false).size(), 398u);
}

TEST_F(HistoryTimeOrderTest, StepBackIsLoggedOnceAndBisectionReturnsOncePruned)
{
    createLive();
    writeRun(1'000'000, 500);
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    writeRun(900'000, 200);
    writeRun(800'000, 200); // a second step back
    for (int i = 0; i < 10; ++i) {
        readIds({900'000, 950'000});
    }
    const std::string said = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    size_t lines = 0;
    for (size_t at = said.find("clock stepped back"); at != std::string::npos;
         at = said.find("clock stepped back", at + 1)) {
        ++lines;
    }
    EXPECT_EQ(lines, 1u) << said;
    EXPECT_FALSE(history.eventsInOrder());

    // Pruning everything stamped before the last step leaves events that
    // rise again, and windows are bisected again.
    history.deleteEvents(0, 0);
    history.deleteEvents(900'000, 1'049'900);
    EXPECT_TRUE(history.eventsInOrder());
    const Window window{800'000, 810'000};
    EXPECT_EQ(readIds(window).size(), 101u);
    EXPECT_EQ(readIds(window), scannedIds(window));

    // A capture opened from disk is checked once, and says so once.
    reopen();
    EXPECT_TRUE(history.eventsInOrder());
    writeRun(700'000, 10);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    reopen();
    const std::string opened = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_NE(opened.find("step back"), std::string::npos) << opened;
    EXPECT_FALSE(history.eventsInOrder());
}

TEST_F(HistoryTimeOrderTest, RisingStampsKeepTheFastPath)
{
    createLive();
    // Rising, with repeated stamps and the gaps pruning leaves.
    for (int i = 0; i < 1000; ++i) {
        nextStamp = 1'000'000 + (i / 3) * 10;
        history.insertClearEvent();
    }
    EXPECT_TRUE(history.eventsInOrder());
    history.deleteEvents(1'001'000, 1'001'500);
    EXPECT_TRUE(history.eventsInOrder());
    for (const Window& window : {Window{1'000'990, 1'001'510}, Window{1'000'000, 1'000'000}, Window{0, INT64_MAX}}) {
        EXPECT_EQ(readIds(window), scannedIds(window));
    }
    reopen();
    EXPECT_TRUE(history.eventsInOrder());
    EXPECT_EQ(readIds({1'002'000, 1'002'100}), scannedIds({1'002'000, 1'002'100}));
}

// Random recordings with the clock stepping back now and then, pruned and
// written on: every read, deletion and export is compared with a scan.
TEST_F(HistoryTimeOrderTest, RandomStepsBackMatchAScan)
{
    for (const unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        history.close();
        createLive();
        int64_t stamp = 1'000'000;
        const auto record = [&](int count) {
            for (int i = 0; i < count; ++i) {
                stamp += random() % 20 == 0 ? -static_cast<int64_t>(random() % 30'000) : random() % 200;
                nextStamp = stamp;
                history.insertClearEvent();
            }
        };
        const auto randomWindow = [&] {
            const int64_t from = 950'000 + random() % 150'000;
            return Window{from, from + random() % 20'000};
        };
        for (int round = 0; round < 4; ++round) {
            record(300);
            for (int i = 0; i < 40; ++i) {
                const Window window = randomWindow();
                ASSERT_EQ(readIds(window), scannedIds(window)) << window.first << ".." << window.second;
            }
            expectExportMatchesScan(randomWindow());
            expectDeletionMatchesScan(randomWindow());
            expectBoundsMatchScan();
            if (round == 2) {
                reopen();
            }
        }
    }
}

// A day's capture whose clock stepped back five minutes halfway through
// costs about what the same day in order costs to read a window of: each
// run of rising stamps is bisected rather than the whole day scanned. The
// cost is SQLite's own count of the steps the reads ran, which a scan shows
// on any machine; bench_day_history times the same windows.
TEST_F(HistoryTimeOrderTest, ADayWithAStepBackReadsWindowsAsCheaplyAsADayInOrder)
{
    constexpr int events = 200'000;
    constexpr int64_t stepMs = 89;
    const auto writeDay = [&](const std::string& file, int64_t stepBackMs) {
        HistoryDatabase day{stampedSources(records)};
        nextStamp = 0;
        EXPECT_TRUE(day.create(file));
        day.close();
        EXPECT_TRUE(HistorySql(file).run(
            "BEGIN; WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
            std::to_string(events - 1) +
            ") INSERT INTO EVENTS(timestamp, event_type, appstate_index, data) "
            "SELECT 1000 + i * " +
            std::to_string(stepMs) + " - (CASE WHEN i >= " + std::to_string(events / 2) + " THEN " +
            std::to_string(stepBackMs) + " ELSE 0 END), 2, 1, zeroblob(64) FROM n; COMMIT;"));
    };
    const std::string ordered = folder.file("ordered.db");
    const std::string stepped = folder.file("stepped.db");
    writeDay(ordered, 0);
    writeDay(stepped, 300'000);

    HistoryDatabase inOrder{records.sources()};
    HistoryDatabase outOfOrder{records.sources()};
    ASSERT_TRUE(inOrder.open(ordered)) << inOrder.lastOpenError();
    ASSERT_TRUE(outOfOrder.open(stepped)) << outOfOrder.lastOpenError();
    ASSERT_TRUE(inOrder.eventsInOrder());
    ASSERT_FALSE(outOfOrder.eventsInOrder());

    // What visiting every event once costs: the steps of a scan of the day.
    const uint64_t beforeScan = inOrder.readSteps();
    ASSERT_GT(inOrder.readAllEvents(false).size(), static_cast<size_t>(events));
    const uint64_t dayScan = inOrder.readSteps() - beforeScan;

    // Five-minute windows across the day, the step's own among them.
    struct Cost {
        uint64_t steps = 0;
        uint64_t mostForAWindow = 0;
        size_t read = 0;
    };
    const int64_t dayMs = events * stepMs;
    const auto readWindows = [&](HistoryDatabase& day) {
        Cost cost;
        for (int64_t from = 0; from < dayMs; from += dayMs / 40) {
            const uint64_t before = day.readSteps();
            cost.read += day.readEventsBetween(from, from + 300'000, false).size();
            const uint64_t steps = day.readSteps() - before;
            cost.steps += steps;
            cost.mostForAWindow = std::max(cost.mostForAWindow, steps);
        }
        return cost;
    };
    const Cost ordersCost = readWindows(inOrder);
    const Cost steppedCost = readWindows(outOfOrder);
    ASSERT_GT(dayScan, 0u);
    EXPECT_GT(ordersCost.read, 0u);
    EXPECT_GT(steppedCost.read, ordersCost.read) << "the step's window holds both runs' events";
    EXPECT_LE(steppedCost.steps, 2 * ordersCost.steps)
        << steppedCost.steps << " steps out of order, " << ordersCost.steps << " in order";
    // A window holds under 4% of the day (both runs' part of it at the
    // step); a scan of the day for it would cost the whole scan.
    EXPECT_LT(steppedCost.mostForAWindow, dayScan / 10)
        << steppedCost.mostForAWindow << " steps for a window, " << dayScan << " for the day";
    const Window acrossTheStep{events / 2 * stepMs - 200'000, events / 2 * stepMs};
    EXPECT_EQ(outOfOrder.readEventsBetween(acrossTheStep.first, acrossTheStep.second, false).size(),
              scannedIdsOf(stepped, acrossTheStep).size());
}

} // namespace
