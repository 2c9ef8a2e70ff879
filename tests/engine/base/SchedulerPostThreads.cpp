#include "base/Scheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// Three threads post at once while the main thread keeps stepping: every
// function runs on the main thread, each thread's functions in the order
// that thread posted them, none lost or run twice.
TEST(SchedulerPostThreads, ThreeThreadsPostWhileMainThreadSteps)
{
    constexpr int kThreads = 3;
    constexpr int kPerThread = 2000;
    kite::Scheduler* scheduler = new kite::Scheduler;
    const std::thread::id mainThread = std::this_thread::get_id();

    // Touched only on the main thread, by the posted functions.
    std::vector<std::vector<int>> seen(kThreads);
    int offMain = 0;
    std::atomic<int> started{0};

    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([&, t] {
            started.fetch_add(1);
            while (started.load() < kThreads) {
                std::this_thread::yield();
            }
            for (int i = 0; i < kPerThread; ++i) {
                scheduler->postToMainThread([&, t, i] {
                    if (std::this_thread::get_id() != mainThread) {
                        ++offMain;
                    }
                    seen[t].push_back(i);
                });
            }
        });
    }

    auto total = [&] {
        size_t n = 0;
        for (const auto& s : seen) {
            n += s.size();
        }
        return n;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (total() < size_t(kThreads * kPerThread) && std::chrono::steady_clock::now() < deadline) {
        scheduler->update(1.0f / 60);
    }
    for (auto& poster : posters) {
        poster.join();
    }
    scheduler->update(1.0f / 60);

    EXPECT_EQ(offMain, 0);
    std::vector<int> expected(kPerThread);
    for (int i = 0; i < kPerThread; ++i) {
        expected[i] = i;
    }
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(seen[t], expected) << "thread " << t;
    }
    scheduler->release();
}

// Functions posted under one lock run in exactly that order, whichever
// thread posted them.
TEST(SchedulerPostThreads, GlobalOrderFollowsPostingOrder)
{
    kite::Scheduler* scheduler = new kite::Scheduler;
    std::mutex order;
    int ticket = 0;
    std::vector<int> ran;
    std::vector<std::thread> posters;
    for (int t = 0; t < 3; ++t) {
        posters.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                std::lock_guard<std::mutex> lock(order);
                const int mine = ticket++;
                scheduler->postToMainThread([&ran, mine] { ran.push_back(mine); });
            }
        });
    }
    while (true) {
        scheduler->update(0.0f);
        std::lock_guard<std::mutex> lock(order);
        if (ticket == 1500) {
            break;
        }
    }
    for (auto& poster : posters) {
        poster.join();
    }
    scheduler->update(0.0f);
    ASSERT_EQ(ran.size(), 1500u);
    for (int i = 0; i < 1500; ++i) {
        ASSERT_EQ(ran[i], i);
    }
    scheduler->release();
}

} // namespace
