/*
 * Exercises the task pool with real worker threads. The first argument of enqueue picks a queue;
 * its task runs on a worker, and its completion is posted to the director's scheduler, where it
 * runs once the main thread calls update. Tests therefore step the scheduler until the completions
 * they expect have arrived, and only then look at the results. Atomics carry what the workers
 * touch, while plain variables belong to the main thread.
 */
#include "base/Director.h"
#include "base/Scheduler.h"
#include "base/TaskPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <system_error>
#include <thread>
#include <vector>

using kite::Director;
using kite::TaskPool;

namespace {

class TaskPoolThreads : public testing::Test {
protected:
    void SetUp() override { ASSERT_NE(pool(), nullptr); }
    void TearDown() override
    {
        // The pool goes first because a task still running may post its completion while the pool
        // shuts down. Clearing afterwards drops such leftovers, whose captures refer to locals of
        // a test that has ended.
        TaskPool::destroyInstance();
        Director::getInstance()->getScheduler()->clearPostedFunctions();
    }
    static TaskPool* pool() { return TaskPool::getInstance(); }

    // Steps the director's scheduler until done() holds (or a minute passes).
    template <class Done>
    static bool stepUntil(Done done)
    {
        // The limit only turns a pool that never finishes into a failed test instead of a hang. A
        // steady clock is not disturbed by changes to the system time.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            Director::getInstance()->getScheduler()->update(0.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
};

TEST_F(TaskPoolThreads, TasksRunOffMainAndCompletionsOnMainInOrder)
{
    const std::thread::id mainThread = std::this_thread::get_id();
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    std::atomic<bool> taskOnMain{false};
    std::vector<void*> completions; // main thread only
    bool completionOffMain = false;
    // Only the addresses matter, as marks that tell the completions apart; the null one shows that
    // a null parameter is passed through like the others.
    int args[3];
    void* params[] = {&args[0], nullptr, &args[2]};

    for (void* param : params) {
        pool()->enqueue(
            0,
            [&](void* arg) {
                completionOffMain |= std::this_thread::get_id() != mainThread;
                completions.push_back(arg);
            },
            param,
            [&] {
                taskOnMain = taskOnMain || std::this_thread::get_id() == mainThread;
                // fetch_add returns the earlier count, so anything but 0 means another task of the
                // same queue is inside. The sleep below keeps the task inside long enough for an
                // overlap to show.
                if (running.fetch_add(1) != 0) {
                    overlapped = true;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                running.fetch_sub(1);
            });
    }
    ASSERT_TRUE(stepUntil([&] { return completions.size() == 3; }));
    EXPECT_FALSE(taskOnMain);
    EXPECT_FALSE(overlapped);
    EXPECT_FALSE(completionOffMain);
    EXPECT_EQ(completions, (std::vector<void*>{&args[0], nullptr, &args[2]}));
}

TEST_F(TaskPoolThreads, TaskQueueingOnItsOwnQueueRunsAfterIt)
{
    std::atomic<bool> firstDone{false};
    std::atomic<bool> secondSawFirstDone{false};
    std::atomic<int> finished{0};
    int completed = 0;
    auto count = [&](void*) { ++completed; };
    pool()->enqueue(0, count, nullptr, [&] {
        // Enqueued from the queue's own worker, so this call must return without waiting for the
        // queue, or the outer task could never finish.
        pool()->enqueue(0, count, nullptr, [&] {
            secondSawFirstDone = firstDone.load();
            ++finished;
        });
        // Gives a nested task that wrongly started at once time to run and see firstDone still
        // false.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        firstDone = true;
        ++finished;
    });
    ASSERT_TRUE(stepUntil([&] { return completed == 2; }));
    EXPECT_TRUE(secondSawFirstDone);
    EXPECT_EQ(finished, 2);
}

TEST_F(TaskPoolThreads, DestroyWaitsForRunningTaskAndDropsQueuedOnes)
{
    std::atomic<bool> started{false};
    std::atomic<bool> release{false};
    std::atomic<bool> queuedRan{false};
    std::atomic<bool> longFinished{false};
    std::vector<int> completions; // main thread only

    // Kind 2 is the first queue the pool stops, so the release below comes
    // long after the queued task was dropped, even on a loaded machine.
    pool()->enqueue(
        2, [&](void*) { completions.push_back(1); }, nullptr,
        [&] {
            started = true;
            while (!release) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            longFinished = true;
        });
    pool()->enqueue(
        2, [&](void*) { completions.push_back(2); }, nullptr, [&] { queuedRan = true; });
    // Without this wait the first task might still be queued when the pool is destroyed and would
    // be dropped like the second.
    while (!started) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A second thread has to set the flag because destroyInstance blocks the main thread until the
    // running task ends.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        release = true;
    });
    TaskPool::destroyInstance();
    releaser.join();
    EXPECT_TRUE(longFinished);
    EXPECT_FALSE(queuedRan);

    // The running task's completion was posted and still arrives.
    Director::getInstance()->getScheduler()->update(0.0f);
    // Just the 1 arrives: a dropped task posts no completion either.
    EXPECT_EQ(completions, std::vector<int>{1});

    // A new pool comes with new workers.
    std::atomic<bool> ranAgain{false};
    pool()->enqueue(
        1, [](void*) {}, nullptr, [&] { ranAgain = true; });
    ASSERT_TRUE(stepUntil([&] { return ranAgain.load(); }));
}

TEST_F(TaskPoolThreads, PoolWhoseWorkerCannotStartIsNotStored)
{
    // SetUp has already created a pool, and the starter below is only tried when a new one is
    // built.
    TaskPool::destroyInstance();
    int started = 0;
    TaskPool::setWorkerStarter([&](std::function<void()> loop) {
        // Failing on the second start means that one worker is already running when the
        // construction has to be given up.
        if (++started == 2) {
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        }
        return std::thread(std::move(loop));
    });
    EXPECT_EQ(TaskPool::getInstance(), nullptr);
    EXPECT_EQ(started, 2);
    // The starter refers to the local counter, so it must not stay installed after this test.
    TaskPool::setWorkerStarter(nullptr);
    ASSERT_NE(TaskPool::getInstance(), nullptr);
}

} // namespace
