// Other threads ask for frames too: a mark raised on a device thread, or
// work it posts to the main thread, is drawn by the next pass.
#include "FrameMarkStage.h"

#include "base/Scheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace kite::test {

TEST(FrameMarkThreads, AMarkRaisedOnAnotherThreadIsDrawnByTheNextPass)
{
    FrameMarkStage stage;
    std::thread other([] { Director::setNeedsDraw(); });
    other.join();
    EXPECT_EQ(stage.frame(), 1);
    EXPECT_EQ(stage.frame(), 0);
}

TEST(FrameMarkThreads, WorkPostedFromAnotherThreadIsDrawnWithItsPass)
{
    FrameMarkStage stage;
    std::atomic<bool> ran{false};
    Scheduler* scheduler = FrameMarkStage::director()->getScheduler();
    std::thread other([scheduler, &ran] { scheduler->postToMainThread([&ran] { ran = true; }); });
    other.join();
    EXPECT_EQ(stage.frame(), 1);
    EXPECT_TRUE(ran);
    EXPECT_EQ(stage.frame(), 0);
}

} // namespace kite::test
