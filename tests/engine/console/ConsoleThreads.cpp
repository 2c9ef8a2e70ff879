#include "ConsoleClient.h"
#include "LargeScene.h"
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

size_t occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

// The main thread's replies, lines logged on other threads and the network
// thread's own replies share each client's queue: a reading client gets
// every one whole while another client, reading nothing, piles up replies
// made on the main thread until it is dropped.
TEST(ConsoleThreadsTest, QueuedRepliesAndLogLinesReachAReaderWhileANonReaderPilesUp)
{
    kite::Console console;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(console.listenOnTCP(0));
    kite::test::ConsoleClient reader(console.getPort(), console.listensOnIPv6());
    ASSERT_EQ(reader.readUntil("> "), "> ");
    ASSERT_TRUE(reader.send("debugmsg on\n"));
    ASSERT_EQ(reader.readUntil("> "), "> ");

    // Scene-graph reports of a large scene, far more than the sockets'
    // buffers hold; a small receive buffer leaves them in the console's
    // queue.
    kite::Director* director = kite::Director::getInstance();
    kite::test::runSceneOfManyNodes(5000);
    kite::test::ConsoleClient deaf(console.getPort(), console.listensOnIPv6(), 4096);
    ASSERT_TRUE(deaf.send(kite::test::sceneGraphRequests(400)));

    constexpr size_t kAsked = 100;
    std::vector<std::thread> workers = startLoggers(4, 50, "worker");
    std::string asks;
    for (size_t i = 0; i < kAsked; ++i) {
        asks += "fps|version\n";
    }
    ASSERT_TRUE(reader.send(asks));
    joinAll(workers);
    kite::log("last line");
    EXPECT_TRUE(reader.waitUntil([](const std::string& received) {
        return occurrences(received, "FPS is: off\n> ") == kAsked && occurrences(received, "kite-1.0\n> ") == kAsked &&
               received.find("last line\n") != std::string::npos;
    }));
    // A line logged between two replies follows a prompt on its line.
    EXPECT_EQ(occurrences(reader.take(), "worker "), 200u);
    EXPECT_TRUE(deaf.waitForClose()) << "a client reading none of its replies stays connected";
    console.stop();
    director->end();
    director->mainLoop();
    testing::internal::GetCapturedStdout();
}

} // namespace
