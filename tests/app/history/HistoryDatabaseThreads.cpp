#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "HistoryTestSupport.h"
#include "history/HistoryDatabase.h"
#include "history/HistoryTrimmer.h"
#include "radio/AccessPoint.h"
#include "records/Time.h"

namespace {

// Every event gets a stamp of its own, one above the last: a capture then
// shows by its stamps alone which events it holds.
std::atomic<int64_t> lastStamp{0};
int64_t countingClock() { return ++lastStamp; }

HistorySources countingSources(const HistoryTestRecords& records)
{
    HistorySources sources = records.sources();
    sources.clock = &countingClock;
    return sources;
}

// The device thread writes, the monitor thread reads windows, the trim's
// thread deletes in small steps and folds the log, the main thread prunes,
// exports and finally closes, all on one handle at once.
TEST(HistoryDatabaseThreads, WritersReadersPruningAndExportShareOneHandle)
{
    HistoryScratchFolder folder;
    HistoryTestRecords records;
    HistoryDatabase history(records.sources());
    ASSERT_TRUE(history.create(folder.file("history.db")));
    HistoryTrimmer::Timing timing{40, 0, 0};
    timing.lookPeriod = std::chrono::milliseconds(5);
    timing.idsPerStep = 8;
    HistoryTrimmer trimmer(history, timing);
    ASSERT_TRUE(trimmer.start());
    std::atomic<bool> stop{false};
    std::atomic<int> written{0};

    std::thread device([&] {
        std::vector<float> sweep(256, -70.0f);
        AccessPoint ap;
        const std::vector<AccessPoint*> scan{&ap};
        while (!stop) {
            if (history.isOpen()) {
                history.insertSpectrumEvent(sweep.data(), 256, 0);
                history.insertAccessPointEvent(scan);
                ++written;
            }
            // The USB thread turns every millisecond; a loop without a pause
            // would starve the polling lock's other users.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::thread monitor([&] {
        while (!stop) {
            const int64_t now = currentTimeMillis();
            for (const HistoryEvent& event : history.readEventsBetween(now - 100, now, true)) {
                std::vector<AccessPoint*> out;
                history.decodeAccessPointEvent(out, event);
                for (AccessPoint* decoded : out) {
                    delete decoded;
                }
            }
            history.readAppState(1);
            history.readHardwareInfo(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });

    for (int i = 0; i < 10; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        history.deleteEvents(0, currentTimeMillis() - 50);
        EXPECT_TRUE(history.exportRange(folder.file("capture-" + std::to_string(i) + ".db"), -1, -1));
        EXPECT_EQ(history.path(), folder.file("history.db"));
    }
    EXPECT_GT(trimmer.lastBound(), 0) << "the trim's thread ran";
    history.close();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop = true;
    device.join();
    monitor.join();
    trimmer.stop();

    EXPECT_GT(written.load(), 0);
    EXPECT_EQ(HistorySql(folder.file("capture-9.db")).value("PRAGMA integrity_check"), "ok");
}

// An export reads one snapshot through a connection of its own: the device
// thread's inserts go on during the copy, and the capture holds exactly the
// events stored when the export began, none written meanwhile. On a loaded
// core the device thread may not get to write during a given copy: the
// exports go on, each checked, until inserts have gone on during one, within
// a generous bound.
TEST(HistoryDatabaseThreads, ExportCopiesOneSnapshotWhileInsertsGoOn)
{
    HistoryScratchFolder folder;
    HistoryTestRecords records;
    HistoryDatabase history(countingSources(records));
    const std::string path = folder.file("history.db");
    ASSERT_TRUE(history.create(path));
    // Enough sweeps that a copy takes a while.
    std::vector<float> sweep(2048, -70.0f);
    for (int i = 0; i < 6000; ++i) {
        history.insertSpectrumEvent(sweep.data(), 2048, 0);
    }

    std::atomic<bool> stop{false};
    std::atomic<bool> exporting{false};
    std::atomic<int> writtenDuringExports{0};
    std::atomic<int64_t> written{0};
    std::thread device([&] {
        while (!stop) {
            const bool during = exporting;
            history.insertSpectrumEvent(sweep.data(), 256, 0);
            ++written;
            if (during && exporting) {
                ++writtenDuringExports;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    // However the test ends, the device thread stops before what it uses
    // goes.
    struct Stopper {
        std::atomic<bool>& stop;
        std::thread& thread;
        ~Stopper()
        {
            stop = true;
            if (thread.joinable()) {
                thread.join();
            }
        }
    } stopper{stop, device};

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    HistorySql source(path);
    std::string capture;
    for (int i = 0; i < 3 || writtenDuringExports == 0; ++i) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline)
            << "no insert went on during any of " << i << " exports in 120 s";
        capture = folder.file("capture-" + std::to_string(i) + ".db");
        const int64_t storedBefore = std::stoll(source.value("SELECT COUNT(*) FROM EVENTS"));
        exporting = true;
        const bool exported = history.exportRange(capture, 0, INT64_MAX);
        exporting = false;
        ASSERT_TRUE(exported);
        const auto captured = HistorySql(capture).rows("SELECT timestamp FROM EVENTS ORDER BY id");
        ASSERT_GE(static_cast<int64_t>(captured.size()), storedBefore);
        EXPECT_EQ(captured,
                  source.rows("SELECT timestamp FROM EVENTS ORDER BY id LIMIT " + std::to_string(captured.size())));
    }
    // One more insert once the last export is done, so that the file holds
    // more than that capture.
    const int64_t writtenByTheLast = written;
    while (written == writtenByTheLast) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no insert after the last export in 120 s";
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    stop = true;
    device.join();
    history.close();

    EXPECT_GT(std::stoll(HistorySql(path).value("SELECT COUNT(*) FROM EVENTS")),
              std::stoll(HistorySql(capture).value("SELECT COUNT(*) FROM EVENTS")));
}

// The device thread writes and the monitor thread reads while the
// connection thread, again and again, moves the file aside to keep it and
// starts a new one: every event written lands in exactly one file, none
// lost in a swap and none in two.
TEST(HistoryDatabaseThreads, MovingTheFileAsideLosesAndRepeatsNoEvent)
{
    HistoryScratchFolder folder;
    HistoryTestRecords records;
    HistoryDatabase history(countingSources(records));
    const std::string path = folder.file("history.db");
    ASSERT_TRUE(history.create(path));
    std::atomic<bool> stop{false};
    std::atomic<int64_t> sweeps{0};
    std::thread device([&] {
        std::vector<float> sweep(64, -70.0f);
        while (!stop) {
            // As the device threads do: a handle found closed is not
            // written to, and its sweep is lost.
            if (history.isOpen()) {
                history.insertSpectrumEvent(sweep.data(), 64, 0);
            }
            ++sweeps;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    std::thread monitor([&] {
        while (!stop) {
            const int64_t latest = history.latestTimestamp();
            history.visitEventsBetween(latest - 50, latest, [](const HistoryEvent&) {});
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });

    std::vector<std::string> files;
    for (int i = 0; i < 6; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        files.push_back(folder.file("kept-" + std::to_string(i) + ".db"));
        EXPECT_EQ(history.moveAndStartAgain(files.back()), HistoryFileMove::moved);
    }
    stop = true;
    device.join();
    monitor.join();
    history.close();
    files.push_back(path);

    std::vector<int64_t> stamps;
    for (const std::string& file : files) {
        for (const auto& row : HistorySql(file).rows("SELECT timestamp FROM EVENTS WHERE event_type = 2")) {
            stamps.push_back(std::stoll(row.at(0)));
        }
    }
    EXPECT_EQ(static_cast<int64_t>(stamps.size()), sweeps.load()) << "every sweep written is kept";
    std::sort(stamps.begin(), stamps.end());
    EXPECT_EQ(std::adjacent_find(stamps.begin(), stamps.end()), stamps.end()) << "in one file only";
}

} // namespace
