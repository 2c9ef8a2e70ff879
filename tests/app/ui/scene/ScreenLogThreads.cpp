#include "ui/scene/main/ScreenLog.h"

#include "VisibleArea.h"

#include "base/AutoreleasePool.h"
#include "base/Director.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Device threads log and change lines while the main thread runs the
// per-frame update and makes their labels; the cap holds once they are done.
TEST(ScreenLogThreads, LoggingWhileUpdating)
{
    VisibleArea area(800.0f, 600.0f);
    kite::AutoreleasePool pool;
    auto* log = new ScreenLog();
    log->setLevelMask(31);
    log->setLifetime(15.0f);
    std::vector<std::thread> writers;
    for (int t = 0; t < 3; ++t) {
        writers.emplace_back([log, t] {
            for (int i = 0; i < 300; ++i) {
                screenLogMessage* line = log->log(static_cast<ScreenLogLevel>(1 << (i % 5)), "thread %d line %d", t, i);
                log->updateMessage(line, "thread %d line %d again", t, i);
            }
        });
    }
    for (int frame = 0; frame < 200; ++frame)
        log->update(0.016f);
    for (std::thread& writer : writers)
        writer.join();
    log->update(0.016f);
    EXPECT_EQ(log->lineCount(), ScreenLog::maxLines);
    EXPECT_EQ(log->getChildrenCount(), static_cast<int64_t>(ScreenLog::maxLines));
    log->release();
    pool.clear();
}

} // namespace
