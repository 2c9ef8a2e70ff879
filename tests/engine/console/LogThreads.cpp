/*
 * Logs from four threads at once, first with a fixed forwarder and then while another thread keeps
 * switching it, and checks that the captured lines are complete in number and each begins as a
 * line should. The counter is atomic because several threads may be in the forwarder together.
 */
#include "console/Log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

std::atomic<int> forwardedLines{0};
void countLine(const char*) { forwardedLines.fetch_add(1); }

void logFromThreads(int threads, int lines)
{
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([t, lines] {
            for (int i = 0; i < lines; ++i) {
                kite::log("worker %d line %d", t, i);
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
}

} // namespace

TEST(LogThreadsTest, ConcurrentLinesStayWholeAndForwarderMaySwitch)
{
    forwardedLines = 0;
    kite::setLogForwarder(countLine);
    testing::internal::CaptureStdout();
    logFromThreads(4, 50);

    std::atomic<bool> done{false};
    std::thread toggler([&done] {
        while (!done.load()) {
            kite::setLogForwarder(nullptr);
            kite::setLogForwarder(countLine);
        }
    });
    logFromThreads(4, 50);
    done = true;
    toggler.join();
    // Cleared after the join, since the switching thread leaves `countLine` set when it stops.
    kite::setLogForwarder(nullptr);
    const std::string out = testing::internal::GetCapturedStdout();

    // The first 200 lines are all counted; of the second 200, those that meet a null forwarder are
    // not.
    EXPECT_GE(forwardedLines.load(), 200);
    EXPECT_LE(forwardedLines.load(), 400);
    int lines = 0;
    size_t start = 0;
    for (size_t end = out.find('\n'); end != std::string::npos; end = out.find('\n', start)) {
        EXPECT_EQ(out.compare(start, 7, "worker "), 0) << out.substr(start, end - start);
        ++lines;
        start = end + 1;
    }
    EXPECT_EQ(lines, 400);
}
