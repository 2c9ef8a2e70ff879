#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "../../history/HistoryTestSupport.h"
#include "history/HistoryDatabase.h"
#include "ui/scene/capture/CaptureWork.h"

namespace {

using Clock = std::chrono::steady_clock;

class CaptureWorkThreads : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(source.create(sourcePath));
        ASSERT_TRUE(HistorySql(sourcePath).insertSweeps(60'000, 1000, 1, 1, 32));
    }

    // Polls as the main thread does each frame, reading the share shown,
    // until the finish has run; the shares seen, in order.
    std::vector<double> pollUntilFinished(CaptureWork& work)
    {
        std::vector<double> shares;
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(120);
        while (work.busy() && Clock::now() < deadline) {
            shares.push_back(work.share());
            work.poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_FALSE(work.busy());
        return shares;
    }

    CaptureWork::Work exportTo(const std::string& path)
    {
        return [this, path](HistoryWorkControl& control) { return source.exportRange(path, -1, -1, &control); };
    }

    HistoryScratchFolder folder;
    HistoryTestRecords records;
    std::string sourcePath = folder.file("history.db");
    HistoryDatabase source{records.sources()};
};

// The export's progress is read while it is written, its finish runs once
// on the polling thread, and a second work waits for the first's finish.
TEST_F(CaptureWorkThreads, ProgressIsReadWhileTheSaveRunsAndTheFinishRunsOnThePollingThread)
{
    CaptureWork work;
    const std::thread::id polling = std::this_thread::get_id();
    int finishes = 0;
    bool onPollingThread = false;
    ASSERT_TRUE(
        work.start(CaptureWork::Kind::saving, exportTo(folder.file("a.db")), [&](bool succeeded, bool cancelled) {
            ++finishes;
            onPollingThread = std::this_thread::get_id() == polling;
            EXPECT_TRUE(succeeded);
            EXPECT_FALSE(cancelled);
        }));
    EXPECT_FALSE(work.start(
        CaptureWork::Kind::opening, [](HistoryWorkControl&) { return true; }, nullptr));
    const std::vector<double> shares = pollUntilFinished(work);
    EXPECT_EQ(finishes, 1);
    EXPECT_TRUE(onPollingThread);
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
    EXPECT_TRUE(std::filesystem::exists(folder.file("a.db")));
}

// The work gives way to the window's threads as a batch thread at its
// creator's niceness; the thread that started it keeps its own policy.
TEST_F(CaptureWorkThreads, TheWorkRunsAsABatchThreadAtTheNicenessOfTheThreadThatStartedIt)
{
    const int mine = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    const int myPolicy = sched_getscheduler(0);
    CaptureWork work;
    std::atomic<int> theWork{mine - 1};
    std::atomic<int> theWorkPolicy{-1};
    ASSERT_TRUE(work.start(
        CaptureWork::Kind::opening,
        [&theWork, &theWorkPolicy](HistoryWorkControl&) {
            theWork = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
            theWorkPolicy = sched_getscheduler(0);
            return true;
        },
        nullptr));
    pollUntilFinished(work);
    EXPECT_EQ(theWorkPolicy.load(), SCHED_BATCH);
    EXPECT_EQ(theWork.load(), mine);
    EXPECT_EQ(sched_getscheduler(0), myPolicy);
    EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())), mine);
}

// A cancel from the polling thread, and the exit's abandon, each end a
// running save with nothing left; abandon runs no finish.
TEST_F(CaptureWorkThreads, ACancelOrAnAbandonEndsARunningSave)
{
    ASSERT_TRUE(HistorySql(sourcePath).insertSweeps(300'000, 100'000, 1, 1, 32));
    for (const bool abandon : {false, true}) {
        SCOPED_TRACE(abandon ? "abandon" : "cancel");
        CaptureWork work;
        bool cancelledSaid = false;
        int finishes = 0;
        ASSERT_TRUE(work.start(CaptureWork::Kind::saving, exportTo(folder.file("b.db")), [&](bool, bool cancelled) {
            ++finishes;
            cancelledSaid = cancelled;
        }));
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
        while (work.share() == 0.0 && !work.poll() && Clock::now() < deadline) {
            std::this_thread::yield();
        }
        ASSERT_TRUE(work.busy()) << "the save ended before it could be stopped";
        if (abandon) {
            work.abandon();
            EXPECT_EQ(finishes, 0);
        } else {
            work.cancel();
            pollUntilFinished(work);
            EXPECT_EQ(finishes, 1);
            EXPECT_TRUE(cancelledSaid);
        }
        EXPECT_FALSE(work.busy());
        EXPECT_FALSE(std::filesystem::exists(folder.file("b.db")));
    }
}

// A Cancel pressed when the work has already done its part comes too late
// to stop anything: the finish says it succeeded, not that it was
// cancelled, so the saved file is announced and the opened capture shown.
TEST_F(CaptureWorkThreads, ACancelAfterTheWorkCompletedChangesNothing)
{
    CaptureWork work;
    std::atomic<bool> completed{false};
    int finishes = 0;
    bool succeededSaid = false;
    bool cancelledSaid = true;
    ASSERT_TRUE(work.start(
        CaptureWork::Kind::opening,
        [&completed](HistoryWorkControl&) {
            completed = true;
            return true;
        },
        [&](bool succeeded, bool cancelled) {
            ++finishes;
            succeededSaid = succeeded;
            cancelledSaid = cancelled;
        }));
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
    while (!completed && Clock::now() < deadline) {
        std::this_thread::yield();
    }
    ASSERT_TRUE(completed);
    work.cancel();
    pollUntilFinished(work);
    EXPECT_EQ(finishes, 1);
    EXPECT_TRUE(succeededSaid);
    EXPECT_FALSE(cancelledSaid);
}

} // namespace
