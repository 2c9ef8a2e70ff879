/*
 * Checks that a sweep is still in the database file after its writer is killed with SIGKILL,
 * provided its insert had returned. Each round forks a child that writes numbered sweeps to a
 * fresh file and sends each number down a pipe after its insert. The parent kills the child after
 * a random delay, drains the pipe to learn the last number reported, then reopens the file and
 * looks for every number from 0 up to that one.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <set>
#include <thread>

#include "HistoryTestSupport.h"
#include "history/HistoryDatabase.h"

namespace {

constexpr int sweepPoints = 256;

// Writes sweeps carrying their sequence number in their first four bytes
// and reports each number on the pipe once its insert has returned. Runs
// until it is killed.
[[noreturn]] void writeUntilKilled(const std::string& path, int reportFd)
{
    HistoryTestRecords records;
    HistoryDatabase history(records.sources());
    if (!history.create(path)) {
        // _exit ends the forked child at once, without the exit handlers and destructors inherited
        // from the test runner.
        _exit(2);
    }
    std::vector<float> levels(sweepPoints, 100.0f);
    for (uint32_t sequence = 0;; ++sequence) {
        for (int i = 0; i < 4; ++i) {
            // Most significant byte first: sequence 258 gives the levels 0, 0, 1, 2. The check
            // rebuilds the number from the stored bytes, so storage must keep levels 0 to 255
            // unchanged.
            levels[i] = static_cast<float>((sequence >> (24 - 8 * i)) & 0xFF);
        }
        history.insertSpectrumEvent(levels.data(), sweepPoints, 0);
        if (write(reportFd, &sequence, sizeof sequence) != sizeof sequence) {
            _exit(3);
        }
    }
}

TEST(HistoryCrashTest, EveryReturnedInsertSurvivesAKill)
{
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    HistoryScratchFolder folder;
    for (int round = 0; round < 5; ++round) {
        const std::string path = folder.file("history-" + std::to_string(round) + ".db");
        int report[2];
        ASSERT_EQ(pipe(report), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(report[0]);
            writeUntilKilled(path, report[1]);
        }
        // The parent must give up its own write end, or the draining loop below would block
        // instead of reaching the end of the pipe once the child is dead.
        close(report[1]);

        // Wait for the first insert, then kill at a random moment.
        uint32_t sequence;
        ASSERT_EQ(read(report[0], &sequence, sizeof sequence), static_cast<ssize_t>(sizeof sequence));
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + random() % 300));
        ASSERT_EQ(kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself, status " << status;
        int64_t lastReturned = sequence;
        while (read(report[0], &sequence, sizeof sequence) == static_cast<ssize_t>(sizeof sequence)) {
            lastReturned = sequence;
        }
        close(report[0]);

        EXPECT_EQ(HistorySql(path).value("PRAGMA integrity_check"), "ok");
        HistoryTestRecords records;
        HistoryDatabase history(records.sources());
        ASSERT_TRUE(history.open(path));
        std::set<int64_t> stored;
        for (const HistoryEvent& event : history.readAllEvents(true)) {
            if (event.type == HistoryEventType::SpectrumSweep) {
                ASSERT_EQ(event.data.size(), static_cast<size_t>(sweepPoints));
                stored.insert(int64_t{event.data[0]} << 24 | event.data[1] << 16 | event.data[2] << 8 | event.data[3]);
            }
        }
        for (int64_t expected = 0; expected <= lastReturned; ++expected) {
            ASSERT_TRUE(stored.count(expected))
                << "round " << round << ": sweep " << expected << " of " << lastReturned << " is missing";
        }
        // At most the one insert under way at the kill is there unreported.
        EXPECT_LE(*stored.rbegin(), lastReturned + 1);
    }
}

} // namespace
