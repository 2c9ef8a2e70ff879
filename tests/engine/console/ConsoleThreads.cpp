#include "ConsoleClient.h"
#include "console/Console.h"
#include "console/Log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::thread> startLoggers(int threads, int lines, const char* label)
{
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([t, lines, label] {
            for (int i = 0; i < lines; ++i) {
                kite::log("%s %d line %d", label, t, i);
            }
        });
    }
    return workers;
}

void joinAll(std::vector<std::thread>& workers)
{
    for (std::thread& worker : workers) {
        worker.join();
    }
}

// Lines logged from several threads reach a client whole, each once; a
// stop while threads go on logging drops what is left without harm.
TEST(ConsoleThreadsTest, LogLinesFromManyThreadsReachAClientWhole)
{
    kite::Console console;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(console.listenOnTCP(0));
    kite::test::ConsoleClient client(console.getPort(), console.listensOnIPv6());
    ASSERT_EQ(client.readUntil("> "), "> ");
    ASSERT_TRUE(client.send("debugmsg on\n"));
    ASSERT_EQ(client.readUntil("> "), "> ");

    std::vector<std::thread> workers = startLoggers(4, 50, "worker");
    joinAll(workers);
    kite::log("last line");
    ASSERT_TRUE(client.waitFor("last line\n"));
    std::istringstream lines(client.take());
    int count = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line != "last line") {
            EXPECT_EQ(line.rfind("worker ", 0), 0u) << line;
            ++count;
        }
    }
    EXPECT_EQ(count, 200);

    std::vector<std::thread> late = startLoggers(4, 50, "late");
    console.stop();
    joinAll(late);
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(console.isRunning());
}

} // namespace
