/*
 * Checks the counting of dispatch::Semaphore: a wait that takes a unit returns 0, a Now wait that
 * finds none returns nonzero.
 */
#include "dispatch/Semaphore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(Semaphore, WaitNowTakesOnlyWhatIsThere)
{
    dispatch::Semaphore semaphore(2);
    EXPECT_EQ(semaphore.wait(dispatch::Semaphore::Timeout::Now), 0);
    EXPECT_EQ(semaphore.wait(dispatch::Semaphore::Timeout::Now), 0);
    // Both units are taken, so this wait fails at once and leaves the count at 0, not -1.
    EXPECT_NE(semaphore.wait(dispatch::Semaphore::Timeout::Now), 0);
    EXPECT_EQ(semaphore.value(), 0);
    semaphore.signal();
    EXPECT_EQ(semaphore.value(), 1);
}

TEST(Semaphore, WaitForeverReturnsWhenAnotherThreadSignals)
{
    dispatch::Semaphore semaphore(0);
    std::atomic<bool> signalled{false};
    std::thread signaller([&] {
        // Set before the signal, so the woken thread is sure to see it.
        signalled = true;
        semaphore.signal();
    });
    EXPECT_EQ(semaphore.wait(dispatch::Semaphore::Timeout::Forever), 0);
    EXPECT_TRUE(signalled);
    signaller.join();
    EXPECT_EQ(semaphore.value(), 0);
}

} // namespace
