// Clients that never read, flood, trickle or upload in pieces: the others
// are served all the while and the main thread never waits on a socket.
#include "2d/Scene.h"
#include "ConsoleClient.h"
#include "FrameWatchdog.h"
#include "LargeScene.h"
#include "console/Console.h"
#include "console/ConsoleUpload.h"
#include "platform/FileUtils.h"

#include "../../support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace {

using kite::Console;
using kite::test::ConsoleClient;
using kite::test::TempFolder;
using namespace std::chrono_literals;

// A client served while others misbehave gets each reply well within this,
// even on a loaded machine; a console held by one client for a socket's
// timeout (ten seconds) misses it.
constexpr std::chrono::seconds kPromptly{8};

class ConsoleUnrulyClientsTest : public testing::Test {
protected:
    void SetUp() override
    {
        kite::FileUtils::getInstance()->setWritablePath(folder.path() + "/");
        ASSERT_TRUE(console.listenOnTCP(0));
    }

    void TearDown() override
    {
        console.stop();
        kite::Director::getInstance()->getScheduler()->update(0);
        kite::FileUtils::getInstance()->setWritablePath("");
    }

    std::unique_ptr<ConsoleClient> connect()
    {
        auto client = std::make_unique<ConsoleClient>(console.getPort(), console.listensOnIPv6());
        EXPECT_TRUE(client->connected());
        return client;
    }

    // A console-thread reply and a main-thread reply, each in time, while
    // between runs the other clients' doings.
    static void expectServed(ConsoleClient& client, const std::function<void()>& between)
    {
        ASSERT_TRUE(client.waitFor("> ", kPromptly, between)) << "no prompt";
        client.take();
        ASSERT_TRUE(client.send("version\n"));
        EXPECT_TRUE(client.waitFor("kite-1.0\n> ", kPromptly, between));
        client.take();
        ASSERT_TRUE(client.send("fps\n"));
        EXPECT_TRUE(client.waitFor("FPS is: off\n> ", kPromptly, between));
        client.take();
    }

    TempFolder folder;
    Console console;
};

// The scene-graph reports are made and queued on the main thread, far
// more of them than the sockets' buffers hold.
TEST_F(ConsoleUnrulyClientsTest, AClientThatNeverReadsIsDroppedWithoutHoldingUpTheMainThread)
{
    kite::Director* director = kite::Director::getInstance();
    kite::Scene* scene = kite::test::runSceneOfManyNodes(5000);
    ASSERT_EQ(director->getRunningScene(), scene);

    auto deaf = connect();
    ASSERT_TRUE(deaf->send(kite::test::sceneGraphRequests(400)));

    kite::Scheduler* scheduler = director->getScheduler();
    std::chrono::steady_clock::duration longestStep{};
    bool dropped = false;
    // A main thread waiting on the deaf client's socket would wait for ever:
    // past the bound the client goes, which ends the wait, and the test
    // fails.
    kite::test::FrameWatchdog watchdog(2 * kPromptly, [&deaf] { deaf->sever(); });
    // A dropped client's socket is closed: what it sends then is refused.
    const auto frame = [&] {
        const auto start = std::chrono::steady_clock::now();
        watchdog.run([scheduler] { scheduler->update(0); });
        longestStep = std::max(longestStep, std::chrono::steady_clock::now() - start);
        dropped = dropped || deaf->sendSome("x", 1) < 0;
    };
    auto other = connect();
    other->setStepping(false);
    expectServed(*other, frame);

    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!dropped && std::chrono::steady_clock::now() < deadline) {
        frame();
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(dropped) << "a client reading none of its replies stays connected";
    EXPECT_LT(longestStep, kPromptly) << "the main thread waited on a socket";
    auto last = connect();
    last->setStepping(false);
    expectServed(*last, frame);

    console.stop();
    director->end();
    director->mainLoop();
}

// Ten megabytes without a line feed, none of the replies read.
TEST_F(ConsoleUnrulyClientsTest, AFloodingClientHoldsUpNoOne)
{
    auto flood = connect();
    const std::string piece(64 * 1024, 'a');
    constexpr size_t kFlood = 10u << 20;
    size_t sent = 0;
    bool cut = false;
    const auto push = [&] {
        if (cut || sent >= kFlood) {
            return;
        }
        const ssize_t n = flood->sendSome(piece.data(), std::min(piece.size(), kFlood - sent));
        cut = n < 0;
        sent += n > 0 ? static_cast<size_t>(n) : 0;
    };
    // Clients come and go until the console has taken the flood or cut it
    // off; a console that reads and answers it in turn stops serving them.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!cut && sent < kFlood && std::chrono::steady_clock::now() < deadline && !HasFailure()) {
        expectServed(*connect(), push);
    }
    EXPECT_TRUE(cut || sent == kFlood) << sent << " bytes of the flood taken";
}

// One byte at a time, never a whole line: new clients still get their
// prompt, and every client its replies.
TEST_F(ConsoleUnrulyClientsTest, AClientSendingAByteAtATimeHoldsUpNoOne)
{
    auto slow = connect();
    ASSERT_EQ(slow->readUntil("> ", kPromptly), "> ");
    const auto trickle = [&] { slow->sendSome("v", 1); };
    auto first = connect();
    expectServed(*first, trickle);
    auto second = connect();
    expectServed(*second, trickle);
}

TEST_F(ConsoleUnrulyClientsTest, AnUploadInPiecesHoldsUpNoOneAndTheRestOfItsLineRunsAfterIt)
{
    auto uploader = connect();
    ASSERT_EQ(uploader->readUntil("> "), "> ");
    const std::string uploads = folder / kite::ConsoleUpload::kFolderName;
    ASSERT_TRUE(uploader->send("upload piece.txt aGVs"));
    auto other = connect();
    expectServed(*other, {});
    ASSERT_TRUE(uploader->send("bG8=\n"));
    EXPECT_EQ(uploader->readUntil("> "), "> ");
    EXPECT_EQ(TempFolder::read(uploads + "/piece.txt"), "hello");

    // An upload among a line's commands takes the input after the line.
    ASSERT_TRUE(uploader->send("version|upload|version\nworld.txt d29ybGQ=\n"));
    EXPECT_EQ(uploader->readUntil("> "), "kite-1.0\nkite-1.0\n> ");
    EXPECT_EQ(TempFolder::read(uploads + "/world.txt"), "world");
}

} // namespace
