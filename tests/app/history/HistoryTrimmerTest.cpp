#include "history/HistoryTrimmer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "HistoryTestSupport.h"
#include "history/HistoryDatabase.h"
#include "history/HistoryDatabaseConnection.h"

namespace {

constexpr int64_t trimDay = 86'400'000;
constexpr int64_t trimWall = 1'700'000'000'000;
const HistoryTrimmer::Timing trimTiming{trimDay, 60'000, 60'000};

class HistoryTrimmerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(history.create(path));
        sqlFile.emplace(path);
        sql.run("PRAGMA synchronous = OFF");
    }

    int64_t sweeps(const std::string& where = "")
    {
        return std::stoll(sql.value("SELECT COUNT(*) FROM EVENTS WHERE event_type = 2" + where));
    }

    HistoryScratchFolder folder;
    HistoryTestRecords records;
    std::string path = folder.file("history.db");
    HistoryDatabase history{records.sources()};
    // Opened on the file the handle made.
    std::optional<HistorySql> sqlFile;
    HistorySql& sql = *sqlFile;
};

// A day and two hours recorded, a 300-byte sweep every ten seconds, with no
// frame at all (a minimised window): each minute's trim leaves nothing older
// than the day and a minute and every sweep younger; the span stays at a
// day, and the file stops growing once the first day is full, the pages of
// the events deleted taken again by the new ones.
TEST_F(HistoryTrimmerTest, KeepsADayOfRecordingWithNoFrameAtAll)
{
    HistoryTrimmer trimmer(history, trimTiming);
    constexpr int64_t everyMs = 10'000;
    const int64_t runMs = trimDay + 2 * 3'600'000;
    uintmax_t sizeAfterADay = 0;
    sql.run("BEGIN");
    for (int64_t t = 0; t <= runMs; t += everyMs) {
        sql.insertEvent(trimWall + t, 2, 1, std::vector<uint8_t>(300, static_cast<uint8_t>(t)));
        if (t % 60'000 != 0)
            continue;
        sql.run("COMMIT");
        ASSERT_TRUE(trimmer.look(trimWall + t, t)) << "at " << t;
        const int64_t bound = trimWall + t - trimDay - trimTiming.marginMs;
        ASSERT_EQ(trimmer.lastBound(), bound);
        ASSERT_EQ(sweeps(" AND timestamp <= " + std::to_string(bound)), 0) << "at " << t;
        ASSERT_EQ(sweeps(), std::min(t, trimDay + trimTiming.marginMs - everyMs) / everyMs + 1) << "at " << t;
        // Between two trims nothing is deleted.
        ASSERT_FALSE(trimmer.look(trimWall + t + 59'999, t + 59'999));
        if (t == trimDay + 10 * 60'000)
            sizeAfterADay = std::filesystem::file_size(path);
        sql.run("BEGIN");
    }
    sql.run("COMMIT");
    const int64_t span =
        std::stoll(sql.value("SELECT MAX(timestamp) - MIN(timestamp) FROM EVENTS WHERE event_type = 2"));
    EXPECT_LE(span, trimDay + trimTiming.marginMs);
    EXPECT_GE(span, trimDay);
    history.close();
    const uintmax_t size = std::filesystem::file_size(path);
    EXPECT_LT(static_cast<double>(size), 1.03 * static_cast<double>(sizeAfterADay))
        << "after a day: " << sizeAfterADay << " bytes, two hours later: " << size;
}

// After a step of the wall clock either way, nothing recorded within the
// last day goes; a day after the step the trim goes on below the new time.
TEST_F(HistoryTrimmerTest, AStepOfTheWallClockTrimsNothingRecordedWithinTheDay)
{
    struct Case {
        const char* name;
        int64_t stepMs;
    };
    for (const Case& c : {Case{"back three minutes", -180'000}, Case{"back an hour", -3'600'000},
                          Case{"forward a day", trimDay}, Case{"forward a week", 7 * trimDay}}) {
        SCOPED_TRACE(c.name);
        sql.run("DELETE FROM EVENTS");
        HistoryTrimmer trimmer(history, trimTiming);
        int64_t monotonic = 0;
        int64_t step = 0;
        int64_t recorded = 0;
        // A sweep and a look every minute.
        const auto recordFor = [&](int64_t ms) {
            for (const int64_t until = monotonic + ms; monotonic < until; monotonic += 60'000) {
                sql.insertEvent(trimWall + monotonic + step, 2, 1);
                ++recorded;
                trimmer.look(trimWall + monotonic + step, monotonic);
            }
        };
        recordFor(2 * 3'600'000);
        step = c.stepMs;
        recordFor(3'600'000);
        EXPECT_EQ(sweeps(), recorded) << "nothing recorded within the day went";
        // A day after the step, what the step left older than a day goes.
        recordFor(trimDay);
        const int64_t now = trimWall + monotonic + step;
        EXPECT_EQ(sweeps(" AND timestamp < " + std::to_string(now - trimDay - 2 * trimTiming.marginMs)), 0);
        EXPECT_GE(sweeps(), trimDay / 60'000);
    }
}

// While a capture replays (nothing is recorded) and while the file is
// closed, the live history is left alone, and the minute is not used up:
// the trim comes at the first look after.
TEST_F(HistoryTrimmerTest, WaitsWhileHeldOrClosedWithoutUsingUpItsMinute)
{
    bool replaying = true;
    HistoryTrimmer trimmer(history, trimTiming, [&replaying] { return replaying; });
    sql.insertEvent(trimWall - trimDay - 60'001, 2, 1); // before the day and its margin
    sql.insertEvent(trimWall - trimDay - 59'999, 2, 1); // inside the margin
    sql.insertEvent(trimWall - 10, 2, 1);

    EXPECT_FALSE(trimmer.look(trimWall, 0));
    EXPECT_EQ(sweeps(), 3);
    replaying = false;
    history.close();
    EXPECT_FALSE(trimmer.look(trimWall, 0));
    ASSERT_TRUE(history.open(path, HistoryFileAccess::update));
    EXPECT_TRUE(trimmer.look(trimWall, 0));
    EXPECT_EQ(sweeps(), 2);
    EXPECT_EQ(trimmer.lastDeleted(), 1u);
}

// A large delete, in steps of a few thousand ids, is folded into the file
// as it goes, so that its log never grows to the size of everything deleted
// and is left at its size limit or below; the events left are exactly the
// younger ones.
TEST_F(HistoryTrimmerTest, ALargeDeleteLeavesTheLogBounded)
{
    constexpr int64_t events = 120'000;
    ASSERT_TRUE(sql.insertSweeps(events, 0, 1, 1, 400));
    const std::string log = path + "-wal";
    ASSERT_EQ(sql.value("PRAGMA wal_checkpoint(TRUNCATE)"), "0");
    ASSERT_EQ(std::filesystem::file_size(log), 0u) << "the arranged events are in the file";
    // The log's size watched while the delete runs: folded as it goes, it
    // never holds the pages of more than a fold's worth of events.
    std::atomic<bool> deleting{true};
    std::atomic<uintmax_t> largestLog{0};
    std::thread watch([&] {
        while (deleting) {
            std::error_code missing;
            const uintmax_t size = std::filesystem::file_size(log, missing);
            if (!missing && size > largestLog)
                largestLog = size;
            std::this_thread::yield();
        }
    });
    const uint64_t deleted = history.deleteEventsInSteps(events - 1001, 4096);
    deleting = false;
    watch.join();
    EXPECT_EQ(deleted, static_cast<uint64_t>(events - 1000));
    // Unfolded, the log of this delete grew to 38-52 MB; folded every
    // largeDeleteEvents, to the pages of those and one step's more.
    EXPECT_LT(largestLog.load(), 2 * HistoryDatabase::largeDeleteEvents * 400) << "bytes of log at most";
    EXPECT_EQ(sweeps(), 1000);
    EXPECT_EQ(sweeps(" AND timestamp < " + std::to_string(events - 1000)), 0);
    // The writer goes on after the delete: the log starts over, cut back to
    // its limit.
    for (int i = 0; i < 50; ++i)
        history.insertClearEvent();
    const uintmax_t logSize = std::filesystem::exists(log) ? std::filesystem::file_size(log) : 0;
    EXPECT_LE(logSize, static_cast<uintmax_t>(HistoryDatabaseConnection::logSizeLimitBytes)) << logSize << " bytes";
    EXPECT_EQ(sql.value("PRAGMA integrity_check"), "ok");
}

// The thread trims by itself, and stops promptly with a trim under way.
TEST_F(HistoryTrimmerTest, TheThreadTrimsByItselfAndStopsWithinAStep)
{
    ASSERT_TRUE(sql.insertSweeps(1000, 0, 1, 1, 16));
    HistoryTrimmer::Timing timing = trimTiming;
    timing.spanMs = 1000;
    timing.marginMs = 0;
    timing.lookPeriod = std::chrono::milliseconds(10);
    HistoryTrimmer trimmer(history, timing);
    ASSERT_TRUE(trimmer.start());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (sweeps() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(sweeps(), 0);
    trimmer.stop();

    // A stop with a long delete under way ends it at its next step.
    ASSERT_TRUE(sql.insertSweeps(200'000, 0, 1, 1, 16));
    timing.idsPerStep = 1;
    HistoryTrimmer slow(history, timing);
    ASSERT_TRUE(slow.start());
    const auto started = std::chrono::steady_clock::now();
    while (sweeps() == 200'000 && std::chrono::steady_clock::now() < started + std::chrono::seconds(60))
        std::this_thread::yield();
    slow.stop();
    EXPECT_GT(sweeps(), 0) << "the delete ran to its end before the stop";
}

} // namespace
