/*
 * Checks the console's text helpers, command tables, command dispatch and swipe steps without
 * starting a server. Where a function writes to or reads from a socket, a Pipe stands in for the
 * client: the console's code gets one end and the test reads or feeds the other. It all runs on
 * the test's own thread, so whatever was sent can be read back as soon as the call returns.
 */
#include "console/Console.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

using kite::Console;
using Command = kite::Console::Command;
using Utility = kite::Console::Utility;

// Both ends of a local stream: what the console sends on one end is read
// back whole on the other. While it lives the test's thread sends as the
// console's own does; no other thread's sends reach a socket.
class Pipe {
public:
    // EXPECT, because ASSERT cannot be used in a constructor.
    Pipe() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, _ends), 0); }
    ~Pipe()
    {
        ::close(_ends[0]);
        ::close(_ends[1]);
    }
    int console() const { return _ends[0]; }
    // Everything sent so far.
    std::string drain() const
    {
        std::string text;
        char chunk[4096];
        // MSG_DONTWAIT makes recv fail once the buffer is empty, which ends the loop. A blocking
        // read would hang here, as the console's end stays open.
        for (ssize_t n; (n = ::recv(_ends[1], chunk, sizeof chunk, MSG_DONTWAIT)) > 0;) {
            text.append(chunk, static_cast<size_t>(n));
        }
        return text;
    }
    void write(const std::string& text) const
    {
        // A failed ASSERT leaves only this method; the test itself goes on.
        ASSERT_EQ(::send(_ends[1], text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
    }
    // Closes just the sending direction: the console's end reads what is still buffered and then
    // sees the end of the stream, while drain() keeps working.
    void closeWriting() const { ::shutdown(_ends[1], SHUT_WR); }

private:
    kite::ConsoleThreadMark _consoleThread;
    int _ends[2] = {-1, -1};
};

TEST(ConsoleTextTest, TrimSplitAndNumbers)
{
    std::string text = " \t a b \r\n";
    EXPECT_EQ(Utility::trim(text), "a b");
    std::string left = "  x ";
    EXPECT_EQ(Utility::ltrim(left), "x ");
    std::string right = "  x \n";
    EXPECT_EQ(Utility::rtrim(right), "  x");

    using Pieces = std::vector<std::string>;
    // A delimiter at the end adds no empty piece, but one at the start or two in a row do, and an
    // empty text gives no pieces at all.
    EXPECT_EQ(Utility::split("a|b|", '|'), (Pieces{"a", "b"}));
    EXPECT_EQ(Utility::split("|a", '|'), (Pieces{"", "a"}));
    EXPECT_EQ(Utility::split("a||b", '|'), (Pieces{"a", "", "b"}));
    EXPECT_EQ(Utility::split("", '|'), Pieces{});
    Pieces appended{"x"};
    // This form adds to the vector and keeps what it already holds.
    Utility::split("y z", ' ', appended);
    EXPECT_EQ(appended, (Pieces{"x", "y", "z"}));

    // The whole text has to be a number: exponents pass, while blanks on either side, trailing
    // letters and an empty text do not.
    for (const char* yes : {"1.5", "-3", "0", "2e3"}) {
        EXPECT_TRUE(Utility::isFloat(yes)) << yes;
    }
    for (const char* no : {"1.5a", "", " 1", "abc", "1 "}) {
        EXPECT_FALSE(Utility::isFloat(no)) << no;
    }
}

TEST(ConsoleTextTest, ThePromptIsNeverSentThroughTheGuardedSends)
{
    Pipe pipe;
    testing::internal::CaptureStderr();
    // Text equal to the prompt is refused with 0 bytes sent and one message on stderr for each
    // try; sendPrompt is the way to send it.
    EXPECT_EQ(Utility::sendText(pipe.console(), "> ", 2, 0), 0);
    EXPECT_EQ(Utility::sendFormatted(pipe.console(), "%s", "> "), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "bad parameter error: a buffer is the prompt string.\n"
                                                      "bad parameter error: a buffer is the prompt string.\n");
    EXPECT_EQ(Utility::sendPrompt(pipe.console()), 2);
    EXPECT_EQ(Utility::sendText(pipe.console(), "", 0, 0), 0);
    const std::string big(2000, 'q');
    EXPECT_EQ(Utility::sendText(pipe.console(), big.data(), big.size(), 0), 2000);
    // Only the prompt and the 2000 bytes came through, so the refused sends left nothing on the
    // socket.
    EXPECT_EQ(pipe.drain(), "> " + big);

    // The guard compares with the current prompt, so "> " becomes ordinary text once the prompt is
    // "$ ". The setting belongs to no object, so it has to be put back for the tests that follow.
    Utility::setPrompt("$ ");
    EXPECT_EQ(Utility::sendText(pipe.console(), "> ", 2, 0), 2);
    Utility::setPrompt("> ");
    EXPECT_EQ(pipe.drain(), "> ");
}

TEST(ConsoleTextTest, ListingsGiveEachNameTabsToTheHelpColumn)
{
    Command::Table table;
    // The lengths sit on the edges of the tab rule. Names start at column 8 and help at 32: 8
    // letters end at 16 and take two tabs, 23 end at 31 and take one, 24 end at 32 and take none.
    Command::store(table, Command(std::string(8, 'e'), "eight"));
    Command::store(table, Command(std::string(23, 't'), "twenty-three"));
    Command::store(table, Command(std::string(24, 'f'), "twenty-four"));
    Command::store(table, Command("x", "one"));
    // An entry with an empty help text is left out of the listing.
    Command::store(table, Command("hidden", ""));
    Pipe pipe;
    Console::printCommandList(pipe.console(), table, "Heading\n");
    const std::string listing = pipe.drain();
    EXPECT_EQ(listing.rfind("Heading\n", 0), 0u);
    for (const std::string& line :
         {"\t" + std::string(8, 'e') + "\t\teight\n", "\t" + std::string(23, 't') + "\ttwenty-three\n",
          "\t" + std::string(24, 'f') + "twenty-four\n", std::string("\tx\t\t\tone\n")}) {
        EXPECT_NE(listing.find(line), std::string::npos) << line;
    }
    EXPECT_EQ(listing.find("hidden"), std::string::npos);
}

TEST(ConsoleTextTest, DispatchPicksTheSubCommandNamedByTheFirstWord)
{
    std::vector<std::string> calls;
    // Builds a handler that notes its label and the arguments it got. The handlers hold a
    // reference to calls, which is declared before the command and so outlives it.
    const auto record = [&calls](const char* who) {
        return
            [&calls, who](int, const std::string& arguments) { calls.push_back(std::string(who) + ":" + arguments); };
    };
    Command command("cmd", "the command", record("own"));
    command.addSubCommand(Command("on", "switch on", record("on")));
    command.addSubCommand(Command("quiet", ""));
    Pipe pipe;

    command.dispatch(pipe.console(), "on");
    command.dispatch(pipe.console(), "on now");
    command.dispatch(pipe.console(), " on");
    command.dispatch(pipe.console(), "other 1");
    command.dispatch(pipe.console(), "quiet");
    command.dispatch(pipe.console(), "");
    // Six dispatches give five calls: "quiet" matches a sub-command without a handler, and the
    // command's own handler does not step in. A sub-command gets the whole text, its own name
    // included. " on" begins with a blank, so its first word is empty and the command's own
    // handler runs.
    EXPECT_EQ(calls, (std::vector<std::string>{"on:on", "on:on now", "own: on", "own:other 1", "own:"}));

    // A sub-command with an empty name takes over the empty argument text, which went to the
    // command's own handler before.
    command.addSubCommand(Command("", "", record("empty")));
    command.dispatch(pipe.console(), "");
    EXPECT_EQ(calls.back(), "empty:");

    command.dispatch(pipe.console(), "help");
    command.dispatch(pipe.console(), "-h");
    // "quiet" and the unnamed sub-command have no help text and so are not listed.
    const std::string once = "the command\n\ton\t\t\tswitch on\n";
    EXPECT_EQ(pipe.drain(), once + once);
}

TEST(ConsoleTextTest, CommandsAreCopiedDeeplyAndReplacedByName)
{
    Command command("cmd", "help");
    command.addSubCommand(Command("sub", "first"));
    Command copy = command;
    // Adding a name that is already there replaces the entry; the copy made before must keep the
    // old one.
    command.addSubCommand(Command("sub", "second"));
    ASSERT_NE(copy.findSubCommand("sub"), nullptr);
    EXPECT_EQ(copy.findSubCommand("sub")->getHelp(), "first");
    EXPECT_EQ(command.findSubCommand("sub")->getHelp(), "second");

    // A command may take a copy of itself as a sub-command.
    command.addSubCommand(command);
    ASSERT_NE(command.findSubCommand("cmd"), nullptr);
    EXPECT_NE(command.findSubCommand("cmd")->findSubCommand("sub"), nullptr);
    Command& same = command;
    // Self-assignment must leave the command intact.
    command = same;
    EXPECT_EQ(command.getName(), "cmd");
    command.removeSubCommand("sub");
    // Removing a name that is not there does nothing.
    command.removeSubCommand("absent");
    EXPECT_EQ(command.findSubCommand("sub"), nullptr);

    Console console;
    console.addCommand(Command("extra", "added"));
    console.addSubCommand("extra", Command("leaf", "a leaf"));
    // The parent does not exist, so the sub-command is dropped.
    console.addSubCommand("absent", Command("leaf", "nowhere"));
    EXPECT_NE(console.findSubCommand("extra", "leaf"), nullptr);
    console.removeSubCommand("extra", "leaf");
    EXPECT_EQ(console.findSubCommand("extra", "leaf"), nullptr);
    console.removeCommand("extra");
    EXPECT_EQ(console.findCommand("extra"), nullptr);
    // The built-in commands are there from construction, without listening.
    EXPECT_NE(console.findCommand("version"), nullptr);
}

TEST(ConsoleTextTest, ReadingStopsAtTheNewlineOrTheCount)
{
    Pipe pipe;
    pipe.write("ab\nuploading\nrest");
    // Without the end of the stream, the last read would wait for more bytes.
    pipe.closeWriting();
    char buffer[16] = {};
    bool more = false;
    // The newline is taken off the stream but not counted, so the next read starts at "uploading".
    // The flag tells whether the count ran out before a newline came.
    EXPECT_EQ(Utility::readUpTo(pipe.console(), buffer, 6, &more), 2);
    EXPECT_FALSE(more);
    EXPECT_EQ(Utility::readUpTo(pipe.console(), buffer, 6, &more), 6);
    EXPECT_TRUE(more);
    EXPECT_EQ(std::string(buffer, 6), "upload");
    // Unlike readUpTo, readLine keeps the newline and counts it.
    EXPECT_EQ(Utility::readLine(pipe.console(), buffer, sizeof buffer), 4);
    EXPECT_STREQ(buffer, "ing\n");
    // A size of 3 leaves room for two characters and the terminator.
    EXPECT_EQ(Utility::readLine(pipe.console(), buffer, 3), 2);
    EXPECT_STREQ(buffer, "re");
    // The end of the stream gives 0 even though "st" was read into the buffer, so 0 does not mean
    // that nothing arrived.
    EXPECT_EQ(Utility::readLine(pipe.console(), buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "st");
}

TEST(ConsoleTextTest, SwipesMoveByConstantStepsBetweenTheirEnds)
{
    using Moves = std::vector<std::pair<float, float>>;
    Moves alongX;
    for (int x = 1; x <= 9; ++x) {
        alongX.emplace_back(static_cast<float>(x), 0.0f);
    }
    // Neither end point is among the moves: from 0 to 10 only 1 to 9 are listed.
    EXPECT_EQ(Console::swipeMoves(0, 0, 10, 0), alongX);
    EXPECT_EQ(Console::swipeMoves(0, 0, 0, 0.5f), Moves{});
    EXPECT_EQ(Console::swipeMoves(0, 0, 0, 0), Moves{});
    // The longer axis moves by 1 and the other in proportion: 4 across and 2 up gives steps of -1
    // and 0.5. Such values are exact in binary, so comparing floats with EXPECT_EQ works here.
    EXPECT_EQ(Console::swipeMoves(4, 0, 0, 2), (Moves{{3, 0.5f}, {2, 1}, {1, 1.5f}}));
    EXPECT_EQ(Console::swipeMoves(0, 6, 3, 0), (Moves{{0.5f, 5}, {1, 4}, {1.5f, 3}, {2, 2}, {2.5f, 1}}));
    // A part-step at the end: the last move stays short of the end point.
    EXPECT_EQ(Console::swipeMoves(0, 0, 2.5f, 0), (Moves{{1, 0}, {2, 0}}));
}

} // namespace
