// A secrets file mended while the link waits for it: the link connects
// once the file allows it.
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

    // Ticks of 100 ms, the instrument's replies handled as they come: after
    // each tick the I/O thread writes what was queued, then reads what the
    // instrument answered.
    void tickFor(int64_t milliseconds)
    {
        for (int64_t t = 0; t < milliseconds; t += 100) {
            rig.controller->runTick();
            rig.environment->time += 100;
            waitForReads(2);
            if (rig.instrument->with([&] { return !rig.answers->held.empty(); })) {
                rig.releaseAnswers();
                waitForReads(2);
            }
        }
        rig.settle();
    }
    void waitForReads(int more)
    {
        const int calls = rig.instrument->with([&] { return rig.instrument->readCalls; });
        ControllerRig::waitUntil(
            [&] { return rig.instrument->with([&] { return rig.instrument->readCalls; }) >= calls + more; });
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
    s.tickFor(30000);
    EXPECT_TRUE(s.rig.written().empty()) << "halted, it sends nothing";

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
