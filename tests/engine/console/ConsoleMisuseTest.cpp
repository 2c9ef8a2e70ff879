// The console used past its limits: gestures and sizes no window has,
// more clients than it serves, a process out of descriptors, a client that
// stops sending before its answers came, and sends from the wrong thread.
#include "ConsoleClient.h"
#include "console/Console.h"
#include "console/ConsoleClients.h"
#include "console/ConsoleUpload.h"
#include "console/Log.h"

#include "../../support/LoggedLines.h"
#include "../../support/ScratchWritablePath.h"
#include "../../support/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using kite::Console;
using kite::test::ConsoleClient;
using namespace std::chrono_literals;

// Descriptors taken until the process has none left, given back on
// destruction with the limit it had.
class DescriptorsExhausted {
public:
    DescriptorsExhausted()
    {
        getrlimit(RLIMIT_NOFILE, &_limit);
        // open returns the lowest free number, so this finds where the free descriptors start; it
        // is closed again at once.
        int highest = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        ::close(highest);
        rlimit lowered = _limit;
        // Lowering the limit to just above that number keeps the loop below short, however high
        // the process's real limit is.
        lowered.rlim_cur = static_cast<rlim_t>(highest) + 8;
        setrlimit(RLIMIT_NOFILE, &lowered);
        // Runs until open fails, and so also fills gaps among the lower numbers.
        for (int taken; (taken = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) {
            _taken.push_back(taken);
        }
    }
    ~DescriptorsExhausted()
    {
        giveOneBack();
        for (const int taken : _taken) {
            ::close(taken);
        }
        setrlimit(RLIMIT_NOFILE, &_limit);
    }
    // Frees one descriptor, for the test's own end of a connection.
    void giveOneBack()
    {
        if (!_taken.empty()) {
            ::close(_taken.back());
            // Forgotten once closed, so that the destructor does not close a number that may by
            // then belong to someone else.
            _taken.pop_back();
        }
    }

private:
    rlimit _limit{};
    std::vector<int> _taken;
};

double processSeconds()
{
    // Counts the CPU time of all the process's threads, the console's included; a thread that
    // sleeps adds nothing.
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

bool logged(const std::string& part)
{
    return std::any_of(kite::test::loggedLines.begin(), kite::test::loggedLines.end(),
                       [&](const std::string& line) { return line.find(part) != std::string::npos; });
}

// One scenario of the table below; run does its own setup and checks.
struct ConsoleMisuseRow {
    const char* name;
    std::function<void()> run;
};

class ConsoleMisuseTest : public testing::Test {
protected:
    void SetUp() override
    {
        kite::test::loggedLines.clear();
        kite::setLogForwarder(kite::test::keepLoggedLine);
    }

    void TearDown() override
    {
        // The console goes first, so that it can post nothing more; the update then runs what it
        // left with the scheduler. The log forwarder is removed last and still catches lines
        // logged on the way.
        console.reset();
        kite::Director::getInstance()->getScheduler()->update(0);
        kite::setLogForwarder(nullptr);
    }

    void start()
    {
        console = std::make_unique<Console>();
        // Port 0 lets the system pick a free port, which connect() then reads back from the
        // console.
        ASSERT_TRUE(console->listenOnTCP(0));
    }

    std::unique_ptr<ConsoleClient> connect()
    {
        auto client = std::make_unique<ConsoleClient>(console->getPort(), console->listensOnIPv6());
        EXPECT_TRUE(client->connected());
        return client;
    }

    // Returns the reply up to and including the next prompt. The greeting's prompt must have been
    // read beforehand, or each answer would be matched with the line before it.
    std::string ask(ConsoleClient& client, const std::string& line)
    {
        EXPECT_TRUE(client.send(line));
        return client.readUntil("> ");
    }

    // Where the console would put uploads: never the real home's folder.
    kite::test::TempFolder folder;
    kite::test::ScratchWritablePath writable{folder.path()};
    // Declared last and therefore destroyed first, before the writable path and the folder it may
    // still be using.
    std::unique_ptr<Console> console;
};

TEST_F(ConsoleMisuseTest, WhatTheConsoleCannotServeIsRefusedOrBounded)
{
    const std::string invalidTouch = "touch: invalid arguments.\n> ";
    const ConsoleMisuseRow rows[] = {
        {"a swipe across a window moves a few hundred times, spaced along it",
         [] {
             const auto moves = Console::swipeMoves(0, 0, 16384, 0);
             ASSERT_EQ(moves.size(), static_cast<size_t>(Console::kMaxSwipeMoves));
             // N moves divide the span into N + 1 equal steps, so the first move lies one step in
             // and the last one step short of the end.
             const float step = 16384.0f / static_cast<float>(Console::kMaxSwipeMoves + 1);
             EXPECT_FLOAT_EQ(moves.front().first, step);
             EXPECT_FLOAT_EQ(moves.back().first, 16384.0f - step);
         }},
        {"swipes from one client wait for the main thread instead of piling onto one frame",
         [&] {
             start();
             auto client = connect();
             ASSERT_EQ(client->readUntil("> "), "> ");
             std::string swipes;
             for (int i = 0; i < 300; ++i) {
                 swipes += "touch swipe 0 0 16384 0\n";
             }
             // Must come before the waits: a stepping client would run the scheduler inside
             // receiveSome and drain the posted work being counted.
             client->setStepping(false);
             ASSERT_TRUE(client->send(swipes + "version\n"));
             // Unstepped, the main thread answers nothing: the console runs
             // the lines whose work fits the client's bound and holds the
             // rest, so their prompts cannot all come.
             kite::Scheduler* scheduler = kite::Director::getInstance()->getScheduler();
             const size_t bound = kite::ConsoleClients::kMaxWaitingWork;
             // Reaching the bound shows that the console has taken in lines and filled the
             // client's allowance.
             ASSERT_TRUE(client->waitUntil(
                 [&](const std::string&) { return scheduler->getPostedFunctionCount() >= bound; }, 30s));
             // Counts prompts without overlap by resuming two characters past each match.
             const auto prompts = [](const std::string& received) {
                 size_t count = 0;
                 for (size_t at = received.find("> "); at != std::string::npos; at = received.find("> ", at + 2)) {
                     ++count;
                 }
                 return count;
             };
             EXPECT_LE(prompts(client->received()), bound) << "every swipe was posted at once";
             // What waits as a frame begins the frame runs, the client's
             // commands and nothing else here; the console posts no more
             // of them before some have answered.
             size_t mostInAFrame = 0;
             size_t framesWithWork = 0;
             // The version reply comes last in the input, so seeing it means the swipes before it
             // are done. The callback takes the place of the client's own stepping: it notes how
             // much work waits, then runs one frame.
             EXPECT_TRUE(client->waitFor("kite-1.0\n> ", 30s, [&] {
                 const size_t waiting = scheduler->getPostedFunctionCount();
                 mostInAFrame = std::max(mostInAFrame, waiting);
                 framesWithWork += waiting > 0 ? 1 : 0;
                 scheduler->update(0);
             }));
             EXPECT_LE(mostInAFrame, bound) << "one frame ran a client's whole backlog";
             // A frame runs at most bound functions, so 300 swipes need at least 300 / bound
             // frames that have work.
             EXPECT_GE(framesWithWork, 300 / bound) << "the swipes took a few frames";
         }},
        {"touches at no finite point are refused",
         [&] {
             start();
             auto client = connect();
             ASSERT_EQ(client->readUntil("> "), "> ");
             // 1e39 is beyond the largest float, about 3.4e38, and turns infinite when narrowed.
             EXPECT_EQ(ask(*client, "touch tap 1e39 5\n"), invalidTouch);
             // Both ends are infinite here, and infinity minus infinity is NaN, which a check for
             // infinity alone would let through.
             EXPECT_EQ(ask(*client, "touch swipe 1e39 0 1e39 0\n"), invalidTouch) << "a NaN span";
             EXPECT_EQ(ask(*client, "touch swipe 0 5 -1e39 5\n"), invalidTouch);
             // An ordinary tap still works, so the refusals above are down to the coordinates.
             EXPECT_EQ(ask(*client, "touch tap 10 20\n"), "> ");
         }},
        {"a resolution past int or not an integer gets the command's error",
         [&] {
             start();
             auto client = connect();
             ASSERT_EQ(client->readUntil("> "), "> ");
             for (const char* line : {"resolution 99999999999 600 0\n", "resolution 800.5 600 0\n",
                                      "resolution 800 600 zero\n", "resolution wide 600\n"}) {
                 EXPECT_EQ(ask(*client, line), "resolution: invalid arguments.\n> ") << line;
             }
         }},
        {"a client past the cap gets one line and is closed; a freed place serves the next",
         [&] {
             start();
             std::vector<std::unique_ptr<ConsoleClient>> served;
             for (size_t i = 0; i < Console::kMaxClients; ++i) {
                 served.push_back(connect());
                 // Waiting for the greeting makes sure that this client holds its place before the
                 // next one connects.
                 ASSERT_EQ(served.back()->readUntil("> "), "> ");
             }
             auto extra = connect();
             EXPECT_EQ(extra->readUntil("\n"), "The console serves 16 clients at most: try again later.\n");
             EXPECT_TRUE(extra->waitForClose());
             served.front()->close();
             // The console closes its end of the freed place on its next pass.
             const auto deadline = std::chrono::steady_clock::now() + 20s;
             std::string greeting;
             // Retries because a connection made before the console notices the closed one still
             // meets the cap. The refusal has no prompt in it, so greeting is then empty and the
             // loop goes on.
             while (greeting != "> " && std::chrono::steady_clock::now() < deadline) {
                 auto next = connect();
                 greeting = next->readUntil("> ", 2s);
             }
             EXPECT_EQ(greeting, "> ");
         }},
        {"out of descriptors, the console waits for one instead of spinning on accept",
         [&] {
             start();
             double spent = 0;
             {
                 // Taken after start(), so the console already has its own descriptors and lacks
                 // just the one that accept needs.
                 DescriptorsExhausted exhausted;
                 exhausted.giveOneBack();
                 // Uses up the descriptor given back. The connection succeeds all the same,
                 // because the kernel completes it in the listen queue before the console accepts
                 // it.
                 ConsoleClient waiting(console->getPort(), console->listensOnIPv6());
                 ASSERT_TRUE(waiting.connected());
                 // Measured over one second of sleeping in this thread; a console retrying accept
                 // without a pause would use close to a full CPU second.
                 const double before = processSeconds();
                 const auto wakeAt = std::chrono::steady_clock::now() + 1s;
                 while (std::chrono::steady_clock::now() < wakeAt) {
                     ::poll(nullptr, 0, 50);
                 }
                 spent = processSeconds() - before;
                 waiting.close();
             }
             EXPECT_LT(spent, 0.3) << "CPU seconds the console spent in one second";
             EXPECT_TRUE(logged("no descriptor free for a new client"));
             auto later = connect();
             EXPECT_EQ(later->readUntil("> "), "> ") << "served once descriptors are free";
         }},
        {"a client that stops sending gets the answers of its main-thread commands",
         [&] {
             start();
             auto client = connect();
             // version is answered at once, while the fps replies wait for the main thread. The
             // expected text is thus the greeting prompt, the version with its prompt, two bare
             // prompts for the fps lines, and then both replies.
             ASSERT_TRUE(client->send("version\nfps\nfps\n"));
             client->shutdownWriting();
             // Each line's prompt, then the main thread's replies with theirs.
             EXPECT_EQ(client->readUntil("FPS is: off\n> FPS is: off\n> "),
                       "> kite-1.0\n> > > FPS is: off\n> FPS is: off\n> ");
             EXPECT_TRUE(client->waitForClose());
         }},
        {"a send outside a reply capture on a thread not the console's is refused and logged",
         [] {
             int ends[2] = {-1, -1};
             ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
             // The test's thread is not the console's, so the call must report 0 bytes sent; the
             // empty peer socket then makes the non-blocking recv return -1.
             EXPECT_EQ(Console::Utility::sendText(ends[0], std::string("hello\n")), 0);
             char got[8];
             EXPECT_EQ(::recv(ends[1], got, sizeof got, MSG_DONTWAIT), -1) << "nothing reached the socket";
             EXPECT_TRUE(logged("only the console's thread sends to a socket"));
             ::close(ends[0]);
             ::close(ends[1]);
         }},
        {"a refused upload takes its data up to the line feed, and one without a name leaves the next line",
         [&] {
             // A file stands where the upload folder would be made: every
             // name that passes is one the console cannot create.
             folder.write(kite::ConsoleUpload::kFolderName, "");
             start();
             auto client = connect();
             ASSERT_EQ(client->readUntil("> "), "> ");
             const std::string version = "kite-1.0\n> ";
             // The slash makes the name invalid. Had the data after it been left in the input, it
             // would be taken for a command and the version reply below would not match.
             EXPECT_EQ(ask(*client, "upload a/b.txt aGVsbG8=\n"), "upload: invalid file name!\n> ");
             EXPECT_EQ(ask(*client, "version\n"), version);
             // The ";version" belongs to the upload's data and is dropped with it, so one error
             // comes back and no version text.
             EXPECT_EQ(ask(*client, "upload fine.txt aGVsbG8=;version\n"), "can't create file!\n> ");
             EXPECT_EQ(ask(*client, "version\n"), version);
             // Here the line feed has already ended the command, so skipping to another one would
             // swallow the version line that follows.
             EXPECT_EQ(ask(*client, "upload \n"), "upload: invalid args! Type 'help' for options\n> ");
             EXPECT_EQ(ask(*client, "version\n"), version);
             EXPECT_EQ(ask(*client, "upload named.txt\n"), "upload: invalid args! Type 'help' for options\n> ");
             EXPECT_EQ(ask(*client, "version\n"), version);
         }},
        {"without a wake-up descriptor the console does not start, and says why",
         [&] {
             {
                 DescriptorsExhausted exhausted;
                 // Built while no descriptor is free, so it gets no wake-up descriptor. The block
                 // then releases the others, which shows that listening fails for that reason and
                 // not for want of a socket.
                 console = std::make_unique<Console>();
             }
             EXPECT_FALSE(console->listenOnTCP(0));
             EXPECT_FALSE(console->isRunning());
             EXPECT_TRUE(logged("no wake-up descriptor"));
         }},
    };
    for (const ConsoleMisuseRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Clears earlier rows' lines, so that logged() answers for this row alone.
        kite::test::loggedLines.clear();
        row.run();
        // A failed ASSERT inside a row returns from its lambda only, so this cleanup still runs
        // and the next row starts without a console or leftover posted work.
        console.reset();
        kite::Director::getInstance()->getScheduler()->update(0);
    }
}

} // namespace
