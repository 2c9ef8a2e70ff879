// The application in-process over a scripted instrument: what the person is
// told when the instrument found on USB cannot be used, and what a cable
// that drops a streaming instrument off the bus leaves of its recording.
#include "AppDelegate.h"
#include "appkit/UserDefaults.h"
#include "base/Director.h"
#include "protocols/DeviceAuthentication.h"
#include "records/UserDefaultStore.h"
#include "state/AppState.h"
#include "ui/dialogs/MenuController.h"
#include "ui/menus/SettingsMenu.h"
#include "ui/scene/main/MainScene.h"
#include "ui/scene/main/ScreenLog.h"
#include "ui/scene/toolbar/MenuBar.h"
#include "usb/AccessoryCommunication.h"

#include "AppDelegateTestSupport.h"
#include "controller/ControllerHarness.h"
#include "controller/MeasurementTestSupport.h"
#include "history/HistoryDatabase.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

// A FIFO named as the secrets file, which on the way out of the test lets go
// of a reader stuck opening it and leaves nothing to block on: a reading
// that opened it blocking would otherwise hold the controller thread in
// `open` for good, and the shutdown after the failed check would join it
// until CTest's bound, hiding the failure's own message.
class SecretsFifo {
public:
    explicit SecretsFifo(std::string path) : path_(std::move(path)) { made_ = ::mkfifo(path_.c_str(), 0600) == 0; }
    ~SecretsFifo()
    {
        // Opened for reading and writing it never blocks and is a writer,
        // which ends a reader's wait in `open`; a read then sees its end.
        const int held = ::open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        ::unlink(path_.c_str());
        if (held >= 0)
            ::close(held);
    }
    SecretsFifo(const SecretsFifo&) = delete;
    SecretsFifo& operator=(const SecretsFifo&) = delete;

    bool made() const { return made_; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    bool made_ = false;
};

// One launch with the real controller thread and USB I/O thread over one
// scripted instrument, which answers each command by its code.
class InstrumentAtLaunchTest : public ::testing::Test {
protected:
    InstrumentAtLaunchTest()
    {
        ::unsetenv(authenticationSecretsEnvironment);
        UserDefaultStore().setStringForKey(authenticationSecretsKey, "");
        instrument->onWrite = [answers = answers](ScriptedInstrument& s, const unsigned char* bytes, int length) {
            if (length < 3)
                return;
            if (const auto found = answers->find(bytes[2]); found != answers->end())
                s.reads.push_back({UsbSuccess, found->second});
        };
    }

    void TearDown() override
    {
        shutDown();
        ::unsetenv(authenticationSecretsEnvironment);
        UserDefaultStore().setStringForKey(authenticationSecretsKey, "");
    }

    void shutDown()
    {
        if (app && kite::Director::getInstance()->getOpenGLView()) {
            kite::Director::getInstance()->end();
            kite::Director::getInstance()->mainLoop();
        }
        app.reset();
    }

    // Launches, runs the first frame (the controller works only while the
    // main scene runs) and starts the USB link at once.
    void launch()
    {
        AppDelegate::Seams seams;
        seams.createView = [](const std::string&, const kite::Rect& frame, float, bool) {
            return HeadlessView::create(frame.size.width, frame.size.height);
        };
        seams.closeView = [](kite::GLView* v) { static_cast<HeadlessView*>(v)->requestClose(); };
        seams.usb = &usb;
        app.emplace(seams);
        app->initContextAttributes();
        ASSERT_TRUE(app->applicationDidFinishLaunching());
        kite::Director::getInstance()->mainLoop();
        app->communication->start();
    }

    void answer(uint8_t code, std::vector<unsigned char> bytes)
    {
        instrument->with([&] { (*answers)[code] = std::move(bytes); });
    }

    static std::list<std::string> shown() { return AppState::getInstance()->screenLog.load()->lineTexts(); }
    static size_t shownWith(const std::string& part)
    {
        size_t count = 0;
        for (const std::string& line : shown())
            count += line.find(part) != std::string::npos;
        return count;
    }
    // The path the permission notice names as the udev rule.
    static std::string udevRuleNamed()
    {
        const std::string before = "without the udev rule ";
        for (const std::string& line : shown())
            if (const size_t at = line.find(before); at != std::string::npos) {
                const size_t start = at + before.size();
                return line.substr(start, line.find(':', start) - start);
            }
        return {};
    }
    static std::string allShown()
    {
        std::string text;
        for (const std::string& line : shown())
            text += line + "\n";
        return text;
    }

    int opens() const
    {
        return instrument->with([&] { return instrument->opens; });
    }
    int written(const std::vector<unsigned char>& command) const
    {
        return instrument->with([&] { return occurrences(instrument->written, command); });
    }
    // Lets the link run for a while: some hundred reads of the I/O thread,
    // many of the connection thread's ticks.
    void letTheLinkRun() const
    {
        const int reads = instrument->with([&] { return instrument->readCalls; });
        ASSERT_TRUE(ControllerRig::waitUntil(
            [&] { return instrument->with([&] { return instrument->readCalls; }) >= reads + 400; }));
    }
    int listed() const { return *listings; }

    // Takes the instrument off the bus (an open one fails its next read)
    // for two listings and puts it back.
    void replug(const std::function<void()>& meanwhile = {})
    {
        instrument->unplug();
        const int before = listed();
        ASSERT_TRUE(ControllerRig::waitUntil([&] { return listed() >= before + 2; }));
        if (meanwhile)
            meanwhile();
        instrument->with([&] {
            instrument->unplugged = false;
            instrument->attached = true;
        });
    }

    ScratchHome home;
    std::shared_ptr<ScriptedInstrument> instrument = instrumentWithProduct(12);
    std::shared_ptr<std::map<uint8_t, std::vector<unsigned char>>> answers =
        std::make_shared<std::map<uint8_t, std::vector<unsigned char>>>();
    std::shared_ptr<std::atomic<int>> listings = std::make_shared<std::atomic<int>>(0);
    UsbDeviceContext usb{std::make_unique<ScriptedBackend>(std::vector{instrument}, listings)};
    std::optional<AppDelegate> app;
};

// An instrument Linux lets only root open (no udev rule): the screen names
// it, libusb's reason and the rule that mends it, once however often the
// link tries; another reason is named by libusb's text; each time it is
// plugged in again it is tried and said again, and it opens once it can.
TEST_F(InstrumentAtLaunchTest, AnInstrumentThatCannotBeOpenedIsSaidOnTheScreen)
{
    instrument->with([&] { instrument->openResult.openResult = UsbErrorAccess; });
    launch();
    const std::string refused = "The analyzer (USB 26ae:000c, bus 1, device 5) cannot be opened: Access denied "
                                "(insufficient permissions)";
    ASSERT_TRUE(ControllerRig::waitUntil([&] { return shownWith(refused) == 1; })) << allShown();
    // The rule is named where this program has it, a file a person can
    // install as it stands, not a path into a source tree they may not have.
    const std::string named = udevRuleNamed();
    EXPECT_TRUE(named.starts_with("/")) << allShown();
    EXPECT_TRUE(named.ends_with("/udev/60-morvane-scout.rules")) << allShown();
    EXPECT_TRUE(std::filesystem::is_regular_file(named)) << named;
    const int tried = opens();
    ASSERT_TRUE(ControllerRig::waitUntil([&] { return opens() >= tried + 3; }));
    EXPECT_EQ(shownWith("cannot be opened"), 1u) << "said once, however often tried";

    replug([&] { instrument->with([&] { instrument->openResult.openResult = UsbErrorBusy; }); });
    ASSERT_TRUE(ControllerRig::waitUntil([&] { return shownWith("cannot be opened: Resource busy") == 1; }))
        << allShown();
    EXPECT_EQ(shownWith("udev"), 1u) << "only a missing permission is mended by the rule";

    replug([&] { instrument->with([&] { instrument->openResult.openResult = UsbSuccess; }); });
    EXPECT_TRUE(ControllerRig::waitUntil([&] { return AppState::getInstance()->deviceConnected.load(); }));
    EXPECT_EQ(shownWith("cannot be opened"), 2u);
}

// A family-12 instrument that cannot be authenticated (no secrets named, a
// file that cannot be read, one that is malformed, an answer the
// instrument refuses): the "Connecting…" notice goes, the screen says what
// is missing and where it is set, and the link sends nothing more until the
// setting changes or the instrument is plugged in again.
TEST_F(InstrumentAtLaunchTest, AnInstrumentThatCannotBeAuthenticatedSaysWhyAndStopsTrying)
{
    const std::string missing = home.folder / "no-such-secrets";
    const std::string malformed = home.folder / "malformed-secrets";
    const std::string valid = home.folder / "device-secrets";
    const SecretsFifo secretsFifo(home.folder / "secrets-fifo");
    const std::string& fifo = secretsFifo.path();
    const std::string large = home.folder / "large-secrets";
    ASSERT_TRUE(secretsFifo.made());
    std::ofstream(large).put('\0');
    std::filesystem::resize_file(large, 100 * 1024 * 1024); // sparse: it takes no disk
    std::ofstream(malformed) << "key = 1 2\n";
    std::ofstream(valid) << "key = 1 2 3 4 5 6 7 8\nround = 0x9E37\naddend = 7\n";
    const std::vector<unsigned char> discover{0xAA, 0x03, discoverCode};
    const std::vector<unsigned char> authenticationAnswer{0xAA, 0x14, 0x00, 0x00};
    const struct {
        const char* name;
        std::string environment; // empty: unset
        std::string setting;
        char verdict;
        std::string said;
    } cases[] = {
        {"no secrets named", "", "", 'S',
         "no device secrets are set: name the secrets file in the environment variable SCOUT_DEVICE_SECRETS_FILE "
         "or the setting DeviceSecretsFile"},
        {"a file that cannot be read", missing, "", 'S',
         "the secrets file " + missing +
             " gives no device secrets (the secrets file cannot be read: No such file or directory): mend it or "
             "name another in SCOUT_DEVICE_SECRETS_FILE"},
        // Neither blocks the launch nor is read whole: each is named with
        // its reason when the instrument asks to be authenticated.
        {"a FIFO", fifo, "", 'S',
         "the secrets file " + fifo + " gives no device secrets (it is a FIFO, not a regular file)"},
        {"a device", "", "/dev/zero", 'S',
         "the secrets file /dev/zero gives no device secrets (it is a device, not a regular file)"},
        {"a 100 MB file", large, "", 'S',
         "the secrets file " + large +
             " gives no device secrets (it holds 104857600 bytes, more than the 4096 a secrets file holds)"},
        {"a malformed file", "", malformed, 'S',
         "the secrets file " + malformed +
             " gives no device secrets (the key needs eight 16-bit words): mend it "
             "or name another in DeviceSecretsFile"},
        {"an answer refused", valid, "", 'F',
         "The analyzer refused the authentication: the secrets file " + valid +
             ", named in SCOUT_DEVICE_SECRETS_FILE, does not hold this analyzer's secrets"},
    };
    answer(discoverCode, sixEDiscoverReply());
    answer(settingsCode, settingsAck);
    answer(streamControlCode, streamControlAck);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        instrument->with([&] { instrument->written.clear(); });
        answer(0, {0xAA, 0x04, static_cast<unsigned char>(c.verdict), 0x00});
        if (c.environment.empty())
            ::unsetenv(authenticationSecretsEnvironment);
        else
            ::setenv(authenticationSecretsEnvironment, c.environment.c_str(), 1);
        UserDefaultStore().setStringForKey(authenticationSecretsKey, c.setting);
        launch();
        ASSERT_TRUE(ControllerRig::waitUntil([&] { return shownWith(c.said) == 1; })) << allShown();
        EXPECT_FALSE(AppState::getInstance()->connecting) << "the notice over the window goes";
        const int discovers = written(discover);
        letTheLinkRun();
        EXPECT_EQ(written(discover), discovers) << "the link stops trying";
        EXPECT_EQ(written(authenticationAnswer), c.verdict == 'F' ? 1 : 0);
        EXPECT_EQ(shownWith(c.said), 1u);
        shutDown();
    }

    // A secrets file named in the setting starts the conversation over and
    // the instrument streams; plugged in again after a refusal, it is asked
    // again.
    ::unsetenv(authenticationSecretsEnvironment);
    UserDefaultStore().setStringForKey(authenticationSecretsKey, "");
    answer(0, {0xAA, 0x04, 'S', 0x00});
    instrument->with([&] { instrument->written.clear(); });
    launch();
    ASSERT_TRUE(ControllerRig::waitUntil([&] { return shownWith("no device secrets are set") == 1; })) << allShown();
    UserDefaultStore().setStringForKey(authenticationSecretsKey, valid);
    EXPECT_TRUE(ControllerRig::waitUntil([&] { return written(authenticationAnswer) == 1; }));
    EXPECT_TRUE(ControllerRig::waitUntil(
        [&] { return app->communicationDelegate->controllerState().ready && !AppState::getInstance()->connecting; }));
    shutDown();

    answer(0, {0xAA, 0x04, 'F', 0x00});
    instrument->with([&] { instrument->written.clear(); });
    launch();
    ASSERT_TRUE(ControllerRig::waitUntil([&] { return shownWith("refused the authentication") == 1; })) << allShown();
    replug();
    EXPECT_TRUE(ControllerRig::waitUntil([&] { return written(authenticationAnswer) == 2; }));
    EXPECT_TRUE(ControllerRig::waitUntil([&] { return shownWith("refused the authentication") == 2; }));
}

// The secrets file named by another program while this one runs, as the
// screen's notice tells a person to do: the settings store reads the key
// from its file, the link tries again and the instrument streams; the
// program's own writes keep that key and every other key the other program
// put there.
TEST_F(InstrumentAtLaunchTest, ASecretsFileNamedByAnotherProgramIsTriedAndKept)
{
    const std::string valid = home.folder / "device-secrets";
    std::ofstream(valid) << "key = 1 2 3 4 5 6 7 8\nround = 0x9E37\naddend = 7\n";
    const std::vector<unsigned char> authenticationAnswer{0xAA, 0x14, 0x00, 0x00};
    answer(discoverCode, sixEDiscoverReply());
    answer(settingsCode, settingsAck);
    answer(streamControlCode, streamControlAck);
    answer(0, {0xAA, 0x04, 'S', 0x00});
    UserDefaultStore().flush(); // the fixture's empty name is on disk, not pending
    const std::string settings = appkit::UserDefaults::standard().path();
    launch();
    ASSERT_TRUE(ControllerRig::waitUntil([&] { return shownWith("no device secrets are set") == 1; })) << allShown();

    // As another program edits a property list: read it, add to it, move
    // the new file into place.
    const std::string edit = "/usr/bin/python3 -c 'import os, plistlib, sys\n"
                             "path = sys.argv[1]\n"
                             "with open(path, \"rb\") as f: values = plistlib.load(f)\n"
                             "values[\"DeviceSecretsFile\"] = sys.argv[2]\n"
                             "values[\"AnotherProgramsKey\"] = \"kept\"\n"
                             "with open(path + \".new\", \"wb\") as f: plistlib.dump(values, f)\n"
                             "os.rename(path + \".new\", path)' '" +
                             settings + "' '" + valid + "'";
    ASSERT_EQ(std::system(edit.c_str()), 0);
    EXPECT_TRUE(ControllerRig::waitUntil([&] { return written(authenticationAnswer) == 1; })) << allShown();
    EXPECT_TRUE(ControllerRig::waitUntil(
        [&] { return app->communicationDelegate->controllerState().ready && !AppState::getInstance()->connecting; }));

    // The program's own writes, while it runs and at its end.
    UserDefaultStore().setIntegerForKey("ASettingOfThisProgram", 3);
    UserDefaultStore().flush();
    shutDown();
    ScratchHome::reopenSettings();
    UserDefaultStore reread;
    EXPECT_EQ(reread.getStringForKey(authenticationSecretsKey, ""), valid);
    EXPECT_EQ(reread.getStringForKey("AnotherProgramsKey", ""), "kept");
    EXPECT_EQ(reread.getIntegerForKey("ASettingOfThisProgram", 0), 3);
}

// A worn cable that drops a streaming analyzer off the bus for half a
// second every 4 s, each time back at a new address, through the whole
// program with its own clocks and threads: one live history holds every
// sweep the analyzer handed over, no capture is split off, neither
// "Connecting…" nor the demo ever takes the window, and the toolbar's
// Settings button opens the settings during each drop and after each
// return.
TEST_F(InstrumentAtLaunchTest, ACableThatDropsTheInstrumentOffTheBusLeavesOneLiveHistory)
{
    constexpr int drops = 6;
    constexpr auto streamFor = std::chrono::milliseconds(3500);
    constexpr auto awayFor = std::chrono::milliseconds(500);
    instrument->with([&] { return instrument->descriptor.productId = 11; });
    answer(discoverCode, sondu2DiscoverReply().bytes);
    answer(settingsCode, settingsAck);
    answer(streamControlCode, streamControlAck);
    const size_t sweepSize = sondu2SweepPacket(0).bytes.size();
    launch();
    const DeviceControllerState& c = app->communicationDelegate->controllerState();
    AppState& state = *AppState::getInstance();
    const auto streaming = [&] {
        return c.device && (c.state == LinkState::awaitingData || c.state == LinkState::streaming);
    };
    ASSERT_TRUE(ControllerRig::waitUntil(streaming)) << allShown();
    size_t handedOver = 0;
    bool coveredOrDemo = false;
    // Sweeps at 10 a second while the analyzer streams; those still queued
    // as it leaves the bus were never handed over.
    const auto streamAWhile = [&](std::chrono::milliseconds span) {
        for (const auto end = std::chrono::steady_clock::now() + span; std::chrono::steady_clock::now() < end;) {
            // Off the bus it sends nothing, though the link has yet to see it gone.
            if (streaming())
                instrument->with([&] {
                    if (!instrument->unplugged)
                        instrument->reads.push_back({UsbSuccess, sondu2SweepPacket(handedOver++).bytes});
                });
            coveredOrDemo = coveredOrDemo || state.connecting || (!c.device && !state.deviceConnected);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    };
    // The toolbar's Settings button pressed, a few frames drawn: the
    // settings menu is open; closed again as a backdrop touch closes it.
    // While the analyzer is away the toolbar offers the demo beside it.
    int settingsOpened = 0;
    const auto openTheSettings = [&](bool away) {
        auto* scene = dynamic_cast<MainScene*>(kite::Director::getInstance()->getRunningScene());
        MenuBar* bar = scene ? scene->menuBar() : nullptr;
        ASSERT_NE(bar, nullptr);
        ASSERT_TRUE(bar->isWide());
        bar->onMenuButton(bar->settingsButton(), bar->leftGroup(), ToolbarHost::SettingsMenu);
        for (int frame = 0; frame < 5; ++frame)
            kite::Director::getInstance()->mainLoop();
        MenuController* menus = MenuController::getInstance();
        const bool open = !menus->getMenus().empty() && dynamic_cast<SettingsMenu*>(menus->getMenus().back());
        settingsOpened += open;
        EXPECT_EQ(bar->isConnected(), !away) << "the Demo menu offered only while it is away";
        menus->removeAllMenus();
        bar->clearButtonHighlights();
        kite::Director::getInstance()->mainLoop();
    };
    for (int drop = 0; drop < drops; ++drop) {
        streamAWhile(streamFor);
        openTheSettings(false);
        const size_t unread = instrument->with([&] {
            instrument->unplugged = true;
            instrument->attached = false;
            const size_t queued =
                static_cast<size_t>(std::count_if(instrument->reads.begin(), instrument->reads.end(),
                                                  [&](const ScriptedRead& r) { return r.bytes.size() == sweepSize; }));
            instrument->reads.clear();
            return queued;
        });
        handedOver -= unread;
        ASSERT_TRUE(ControllerRig::waitUntil([&] { return !c.device; }));
        openTheSettings(true);
        streamAWhile(awayFor);
        instrument->plugBackAt(6 + drop);
    }
    streamAWhile(streamFor);
    EXPECT_EQ(settingsOpened, 2 * drops) << "the settings open at every try";
    ASSERT_TRUE(ControllerRig::waitUntil([&] { return instrument->with([&] { return instrument->reads.empty(); }); }));
    EXPECT_FALSE(coveredOrDemo) << "neither \"Connecting…\" nor the demo took the window";
    EXPECT_EQ(instrument->with([&] { return instrument->opens; }), drops + 1);

    const std::vector<HistoryEvent> events = state.liveHistory->readAllEvents(false);
    const size_t recorded = static_cast<size_t>(std::count_if(
        events.begin(), events.end(), [](const HistoryEvent& e) { return e.type == HistoryEventType::SpectrumSweep; }));
    EXPECT_GT(handedOver, static_cast<size_t>(drops) * 20);
    EXPECT_EQ(recorded, handedOver) << "one live history holds every sweep handed over";
    std::vector<std::string> captures;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.folder / "Documents"))
        if (entry.path().extension() == ".db" && entry.path().parent_path().filename() != "TEMP")
            captures.push_back(entry.path().string());
    EXPECT_TRUE(captures.empty()) << "no capture split off: " << (captures.empty() ? "" : captures.front());
    EXPECT_EQ(shownWith("A new connection starts the live history again"), 0u) << allShown();
}

} // namespace
