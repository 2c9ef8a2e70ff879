/*
 * Tests which lines the on-screen log accepts, how long they live and how many it keeps. Expiry is
 * checked by handing updateAt a chosen time, so no test sleeps; one test goes through the
 * Director's scheduler instead, as a running frame does.
 */
#include "core/ScreenLog.h"

#include "core/Time.h"

#include "base/Director.h"
#include "base/Scheduler.h"

#include <gtest/gtest.h>

namespace {

// Mask 31 is 1 + 2 + 4 + 8 + 16, so these five levels pass and 32 does not. The caller owns the
// returned log.
ScreenLog* startUpLog()
{
    auto* log = new ScreenLog();
    log->setLevelMask(31);
    log->setLifetime(15.0f);
    return log;
}

TEST(ScreenLog, AddsOnlyLevelsInTheMask)
{
    std::unique_ptr<ScreenLog> log(startUpLog());
    for (int level : {1, 2, 4, 8, 16})
        EXPECT_NE(log->log(level, "level %d", level), nullptr) << level;
    EXPECT_EQ(log->log(32, "level %d", 32), nullptr);
    // Level 8 is in the mask, so it is the null format that is refused.
    EXPECT_EQ(log->log(8, nullptr), nullptr);
    EXPECT_EQ(log->lineCount(), 5u);

    ScreenLog fresh; // the mask starts at 0: nothing is added
    EXPECT_EQ(fresh.log(1, "x"), nullptr);
    EXPECT_FLOAT_EQ(fresh.getLifetimeMs(), 5000.0f);
}

TEST(ScreenLog, LinesExpireAfterTheirLifetime)
{
    std::unique_ptr<ScreenLog> log(startUpLog());
    // The line's timestamp lies between before and after. At before + 15000 it is at most 15000 ms
    // old and stays; at after + 15001 it is at least 15001 ms old and goes.
    const int64_t before = currentTimeMillis();
    log->log(1, "old");
    const int64_t after = currentTimeMillis();
    log->updateAt(before + 15000);
    EXPECT_EQ(log->lineCount(), 1u);
    log->updateAt(after + 15001);
    EXPECT_EQ(log->lineCount(), 0u);
}

TEST(ScreenLog, AChangedLineLivesAnew)
{
    std::unique_ptr<ScreenLog> log(startUpLog());
    screenLogMessage* line = log->log(4, "first");
    ASSERT_NE(line, nullptr);
    line->dirty = false;
    // Unless the update renews the timestamp, the line would be 24000 ms old at the check below,
    // past its 15000.
    line->timestamp -= 14000;
    log->updateMessage(line, "second %s", "text");
    EXPECT_TRUE(line->dirty);
    log->updateAt(currentTimeMillis() + 10000);
    EXPECT_EQ(log->lineTexts(), std::list<std::string>{"second text"});

    // A line already dropped is left alone.
    log->clear();
    log->updateMessage(line, "gone");
    EXPECT_EQ(log->lineCount(), 0u);
}

TEST(ScreenLog, KeepsTheNewest101Lines)
{
    std::unique_ptr<ScreenLog> log(startUpLog());
    for (int i = 0; i < 150; ++i)
        log->log(2, "line %d", i);
    // One frame of the scheduler runs the log's update.
    kite::Director::getInstance()->getScheduler()->update(0.016f);
    const auto texts = log->lineTexts();
    ASSERT_EQ(texts.size(), 101u);
    EXPECT_EQ(texts.front(), "line 49");
    EXPECT_EQ(texts.back(), "line 149");

    // A destroyed log is off the scheduler.
    log.reset();
    kite::Director::getInstance()->getScheduler()->update(0.016f);
}

TEST(ScreenLog, CutsLongTexts)
{
    std::unique_ptr<ScreenLog> log(startUpLog());
    const std::string longText(10000, 'x');
    screenLogMessage* line = log->log(1, "%s", longText.c_str());
    ASSERT_NE(line, nullptr);
    // An overlong text is shortened, not refused.
    EXPECT_EQ(line->text.size(), 8190u);
}

} // namespace
