/*
 * Runs real threads against a polling mutex lock and the three AppState locks, to show that a lock
 * keeps other holders out and that the fixed order works. The first test makes one thread wait for
 * another on a bare mutex. The second counts under mixed lock subsets for two seconds, then
 * compares the shared counters with per-thread tallies. The third grabs and clears the power
 * reference while another thread appends under the power lock.
 */
#include "records/StateLock.h"
#include "state/AppState.h"
#include "state/StateLocks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

TEST(LockOrderThreads, PollingLockWaitsForTheHolder)
{
    std::mutex mutex;
    int guarded = 0;
    std::atomic<bool> held{false};
    std::thread holder([&] {
        lockMutexPolling(mutex);
        // Raised only once the mutex is taken, so the main thread cannot win the lock first and
        // read guarded as 0.
        held = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        guarded = 1;
        mutex.unlock();
    });
    while (!held)
        std::this_thread::yield();
    lockMutexPolling(mutex);
    EXPECT_EQ(guarded, 1);
    mutex.unlock();
    holder.join();
}

// Four threads take the three locks in every subset the application uses,
// always trace, then access point, then power, and change what each lock
// guards. The plain counters come out exact only if every lock excludes the
// others; ThreadSanitizer reports a race or an inversion of the order.
TEST(LockOrderThreads, FourThreadsInTheFixedOrder)
{
    auto state = std::make_unique<AppState>();
    constexpr unsigned subsets[] = {
        StateLocks::trace,
        StateLocks::accessPoint,
        StateLocks::power,
        StateLocks::trace | StateLocks::accessPoint,
        StateLocks::trace | StateLocks::power,
        StateLocks::accessPoint | StateLocks::power,
        StateLocks::all,
    };
    int64_t traceCount = 0;
    int64_t accessPointCount = 0;
    int64_t powerCount = 0;
    constexpr int threadCount = 4;
    // One row per thread, written by that thread alone and summed after the join, so the tallies
    // need no lock. The vector must keep its size meanwhile, because growing it would move the
    // rows.
    std::vector<std::array<int64_t, 3>> expected(threadCount, {0, 0, 0});

    const auto until = Clock::now() + std::chrono::seconds(2);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&, t] {
            // Starting at t puts the threads on different subsets: thread 2 begins with
            // subsets[2], power alone, then moves one entry on with each pass.
            for (unsigned i = static_cast<unsigned>(t); Clock::now() < until; ++i) {
                const unsigned which = subsets[i % std::size(subsets)];
                StateLocks locks(*state, which);
                if (which & StateLocks::trace) {
                    ++traceCount;
                    state->bands[0].tracesStale = !state->bands[0].tracesStale;
                    ++expected[t][0];
                }
                if (which & StateLocks::accessPoint) {
                    ++accessPointCount;
                    state->ssidTableNeedsReload = true;
                    ++expected[t][1];
                }
                if (which & StateLocks::power) {
                    ++powerCount;
                    state->liveChannel.appendRollingSamples({1.0f});
                    if (state->liveChannel.rollingHistory.size() > 2000)
                        state->liveChannel.rollingHistory.clear();
                    ++expected[t][2];
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    std::array<int64_t, 3> total{0, 0, 0};
    for (const auto& counts : expected)
        for (size_t k = 0; k < 3; ++k)
            total[k] += counts[k];
    EXPECT_EQ(traceCount, total[0]);
    EXPECT_EQ(accessPointCount, total[1]);
    EXPECT_EQ(powerCount, total[2]);
    EXPECT_GT(total[0], 0);
    // The workers are joined and this thread holds none of the three, so try_lock shows whether a
    // StateLocks object left its mutex locked.
    for (std::mutex* m : {&state->traceMutex, &state->accessPointMutex, &state->powerMutex}) {
        ASSERT_TRUE(m->try_lock());
        m->unlock();
    }
}

// The reference grab takes trace and power itself while a device thread
// appends power traces under the power lock.
TEST(LockOrderThreads, GrabWhileTheDeviceAppends)
{
    auto state = std::make_unique<AppState>();
    std::atomic<bool> stop{false};
    std::thread device([&] {
        while (!stop) {
            StateLocks locks(*state, StateLocks::power);
            state->liveChannel.appendTrace({-10.0f, -20.0f});
            state->liveChannel.alpha.push_back(1.0f);
            // Both lists are cleared within one hold of the power lock, so a grab cannot meet one
            // emptied and the other full.
            if (state->liveChannel.history.size() > 50) {
                state->liveChannel.history.clear();
                state->liveChannel.alpha.clear();
            }
        }
    });
    for (int i = 0; i < 200; ++i) {
        state->grabPowerReference();
        ASSERT_TRUE(state->referenceChannel.isValid);
        ASSERT_LE(state->referenceChannel.alpha.size(), 1u);
        state->clearPowerReference();
    }
    stop = true;
    device.join();
}

} // namespace
