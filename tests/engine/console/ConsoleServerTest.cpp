/*
 * Drives a live console over TCP and compares its replies, mostly byte for byte. The fixture
 * points the writable path at a temporary folder and listens on port 0, so the system picks a free
 * port that clients then ask the console for. A test connects, swallows the first prompt, sends
 * lines and reads up to the next prompt. Some replies are made on the main thread and posted
 * there, so they can arrive out of step with the line's own prompt; those tests wait for a text
 * instead of one prompt. Writable path and statistics flag are shared by the whole process, so
 * teardown puts them back.
 */
#include "ConsoleClient.h"
#include "console/Console.h"
#include "console/ConsoleUpload.h"
#include "console/Log.h"
#include "platform/FileUtils.h"

#include "../../support/RunCommand.h"
#include "../../support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using kite::Console;
using kite::test::ConsoleClient;
using kite::test::TempFolder;

class ConsoleServerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Uploads land below the writable path, so it is set before the console can take a client.
        kite::FileUtils::getInstance()->setWritablePath(folder.path() + "/");
        ASSERT_TRUE(console.listenOnTCP(0));
        ASSERT_GT(console.getPort(), 0);
    }

    void TearDown() override
    {
        // Stop comes first so that no client can post more work; the scheduler step then runs what
        // is already posted while the console still exists. The director outlives the test, and
        // the next one expects statistics to be off.
        console.stop();
        kite::Director::getInstance()->getScheduler()->update(0);
        kite::Director::getInstance()->setDisplayStats(false);
        kite::FileUtils::getInstance()->setWritablePath("");
    }

    // A connected client that has received its first prompt.
    std::unique_ptr<ConsoleClient> connect()
    {
        auto client = std::make_unique<ConsoleClient>(console.getPort(), console.listensOnIPv6());
        EXPECT_TRUE(client->connected());
        // Taking the prompt here lets the next read start at the reply to the first line sent.
        EXPECT_EQ(client->readUntil("> "), "> ");
        return client;
    }

    // What one line brings back up to and including its prompt.
    static std::string ask(ConsoleClient& client, const std::string& line)
    {
        // EXPECT, not ASSERT, because ASSERT needs a function returning void. The read ends at the
        // first "> ", so this suits only replies without that text inside them.
        EXPECT_TRUE(client.send(line));
        return client.readUntil("> ");
    }

    std::string uploadFolder() const { return folder / kite::ConsoleUpload::kFolderName; }

    // Declared before the console, so it is destroyed after it.
    TempFolder folder;
    Console console;
};

std::string unknown(const std::string& command) { return "Unknown command " + command + ". Type 'help' for options\n"; }

// Not the same as unknown(""), which would leave a space before the full stop.
const std::string kEmptyCommand = "Unknown command. Type 'help' for options\n";

TEST_F(ConsoleServerTest, LinesRunTheirCommandsAndEndInOnePrompt)
{
    auto client = connect();
    struct Case {
        std::string line;
        std::string reply;
    };
    // A line is cut at each '|' and its parts run in order, with one prompt at the end:
    // "version||version" gives the version, the empty-command message, then the version. A bare
    // newline gives only the prompt, while blanks count as an empty command. The numbers sit at
    // the limits: 16384 is accepted as a width and 16385 is not, 1e39 is beyond the range of a
    // float, and policies 0 and 4 pass while -1 and 5 fail.
    const std::vector<Case> cases = {
        {"version\n", "kite-1.0\n> "},
        {"version|version\r\n", "kite-1.0\nkite-1.0\n> "},
        {"|version\n", kEmptyCommand + "> "},
        {"version||version\n", "kite-1.0\n" + kEmptyCommand + "> "},
        {"foo bar\n", unknown("foo bar") + "> "},
        {"version|foo|version\n", "kite-1.0\n" + unknown("foo") + "> "},
        {"\n", "> "},
        {"   \n", kEmptyCommand + "> "},
        {"upload\n", "upload: invalid args! Type 'help' for options\n> "},
        {"touch tap 10 abc\n", "touch: invalid arguments.\n> "},
        {"touch tap 10 20 30\n", "touch: invalid arguments.\n> "},
        {"touch swipe 1 2 3\n", "touch: invalid arguments.\n> "},
        {"touch swipe 0 0 16385 0\n", "touch: invalid arguments.\n> "},
        {"touch swipe 1 2 0 1e39\n", "touch: invalid arguments.\n> "},
        {"director\n", "> "},
        {"debugmsg\n", "Debug message is: off\n> "},
        {"allocator\n",
         "allocator diagnostics not available. KITE_ENABLE_ALLOCATOR_DIAGNOSTICS must be set to 1 in kiteConfig\n> "},
        {"resolution help\n", "Change or print the window resolution. Args: [-h | help | width height "
                              "resolution_policy | ]\n> "},
        {"resolution 2147483647 2147483647 2\n", "resolution: invalid arguments.\n> "},
        {"resolution 200000 200000 1\n", "resolution: invalid arguments.\n> "},
        {"resolution 16385 600 2\n", "resolution: invalid arguments.\n> "},
        {"resolution -5 -5 -5\n", "resolution: invalid arguments.\n> "},
        {"resolution 800 -1 2\n", "resolution: invalid arguments.\n> "},
        {"resolution 800 600 -1\n", "resolution: invalid arguments.\n> "},
        {"resolution 800 600 5\n", "resolution: invalid arguments.\n> "},
        {"resolution 800 600 4|version\n", "kite-1.0\n> "},
        {"resolution 16384 16384 0\n", "> "},
        {"resolution 1024 768\n", "> "},
    };
    // All cases share one connection, so stray output from one line would show up in the reply to
    // the next.
    for (const Case& c : cases) {
        EXPECT_EQ(ask(*client, c.line), c.reply) << c.line;
    }
}

TEST_F(ConsoleServerTest, ALongLineRunsAsA511ByteLineAndThenTheRest)
{
    auto client = connect();
    // 600 bytes are read as 511 and then 89, the second part ending at the newline. Each part is a
    // command with its own reply and prompt.
    ASSERT_TRUE(client->send(std::string(600, 'a') + "\n"));
    EXPECT_EQ(client->readUntil("> "), unknown(std::string(511, 'a')) + "> ");
    EXPECT_EQ(client->readUntil("> "), unknown(std::string(89, 'a')) + "> ");
}

TEST_F(ConsoleServerTest, HelpListsEveryCommandInTabbedColumns)
{
    auto client = connect();
    const std::string help = ask(*client, "help\n");
    // rfind with position 0 looks only at the start of the text, so this is a "starts with" check.
    ASSERT_EQ(help.rfind("\nAvailable commands:\n", 0), 0u) << help;
    struct Row {
        const char* name;
        const char* tabs;
    };
    // With tab stops every 8 columns a name starts at column 8 and its help at column 32. "config"
    // ends at 14 and needs three tabs (16, 24, 32); "director" ends at 16 and needs two (24, 32).
    const Row rows[] = {{"allocator", "\t\t"},  {"config", "\t\t\t"},   {"debugmsg", "\t\t"},   {"director", "\t\t"},
                        {"exit", "\t\t\t"},     {"fileutils", "\t\t"},  {"fps", "\t\t\t"},      {"help", "\t\t\t"},
                        {"projection", "\t\t"}, {"resolution", "\t\t"}, {"scenegraph", "\t\t"}, {"texture", "\t\t\t"},
                        {"touch", "\t\t\t"},    {"upload", "\t\t\t"},   {"version", "\t\t\t"}};
    for (const Row& row : rows) {
        // The leading newline and tab tie the match to the start of a row, so a name inside some
        // help text does not count.
        const std::string start = std::string("\n\t") + row.name + row.tabs;
        const size_t at = help.find(start);
        ASSERT_NE(at, std::string::npos) << row.name;
        // No further tab may follow, which makes the number of tabs exact.
        EXPECT_NE(help[at + start.size()], '\t') << row.name;
    }
    EXPECT_NE(help.find("\tversion\t\t\tprint version string \n"), std::string::npos);
    // Two newlines from the heading and one for each of the 15 rows. A new command changes this
    // sum and needs a row in the table above.
    EXPECT_EQ(std::count(help.begin(), help.end(), '\n'), 2 + 15);

    const std::string director = ask(*client, "director help\n");
    EXPECT_EQ(director.rfind("director commands, type -h or [director help] to list supported directives\n", 0), 0u);
    for (const char* sub :
         {"\tpause\t\t\t", "\tresume\t\t\t", "\tstop\t\t\t", "\tstart\t\t\t", "\tend\t\t\texit this app.\n"}) {
        EXPECT_NE(director.find(sub), std::string::npos) << sub;
    }
    // The heading line plus five sub-commands.
    EXPECT_EQ(std::count(director.begin(), director.end(), '\n'), 6);
}

TEST_F(ConsoleServerTest, FpsAndVersionReply)
{
    auto client = connect();
    EXPECT_EQ(ask(*client, "version\n"), "kite-1.0\n> ");

    // fps reads the main thread's flag there: its reply and second prompt
    // may come before, inside or after the line's own reply and prompt.
    ASSERT_TRUE(client->send("fps|version\n"));
    const std::string fps = "FPS is: off\n> ";
    ASSERT_TRUE(client->waitFor(fps));
    // Both replies must be in before they are compared: 14 bytes for the fps one and 11 for the
    // version, 25 in all.
    ASSERT_TRUE(client->waitForLength(fps.size() + std::string("kite-1.0\n> ").size()));
    std::string both = client->take();
    // Cutting out the fps reply leaves the other whole wherever it fell: "kite-1.0\nFPS is: off\n>
    // > " also becomes "kite-1.0\n> ".
    both.erase(both.find(fps), fps.size());
    EXPECT_EQ(both, "kite-1.0\n> ");

    EXPECT_EQ(ask(*client, "fps on\n"), "> ");
    ASSERT_TRUE(client->send("fps\n"));
    EXPECT_TRUE(client->waitFor("FPS is: on\n> "));
    // waitFor leaves the text it found in the buffer; without this the next ask would stop at an
    // old prompt.
    client->take();
    EXPECT_TRUE(kite::Director::getInstance()->isDisplayStats());

    // Anything after "on" makes the argument text something else: off.
    EXPECT_EQ(ask(*client, "fps on now\n"), "> ");
    ASSERT_TRUE(client->send("fps\n"));
    EXPECT_TRUE(client->waitFor("FPS is: off\n> "));
}

TEST_F(ConsoleServerTest, UploadWritesBase64DataIntoItsOwnFolder)
{
    std::string bytes;
    for (int i = 0; i < 1000; ++i) {
        // 37 is odd, so any 256 steps in a row pass through every byte value, zero and newline
        // included.
        bytes.push_back(static_cast<char>((i * 37 + 11) % 256));
    }
    const std::string source = folder.write("source.bin", bytes);
    bool ok = false;
    // -w0 turns off line wrapping, since a newline in the text would end the upload line early.
    // The 1000 bytes become 1336 characters, more than the 511 bytes an ordinary line is cut at.
    const std::string encoded = kite::test::runCommand("base64 -w0 " + source, &ok);
    ASSERT_TRUE(ok);

    auto client = connect();
    EXPECT_EQ(ask(*client, "upload data.bin " + encoded + "\n"), "> ");
    EXPECT_EQ(TempFolder::read(uploadFolder() + "/data.bin"), bytes);
    // The file belongs in the upload folder, not directly in the writable path.
    EXPECT_FALSE(std::filesystem::exists(folder / "data.bin"));

    const std::string hello = kite::test::runCommand("printf hello | base64 -w0", &ok);
    ASSERT_TRUE(ok);
    // Pins the literal that the next test sends as its data.
    ASSERT_EQ(hello, "aGVsbG8=");
    EXPECT_EQ(ask(*client, "upload a.txt " + hello + "\n"), "> ");
    EXPECT_EQ(TempFolder::read(uploadFolder() + "/a.txt"), "hello");

    // An empty data line leaves an empty file.
    EXPECT_EQ(ask(*client, "upload empty.txt \n"), "> ");
    EXPECT_TRUE(std::filesystem::exists(uploadFolder() + "/empty.txt"));
    EXPECT_EQ(std::filesystem::file_size(uploadFolder() + "/empty.txt"), 0u);
}

TEST_F(ConsoleServerTest, UploadRefusesNamesOutsideItsFolderAndExistingFiles)
{
    auto client = connect();
    // A refused name takes its data with it.
    for (const char* name : {"a/b.txt", "../escape.txt", "..", "x:y", "a|b", "pct%"}) {
        ASSERT_TRUE(client->send(std::string("upload ") + name + " aGVsbG8=\n"));
        // One error and one prompt for each name: data left unread would come back as an unknown
        // command. "a|b" also shows that the bar does not split an upload line.
        EXPECT_EQ(client->readUntil("> "), "upload: invalid file name!\n> ") << name;
    }
    // From the upload folder, "../escape.txt" would end up here.
    EXPECT_FALSE(std::filesystem::exists(folder / "escape.txt"));

    EXPECT_EQ(ask(*client, "upload kept.txt aGVsbG8=\n"), "> ");
    // The second upload brings different data, so an overwrite would show in the content read
    // back.
    ASSERT_TRUE(client->send("upload kept.txt d29ybGQ=\n"));
    EXPECT_EQ(client->readUntil("> "), "can't create file!\n> ");
    EXPECT_EQ(TempFolder::read(uploadFolder() + "/kept.txt"), "hello");

    // A link planted in the folder is not followed.
    const std::string outside = folder.write("outside.txt", "untouched");
    // The folder already exists because the upload of kept.txt made it; creating the link would
    // throw otherwise.
    std::filesystem::create_symlink(outside, uploadFolder() + "/link.txt");
    ASSERT_TRUE(client->send("upload link.txt d29ybGQ=\n"));
    EXPECT_EQ(client->readUntil("> "), "can't create file!\n> ");
    EXPECT_EQ(TempFolder::read(outside), "untouched");
}

TEST_F(ConsoleServerTest, LogLinesReachEveryClientOnlyWhileForwardingIsOn)
{
    auto first = connect();
    auto second = connect();
    kite::log("before forwarding");
    EXPECT_EQ(ask(*first, "debugmsg on\n"), "> ");
    EXPECT_EQ(ask(*first, "debugmsg\n"), "Debug message is: on\n> ");
    // The first client switched forwarding on, but the setting belongs to the console, so the
    // second gets the line too.
    kite::log("forwarded line %d", 7);
    EXPECT_EQ(first->readUntil("forwarded line 7\n"), "forwarded line 7\n");
    EXPECT_EQ(second->readUntil("forwarded line 7\n"), "forwarded line 7\n");

    EXPECT_EQ(ask(*first, "debugmsg off\n"), "> ");
    kite::log("after forwarding");
    // The round trip gives a wrongly forwarded line the chance to arrive before the check.
    EXPECT_EQ(ask(*second, "version\n").find("after forwarding"), std::string::npos);
    EXPECT_EQ(first->take().find("before forwarding"), std::string::npos);
    EXPECT_EQ(second->take().find("before forwarding"), std::string::npos);
}

TEST_F(ConsoleServerTest, ExitClosesOnlyThatClientAndLateRepliesAreDropped)
{
    auto leaving = connect();
    auto staying = connect();
    // The configuration reply is posted to the main thread, which does not
    // run until the client has gone.
    leaving->setStepping(false);
    ASSERT_TRUE(leaving->send("config|version\n"));
    ASSERT_TRUE(leaving->waitFor("kite-1.0\n> "));
    ASSERT_TRUE(leaving->send("exit\n"));
    EXPECT_TRUE(leaving->waitForClose());
    // Exactly the version reply: neither the configuration nor a prompt after "exit" was sent.
    EXPECT_EQ(leaving->take(), "kite-1.0\n> ");

    // A newcomer may get the leaver's descriptor number: it must not get
    // the leaver's reply.
    auto newcomer = connect();
    // The newcomer's reads let the main thread run again, so the posted configuration reply comes
    // up now, and none of it may appear here.
    EXPECT_EQ(ask(*newcomer, "version\n"), "kite-1.0\n> ");
    EXPECT_EQ(ask(*staying, "version\n"), "kite-1.0\n> ");
}

TEST_F(ConsoleServerTest, ASecondListenFailsAndAStoppedConsoleStartsAgain)
{
    testing::internal::CaptureStdout();
    // The fixture is already listening, so this call must fail and leave the running server as it
    // was; the client below proves that it still answers.
    EXPECT_FALSE(console.listenOnTCP(0));
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find("Console already started. 'stop' it before calling 'listen' again"), std::string::npos);
    auto client = connect();
    EXPECT_EQ(ask(*client, "version\n"), "kite-1.0\n> ");

    console.stop();
    EXPECT_FALSE(console.isRunning());
    EXPECT_TRUE(client->waitForClose());
    testing::internal::CaptureStdout();
    ASSERT_TRUE(console.listenOnTCP(0));
    testing::internal::GetCapturedStdout();
    // The new server may have another port, which connect() asks for afresh.
    auto again = connect();
    EXPECT_EQ(ask(*again, "version\n"), "kite-1.0\n> ");
}

// Uses no fixture, because that would already be listening and the address has to be set first. A
// refused address must also leave the console able to listen once a loopback one is set.
TEST(ConsoleListenTest, ListensOnLoopbackOnly)
{
    Console console;
    console.setListenAddress("0.0.0.0");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(console.listenOnTCP(0));
    console.setListenAddress("127.0.0.1");
    EXPECT_TRUE(console.listenOnTCP(0));
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(console.listensOnIPv6());
    EXPECT_NE(said.find("Console: IPV4 server is listening on 127.0.0.1:" + std::to_string(console.getPort())),
              std::string::npos)
        << said;
    console.stop();
}

} // namespace
