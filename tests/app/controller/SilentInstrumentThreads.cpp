// An instrument that leaves the link waiting, and a secrets file mended
// while the link waits for it: what the person is told, and that the link
// connects once the instrument or the file allows it.
#include "ControllerHarness.h"

#include "../../support/EnglishTexts.h"
#include "../../support/LoggedLines.h"
#include "console/Log.h"

#include <fstream>
#include <string>
#include <sys/stat.h>

namespace {

using kite::test::keepLoggedLine;
using kite::test::loggedLines;

const std::vector<unsigned char> discoverCommand{0xAA, 0x03, discoverCode};
const std::vector<unsigned char> authenticationAnswer{0xAA, 0x14, 0x00, 0x00};

struct SilentInstrument {
    explicit SilentInstrument(int product) : rig(product)
    {
        loggedLines.clear();
        kite::setLogForwarder(keepLoggedLine);
    }
    ~SilentInstrument() { kite::setLogForwarder(nullptr); }

    void tickFor(int64_t milliseconds)
    {
        for (int64_t t = 0; t < milliseconds; t += 100)
            rig.tickAnswered();
        rig.settle();
    }
    size_t linesWith(const std::string& part)
    {
        std::lock_guard lock(rig.screenLinesMutex);
        return countContaining(rig.screenLines, part);
    }
    static size_t loggedWith(const std::string& part) { return countContaining(loggedLines, part); }
    static size_t countContaining(const std::vector<std::string>& lines, const std::string& part)
    {
        return static_cast<size_t>(std::count_if(
            lines.begin(), lines.end(), [&](const std::string& line) { return line.find(part) != std::string::npos; }));
    }
    int sent(const std::vector<unsigned char>& command) { return occurrences(rig.written(), command); }

    kite::test::EnglishTexts texts;
    ControllerRig rig;
};

constexpr int64_t silenceBound = AccessoryCommunicationDelegate::instrumentSilenceBoundMs;

// Silent from the start (no reply to discover): the notice stays while a
// slow instrument may still answer, then goes with one line, on screen and
// on stderr, naming the instrument's USB place and what to try; the link
// keeps asking every 5 s, says it no more, and connects when the
// instrument answers. (A reply of a family not known is told at once, as
// what it answered.)
TEST(SilentInstrument, IsSaidOnceAfterTheBoundAndConnectsWhenItAnswers)
{
    const std::string said = "The analyzer (USB 26ae:000b, bus 1, device 5) has not answered for 15 s. "
                             "Unplug it and plug it in again";
    SilentInstrument s{11};
    ASSERT_TRUE(s.rig.attach());
    ASSERT_TRUE(s.rig.state.connecting);
    s.tickFor(silenceBound - 200);
    EXPECT_TRUE(s.rig.state.connecting) << "a slow instrument is given its time";
    EXPECT_EQ(s.linesWith("has not answered"), 0u);
    s.tickFor(300);
    EXPECT_FALSE(s.rig.state.connecting) << "the window is usable again";
    EXPECT_EQ(s.linesWith(said), 1u);
    EXPECT_EQ(SilentInstrument::loggedWith(said), 1u) << "also on stderr";
    const int discovers = s.sent(discoverCommand);
    EXPECT_EQ(discovers, 3) << "every 5 s";

    s.tickFor(silenceBound);
    EXPECT_EQ(s.sent(discoverCommand), discovers + 3) << "the link keeps asking every 5 s";
    EXPECT_EQ(s.linesWith("has not answered"), 1u) << "said once";
    EXPECT_FALSE(s.rig.state.connecting);

    s.rig.answer(discoverCode, subGhzDiscoverReply());
    s.rig.answer(settingsCode, settingsAck);
    s.rig.answer(streamControlCode, streamControlAck);
    EXPECT_TRUE(s.rig.stepUntil(LinkState::awaitingData, 80)) << describe(s.rig.trace);
    EXPECT_TRUE(s.rig.controller->controllerState().ready);
    EXPECT_EQ(s.linesWith("has not answered"), 1u);
}

// A family-12 instrument that identifies and never answers its
// authentication: the answer is sent again every 5 s, the instrument is
// said to be silent once after the bound, and a status that comes later
// lets it stream. Plugged in again, the bound starts over.
TEST(SilentInstrument, SilentAfterIdentifyingIsSaidAndAcceptedLater)
{
    ConfiguredDeviceKey key;
    SilentInstrument s{12};
    s.rig.answer(discoverCode, sixEDiscoverReply());
    s.rig.answer(settingsCode, settingsAck);
    s.rig.answer(streamControlCode, streamControlAck);
    ASSERT_TRUE(s.rig.attach());
    s.tickFor(silenceBound - 200);
    EXPECT_EQ(s.rig.controller->getConnectionState(), LinkState::awaitingAuthentication);
    EXPECT_TRUE(s.rig.state.connecting);
    EXPECT_EQ(s.sent(authenticationAnswer), 3);
    s.tickFor(300);
    EXPECT_FALSE(s.rig.state.connecting);
    EXPECT_EQ(s.linesWith("(USB 26ae:000c, bus 1, device 5) has not answered for 15 s"), 1u);
    EXPECT_EQ(SilentInstrument::loggedWith("has not answered"), 1u);
    s.tickFor(silenceBound);
    EXPECT_EQ(s.sent(authenticationAnswer), 6) << "the answer is sent again every 5 s";
    EXPECT_EQ(s.linesWith("has not answered"), 1u);

    s.rig.answer(0, {0xAA, 0x04, 'S', 0x00});
    EXPECT_TRUE(s.rig.stepUntil(LinkState::awaitingData, 80)) << describe(s.rig.trace);
    EXPECT_TRUE(s.rig.controller->controllerState().ready);

    s.rig.silence(0);
    s.rig.controller->controllerState().newlyAttached = true;
    s.tickFor(silenceBound + 200);
    EXPECT_EQ(s.linesWith("has not answered"), 2u) << "a new plug-in, a new bound";
}

// The secrets file that gave no secrets is mended in place (the same
// file, written again): the link, which had stopped, starts over by
// itself, authenticates and streams.
TEST(SilentInstrument, SecretsFileMendedInPlaceIsReadAgain)
{
    TemporaryFolder folder;
    const std::string path = (folder.path / "device-secrets").string();
    std::ofstream(path) << "key = 1 2\n";
    ::setenv(authenticationSecretsEnvironment, path.c_str(), 1);
    SilentInstrument s{12};
    s.rig.answer(discoverCode, sixEDiscoverReply());
    s.rig.answer(settingsCode, settingsAck);
    s.rig.answer(streamControlCode, streamControlAck);
    s.rig.answer(0, {0xAA, 0x04, 'S', 0x00});
    ASSERT_TRUE(s.rig.attach());
    s.tickFor(1000);
    EXPECT_EQ(s.linesWith("gives no device secrets (the key needs eight 16-bit words)"), 1u);
    EXPECT_FALSE(s.rig.state.connecting);
    s.rig.clearWritten();
    s.tickFor(silenceBound + 1000);
    EXPECT_TRUE(s.rig.written().empty()) << "halted, it sends nothing";
    EXPECT_EQ(s.linesWith("has not answered"), 0u) << "halted is not silent";

    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    std::ofstream(path) << "key = 1 2 3 4 5 6 7 8\nround = 0x9E37\naddend = 7\n";
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    ASSERT_EQ(before.st_ino, after.st_ino) << "the same file";
    EXPECT_TRUE(s.rig.stepUntil(LinkState::awaitingData, 80)) << describe(s.rig.trace);
    EXPECT_EQ(s.sent(authenticationAnswer), 1);
    EXPECT_TRUE(s.rig.controller->controllerState().ready);
    ::unsetenv(authenticationSecretsEnvironment);
}

} // namespace
