#include "AppDelegate.h"
#include "2d/Label.h"
#include "2d/Scene.h"
#include "CleanShutdownMark.h"
#include "InstanceLock.h"
#include "LaunchLines.h"
#include "SaveCutShortNote.h"
#include "appkit/PropertyList.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventTouch.h"
#include "base/Scheduler.h"
#include "base/Touch.h"
#include "controller/DemoFiles.h"
#include "history/HistoryDatabase.h"
#include "platform/FileUtils.h"
#include "platform/FileUtilsApple.h"
#include "platform/UserDefault.h"
#include "records/RecordingClock.h"
#include "records/Time.h"
#include "records/UserDefaultStore.h"
#include "services/Localization.h"
#include "state/AppState.h"
#include "ui/menus/CaptureReplay.h"
#include "ui/menus/CaptureSave.h"
#include "ui/scene/capture/CaptureWorkLine.h"
#include "ui/scene/main/MainScene.h"
#include "ui/scene/main/ScreenLog.h"
#include "usb/AccessoryCommunication.h"

#include "../engine/renderer/metal/MetalFixture.h"
#include "../support/FakeMailProgram.h"
#include "../support/FileEvents.h"
#include "../support/FileModes.h"
#include "../support/ScopedVariable.h"
#include "../support/ScratchSettings.h"
#include "../support/TempFolder.h"
#include "AppDelegateTestSupport.h"
#include "ProgramRun.h"
#include "RunChecks.h"
#include "controller/DemoFiles.h"
#include "history/HistoryTestSupport.h"
#include "history/ScratchMount.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr int64_t launchTime = 1'750'000'000'000;

// One launch of the application object on a headless window, a fixed clock
// and an empty USB stack, with the connection thread kept stopped so that
// nothing but the launch itself changes the state. The test drives frames
// and the scheduler by hand and ends the director as the run loop does.
class AppDelegateTest : public ::testing::Test {
protected:
    AppDelegate::Seams seams()
    {
        AppDelegate::Seams s;
        s.createView = [this](const std::string& title, const kite::Rect& frame, float zoom, bool resizable) {
            viewTitle = title;
            viewFrame = frame;
            viewZoom = zoom;
            viewResizable = resizable;
            view = failWindow ? nullptr : HeadlessView::create(frame.size.width, frame.size.height);
            return view;
        };
        s.clock = [] { return launchTime; };
        s.usb = &usb;
        s.controllerServices = [] {
            ControllerServices services = ControllerServices::application();
            services.startThread = false;
            return services;
        };
        s.closeView = [](kite::GLView* v) { static_cast<HeadlessView*>(v)->requestClose(); };
        s.saveWaitWithoutDisplay = saveWaitWithoutDisplay;
        s.historyTrimInterval = historyTrimInterval;
        return s;
    }

    // Launches a new application object.
    bool launch()
    {
        app.emplace(seams());
        app->initContextAttributes();
        return app->applicationDidFinishLaunching();
    }

    // What the run loop does when the window closes: the director's last
    // frame takes the scene off the stage, then the object goes.
    void shutDown()
    {
        if (app && kite::Director::getInstance()->getOpenGLView()) {
            kite::Director::getInstance()->end();
            kite::Director::getInstance()->mainLoop();
        }
        app.reset();
    }

    void TearDown() override { shutDown(); }

    // Launches with standard error captured: whether the launch worked, and
    // what it said.
    std::pair<bool, std::string> launchSaying()
    {
        testing::internal::CaptureStderr();
        const bool launched = launch();
        return {launched, testing::internal::GetCapturedStderr()};
    }

    // A history file holding one recorded sweep, as a session that did not
    // end cleanly leaves its live history.
    static void leaveRecording(const std::string& path)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        HistoryDatabase recorded;
        ASSERT_TRUE(recorded.create(path));
        HistorySql(path).insertEvent(12345, 2, 1);
    }

    // Starts a save of the whole live history into the outcome's capture, as
    // the history menu does; answered is set when its finish runs.
    static bool startSave(capture_save::Outcome& outcome, bool& answered)
    {
        return capture_work::start(
            CaptureWork::Kind::saving,
            [&outcome](HistoryWorkControl& control) {
                capture_save::exportSave(*state().liveHistory, outcome, -1, -1, &control);
                return outcome.result == capture_save::Result::saved;
            },
            [&answered](bool, bool) { answered = true; }, outcome.fileName);
    }

    static kite::Scheduler& scheduler() { return *kite::Director::getInstance()->getScheduler(); }
    static AppState& state() { return *AppState::getInstance(); }

    // A start while another program holds the instance lock.
    void secondStartTouchesNothing(bool lockNameRemoved);

    ScratchHome home;
    EmptyUsbBackend* usbBackend = new EmptyUsbBackend;
    UsbDeviceContext usb{std::unique_ptr<UsbBackend>(usbBackend)};
    bool failWindow = false;
    std::chrono::milliseconds saveWaitWithoutDisplay{20'000};
    std::chrono::milliseconds historyTrimInterval{0};
    HeadlessView* view = nullptr;
    std::string viewTitle;
    kite::Rect viewFrame;
    float viewZoom = 0.0f;
    bool viewResizable = false;
    std::optional<AppDelegate> app;
};

TEST_F(AppDelegateTest, LaunchMakesTheWindowHistoryAndTimelineAndHoldsTheUsbStartForOneSecond)
{
    // A history left by an earlier run is replaced by a new one.
    const std::string historyPath = home.historyPath();
    std::filesystem::create_directories(std::filesystem::path(historyPath).parent_path());
    {
        HistoryDatabase leftOver;
        ASSERT_TRUE(leftOver.create(historyPath));
        HistorySql(historyPath).insertEvent(12345, 2, 1);
    }

    ASSERT_TRUE(launch());

    EXPECT_EQ(viewTitle, "Morvane Scout");
    EXPECT_EQ(viewFrame.origin.x, 0.0f);
    EXPECT_EQ(viewFrame.size.width, 960.0f);
    EXPECT_EQ(viewFrame.size.height, 640.0f);
    EXPECT_EQ(viewZoom, 1.0f);
    EXPECT_TRUE(viewResizable);
    EXPECT_EQ(kite::Director::getInstance()->getOpenGLView(), view);
    EXPECT_EQ(view->getDesignResolutionSize().width, 960.0f);
    EXPECT_EQ(view->getResolutionPolicy(), kite::ResolutionPolicy::NO_BORDER);
    // The images' folder and the resource folder itself.
    EXPECT_EQ(kite::FileUtils::getInstance()->getSearchPaths().size(), 2u);
    EXPECT_FALSE(kite::FileUtils::getInstance()->fullPathForFilename("FlyinUnselected.png").empty());
    const kite::GLContextAttrs attrs = kite::GLView::getGLContextAttrs();
    EXPECT_EQ(attrs.depthBits, 24);
    EXPECT_EQ(attrs.stencilBits, 8);

    ASSERT_TRUE(state().liveHistory->isOpen());
    EXPECT_EQ(state().liveHistory->path(), historyPath);
    EXPECT_EQ(HistorySql(historyPath).value("SELECT COUNT(*) FROM EVENTS WHERE timestamp = 12345"), "0");

    EXPECT_EQ(state().windowStart, launchTime);
    EXPECT_EQ(state().windowEnd, launchTime);
    EXPECT_EQ(state().playPosition, launchTime);
    EXPECT_EQ(state().selectionStart, launchTime);
    EXPECT_EQ(state().selectionEnd, launchTime);
    EXPECT_EQ(state().displaySpanMs, 300'000);
    EXPECT_TRUE(state().followWindowStart);
    EXPECT_TRUE(state().followWindowEnd);
    EXPECT_EQ(state().displayClass, 3);

    ScreenLog* log = state().screenLog;
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->getLevelMask(), 31 & ~8) << "the parsers' per-record lines are not drawn over the views";
    EXPECT_FLOAT_EQ(log->getLifetimeMs(), 15000.0f);
    EXPECT_EQ(log->getContentSize().width, kite::Director::getInstance()->getVisibleSize().width);
    EXPECT_EQ(log->getContentSize().height, 640.0f);
    EXPECT_NE(dynamic_cast<MainScene*>(log->getParent()), nullptr) << "the log is drawn in the main scene";
    EXPECT_EQ(log->getLocalZOrder(), ScreenLog::sceneZOrder);

    ASSERT_NE(app->communication, nullptr);
    ASSERT_NE(app->communicationDelegate, nullptr);
    EXPECT_TRUE(app->isMonitorRunning());

    // The link starts on the frame clock, one second after the launch (a
    // timer's first step only starts its clock).
    scheduler().update(0.0f);
    scheduler().update(0.9f);
    EXPECT_FALSE(app->communication->isRunning());
    scheduler().update(0.2f);
    EXPECT_TRUE(app->communication->isRunning());
}

TEST_F(AppDelegateTest, MonitorRunsTheReplayOnceTheSceneRunsAndMarksWaterfallsWhileStreaming)
{
    state().commonSettings.displayMode = DisplayMode::spectrum; // as the defaults the launch loads
    ASSERT_TRUE(launch());
    ASSERT_EQ(state().commonSettings.displayMode, DisplayMode::spectrum);
    state().deviceConnected = true;
    const auto clearWaterfallMarks = [] {
        std::lock_guard lock(state().traceMutex);
        for (SpectrumBandData& band : state().bands)
            band.waterfallDirty = false;
    };
    const auto waterfallsMarked = [] {
        std::lock_guard lock(state().traceMutex);
        return state().bands[0].waterfallDirty && state().bands[3].waterfallDirty;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);

    // Until the first frame switches the scene in, the monitor only sleeps.
    clearWaterfallMarks();
    const uint64_t ticks = app->monitorTickCount();
    while (app->monitorTickCount() < ticks + 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GE(app->monitorTickCount(), ticks + 3);
    EXPECT_FALSE(waterfallsMarked());

    kite::Director::getInstance()->mainLoop();
    auto* scene = dynamic_cast<MainScene*>(kite::Director::getInstance()->getRunningScene());
    ASSERT_NE(scene, nullptr);
    bool marked = false;
    while (!marked && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        marked = waterfallsMarked();
    }
    EXPECT_TRUE(marked);
    state().deviceConnected = false;

    // Without an instrument the demo's sweeps keep arriving, and the
    // waterfall keeps taking them.
    ASSERT_NE(demoModelFor(state().demoSettings.demoModel), nullptr);
    const uint64_t disconnectedAt = app->monitorTickCount();
    while (app->monitorTickCount() < disconnectedAt + 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    clearWaterfallMarks();
    marked = false;
    while (!marked && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        marked = waterfallsMarked();
    }
    EXPECT_TRUE(marked) << "the demo streams without an instrument";
    EXPECT_FALSE(scene->isHistoryReloadPending());

    // The busy wheels a reload shows reach the scene on the main thread.
    scheduler().update(0.0f);
    EXPECT_FALSE(scene->isBusyIndicatorShown());
    state().ssidScanPending = true;
    while (!scene->isBusyIndicatorShown() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        scheduler().update(0.0f);
    }
    EXPECT_TRUE(scene->isBusyIndicatorShown());
    state().ssidScanPending = false;

    shutDown();
    EXPECT_EQ(state().screenLog.load(), nullptr);
}

TEST_F(AppDelegateTest, SettingsOlderThanVersion11AreResetInAllFourSlots)
{
    struct Case {
        int storedVersion; // -1: nothing stored
        bool kept;
    };
    for (const Case& c : std::vector<Case>{{-1, false}, {10, false}, {0, false}, {11, true}}) {
        UserDefaultStore store;
        AppState& s = state();
        s.resetSettings();
        s.commonSettings.externalAttenuation = 7.5f;
        if (c.storedVersion >= 0) {
            for (int slot = 0; slot < 4; ++slot)
                s.saveConfiguration(slot, store);
            store.setIntegerForKey("config0.app_version", c.storedVersion);
            store.flush();
        }
        ScratchHome::reopenSettings();
        s.commonSettings.externalAttenuation = 0.0f;

        ASSERT_TRUE(launch());
        EXPECT_EQ(s.commonSettings.externalAttenuation, c.kept ? 7.5f : 0.0f) << "version " << c.storedVersion;
        for (int slot = 0; slot < 4; ++slot)
            EXPECT_GE(s.storedAppVersion(slot, store), 11) << "version " << c.storedVersion << " slot " << slot;
        EXPECT_NE(store.getStringForKey("UUID", ""), "");
        EXPECT_GE(store.getIntegerForKey("DemoFirstRunTimestamp", -1), 0);
        shutDown();

        for (int slot = 0; slot < 4; ++slot)
            store.setIntegerForKey("config" + std::to_string(slot) + ".app_version", -1);
        store.flush();
    }
}

TEST_F(AppDelegateTest, AnEmptyLegacySettingsFileIsDeletedAndAFullOneLeftToTheStore)
{
    kite::UserDefault::getInstance();
    const std::string legacy = kite::UserDefault::getLegacyXmlFilePath();
    std::filesystem::create_directories(std::filesystem::path(legacy).parent_path());
    for (const std::string contents : {"", "<userDefaultRoot><unread>1</unread></userDefaultRoot>"}) {
        std::ofstream(legacy) << contents;
        ASSERT_TRUE(launch());
        EXPECT_EQ(std::filesystem::exists(legacy), !contents.empty()) << "\"" << contents << "\"";
        shutDown();
    }
    std::filesystem::remove(legacy);
}

TEST_F(AppDelegateTest, WithoutAWindowTheLaunchFailsBeforeTheLinkOrMonitorExist)
{
    failWindow = true;
    EXPECT_FALSE(launch());
    EXPECT_EQ(app->communication, nullptr);
    EXPECT_EQ(app->communicationDelegate, nullptr);
    EXPECT_FALSE(app->isMonitorRunning());
    EXPECT_EQ(kite::Director::getInstance()->getRunningScene(), nullptr);
}

TEST_F(AppDelegateTest, IconifyingStopsDrawingAndSavesSlotZeroWhileTheRecordingGoesOn)
{
    ASSERT_TRUE(launch());
    UserDefaultStore store;
    auto* director = kite::Director::getInstance();
    for (const bool connected : {false, true}) {
        state().deviceConnected = connected;
        state().commonSettings.externalAttenuation = connected ? 3.0f : 2.0f;
        app->applicationDidEnterBackground();
        EXPECT_FALSE(director->isValid()) << "a minimised window draws nothing";
        EXPECT_FALSE(state().inBackground) << "the demo keeps streaming";
        EXPECT_FALSE(app->communication->isPaused()) << "the instrument keeps streaming";

        AppState stored;
        ASSERT_TRUE(stored.loadConfiguration(0, store));
        EXPECT_EQ(stored.commonSettings.externalAttenuation, connected ? 3.0f : 2.0f);

        app->applicationWillEnterForeground();
        EXPECT_TRUE(director->isValid());
        EXPECT_FALSE(app->communication->isPaused());
    }
    state().deviceConnected = false;

    // A paused link (a capture being replayed) stays paused through a
    // minimise and restore; only the end of the replay resumes it.
    app->communication->setPaused(true);
    app->applicationDidEnterBackground();
    app->applicationWillEnterForeground();
    EXPECT_TRUE(app->communication->isPaused());
    app->communication->setPaused(false);
}

TEST_F(AppDelegateTest, TheScenesLinkRequestsReachTheInstrumentLink)
{
    ASSERT_TRUE(launch());
    kite::Director::getInstance()->mainLoop();
    auto* scene = dynamic_cast<MainScene*>(kite::Director::getInstance()->getRunningScene());
    ASSERT_NE(scene, nullptr);
    scene->setLinkPaused(true);
    EXPECT_TRUE(app->communication->isPaused());
    scene->setLinkPaused(false);
    EXPECT_FALSE(app->communication->isPaused());
}

size_t linesContaining(const std::list<std::string>& lines, const std::string& part)
{
    size_t count = 0;
    for (const std::string& line : lines)
        count += line.find(part) != std::string::npos;
    return count;
}

// The live history's folder fills up while the program records: an error
// line on the on-screen log and on standard error while writes fail, and a
// line when they work again.
TEST_F(AppDelegateTest, AFullDiskUnderTheLiveHistoryIsSaidOnTheScreenAndInTheLog)
{
    const std::string historyPath = home.historyPath();
    ScratchMount disk(std::filesystem::path(historyPath).parent_path(), 2 << 20);
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason();
    const std::vector<float> sweep(4096, -60.0f);
    // The first launch ends while its writes fail; the next one says its
    // own failure on its own screen log.
    for (const bool endWhileFailing : {true, false}) {
        SCOPED_TRACE(endWhileFailing ? "first launch" : "second launch");
        ASSERT_TRUE(launch());
        HistoryDatabase& history = *state().liveHistory;
        ASSERT_TRUE(history.isOpen());
        ScreenLog& log = *state().screenLog;
        const auto record = [&] { history.insertSpectrumEvent(sweep.data(), static_cast<int>(sweep.size()), 0); };

        disk.fill("filler");
        testing::internal::CaptureStderr();
        for (int i = 0; i < 2000 && linesContaining(log.lineTexts(), "History recording fails") == 0; ++i)
            record();
        for (int i = 0; i < 10; ++i)
            record();
        EXPECT_EQ(linesContaining(log.lineTexts(), "History recording fails: database or disk is full"), 1u);
        if (endWhileFailing) {
            testing::internal::GetCapturedStderr();
            shutDown();
            std::filesystem::remove(disk.file("filler"));
            continue;
        }
        std::filesystem::remove(disk.file("filler"));
        record();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(linesContaining({err}, "History: writing to " + historyPath + " fails: database or disk is full"), 1u)
            << err;
        EXPECT_EQ(linesContaining(log.lineTexts(), "History recording works again"), 1u);
        shutDown();
    }
}

// A read-only history folder: the program runs on without a live history
// and says why it has none.
TEST_F(AppDelegateTest, AReadOnlyHistoryFolderIsSaidWithTheReason)
{
    const std::string historyPath = home.historyPath();
    ScratchMount disk(std::filesystem::path(historyPath).parent_path(), 1 << 20);
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason();
    ASSERT_TRUE(disk.makeReadOnly());
    const auto [launched, err] = launchSaying();
    ASSERT_TRUE(launched);
    EXPECT_FALSE(state().liveHistory->isOpen());
    EXPECT_NE(err.find("Could not create the history database " + historyPath +
                       ": unable to open database file (Read-only file system)"),
              std::string::npos)
        << err;
    shutDown();
}

// A live history that cannot be made (here a folder holding a file where
// the history belongs, which neither the launch nor root can replace): the
// views stay empty, and the screen says why.
TEST_F(AppDelegateTest, ALiveHistoryThatCannotBeMadeIsSaidOnTheScreen)
{
    const std::string historyPath = home.historyPath();
    std::filesystem::create_directories(historyPath);
    std::ofstream(historyPath + "/inside") << "kept";
    const auto [launched, err] = launchSaying();
    ASSERT_TRUE(launched);
    EXPECT_FALSE(state().liveHistory->isOpen());
    const std::string said = "Could not create the history database " + historyPath + ": ";
    const std::list<std::string> shown = state().screenLog.load()->lineTexts();
    ASSERT_EQ(linesContaining(shown, said), 1u) << err;
    EXPECT_EQ(linesContaining(shown, "; this session records no history"), 1u) << shown.front();
    EXPECT_EQ(linesContaining({err}, said), 1u) << err;
    EXPECT_TRUE(std::filesystem::is_regular_file(historyPath + "/inside"));
    shutDown();
}

// A settings file that does not read is set aside and the launch runs on
// defaults; the screen says so and where the file went.
TEST_F(AppDelegateTest, AnUnreadableSettingsFileIsSaidOnTheScreenWithWhereItWent)
{
    const std::string settings = home.folder / "Config/morvane-scout/defaults.plist";
    std::filesystem::create_directories(std::filesystem::path(settings).parent_path());
    std::ofstream(settings) << "<plist><dict><key>config0.app_version</key>";
    ScratchHome::reopenSettings();
    const auto [launched, err] = launchSaying();
    ASSERT_TRUE(launched);
    const std::list<std::string> shown = state().screenLog.load()->lineTexts();
    EXPECT_EQ(linesContaining(shown, "The settings file " + settings + " cannot be read; it is kept as " + settings +
                                         ".unreadable, starting on defaults"),
              1u)
        << err;
    EXPECT_TRUE(std::filesystem::exists(settings + ".unreadable"));
    shutDown();
}

// The resource folder of a damaged install, copied from the build's and
// used in its place until the object goes, with the file paths found so far
// forgotten each way.
class DamagedResourceFolder {
public:
    DamagedResourceFolder() : root(copy / "res")
    {
        std::filesystem::copy(SCOUT_RESOURCE_ROOT, root, std::filesystem::copy_options::recursive);
        setenv("MORVANE_SCOUT_RESOURCES", root.c_str(), 1);
        kite::FileUtils::getInstance()->purgeCachedEntries();
    }
    ~DamagedResourceFolder()
    {
        setenv("MORVANE_SCOUT_RESOURCES", SCOUT_RESOURCE_ROOT, 1);
        kite::FileUtils::getInstance()->purgeCachedEntries();
    }
    DamagedResourceFolder(const DamagedResourceFolder&) = delete;
    DamagedResourceFolder& operator=(const DamagedResourceFolder&) = delete;

    void replace(const std::string& file, const std::string& bytes) const
    {
        std::ofstream(root + "/" + file, std::ios::binary | std::ios::trunc) << bytes;
    }
    std::string read(const std::string& file) const
    {
        std::ifstream in(root + "/" + file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    kite::test::TempFolder copy;
    const std::string root;
};

// The window's GPU device, which judges the shaders, for one test.
class ScopedGpu {
public:
    ScopedGpu() { environment.SetUp(); }
    ~ScopedGpu() { environment.TearDown(); }
    ScopedGpu(const ScopedGpu&) = delete;
    ScopedGpu& operator=(const ScopedGpu&) = delete;

private:
    kite::test::MetalEnvironment environment;
};

// A localisation file cut short (raw keys on the toolbar), a font FreeType
// cannot read (no axis labels) and a shader that does not compile (a blank
// waterfall): the launch names each on the screen, as it does images.
TEST_F(AppDelegateTest, DamagedTextsFontsAndShadersAreNamedOnTheScreen)
{
    // Read whole before the copy is damaged: the process keeps its texts.
    Localization::getInstance();
    const ScopedGpu gpu;
    ASSERT_NE(kite::backend::Device::getInstance(), nullptr) << "no OpenGL 4.5 core context through EGL";
    std::list<std::string> shown;
    std::string root;
    {
        const DamagedResourceFolder damaged;
        root = damaged.root;
        const std::string english = damaged.read("localization/en.json");
        damaged.replace("localization/en.json", english.substr(0, english.size() / 2));
        damaged.replace("fonts/mplus-TESTFLIGHT-063/mplus-1c-regular.ttf", std::string(40000, 'x'));
        damaged.replace("shaders/WaterfallShader.fsh", "void main() { gl_FragColor = undeclared; }\n");
        ASSERT_TRUE(launchSaying().first);
        shown = state().screenLog.load()->lineTexts();
        shutDown();
    }
    const std::string in = " in " + root + "/: ";
    EXPECT_EQ(linesContaining(shown, "localisation files that do not read as JSON texts" + in + "localization/en.json"),
              1u);
    EXPECT_EQ(
        linesContaining(shown, "fonts FreeType cannot read" + in + "fonts/mplus-TESTFLIGHT-063/mplus-1c-regular.ttf"),
        1u);
    EXPECT_EQ(linesContaining(shown, "shaders that do not compile" + in + "shaders/WaterfallShader.fsh"), 1u);
    EXPECT_EQ(linesContaining(shown, "Damaged resources: "), 3u) << "nothing else is taken for damaged";
    EXPECT_EQ(linesContaining(shown, "Missing resources"), 0u);
}

// Both interface fonts cut short (they still open as faces, but draw
// nothing past the cut): the launch names both on the screen, in a line
// drawn with the system font, which still draws.
TEST_F(AppDelegateTest, TruncatedInterfaceFontsAreNamedInTheSystemFont)
{
    const std::string regular = "fonts/mplus-TESTFLIGHT-063/mplus-1c-regular.ttf";
    const std::string bold = "fonts/mplus-TESTFLIGHT-063/mplus-1c-bold.ttf";
    const ScopedGpu gpu;
    ASSERT_NE(kite::backend::Device::getInstance(), nullptr) << "no OpenGL 4.5 core context through EGL";
    std::string root;
    std::string said;
    kite::Label* label = nullptr;
    float width = 0.0f;
    {
        const DamagedResourceFolder damaged;
        root = damaged.root;
        for (const std::string& font : {regular, bold}) {
            const std::string whole = damaged.read(font);
            damaged.replace(font, whole.substr(0, whole.size() / 5));
        }
        ASSERT_TRUE(launchSaying().first);
        scheduler().update(0.0f);
        for (kite::Node* child : state().screenLog.load()->getChildren())
            if (auto* line = dynamic_cast<kite::Label*>(child);
                line && line->getString().find(".ttf") != std::string::npos) {
                label = line;
                said = line->getString();
                width = line->getContentSize().width;
                label->retain();
            }
        shutDown();
    }
    ASSERT_NE(label, nullptr) << "no line names a font";
    EXPECT_NE(said.find("fonts FreeType cannot read in " + root + "/: " + regular + ", " + bold), std::string::npos)
        << said;
    EXPECT_EQ(label->getLabelType(), kite::Label::LabelType::STRING_TEXTURE) << "drawn with the system font";
    EXPECT_GT(width, 0.0f) << "the line draws";
    label->release();
}

// A resource folder that is not there: the screen and standard error say so
// in one line, naming it and the places the program looks in without the
// variable, in place of a line for each kind of resource.
TEST_F(AppDelegateTest, AMissingResourceFolderIsOneLineNamingEveryPlace)
{
    // Read before the folder goes: the process keeps its texts.
    Localization::getInstance();
    const std::string gone = home.folder / "gone";
    std::list<std::string> shown;
    std::string said;
    {
        const kite::test::ScopedVariable resources("MORVANE_SCOUT_RESOURCES", gone.c_str());
        kite::FileUtils::getInstance()->purgeCachedEntries();
        const auto [launched, err] = launchSaying();
        said = err;
        if (launched)
            shown = state().screenLog.load()->lineTexts();
        shutDown();
    }
    kite::FileUtils::getInstance()->purgeCachedEntries();
    const kite::FileUtilsApple::ResourcePlaces places = kite::FileUtilsApple::resourcePlaces();
    const std::string line = "The resource folder " + gone + "/ that MORVANE_SCOUT_RESOURCES names does not exist";
    EXPECT_EQ(linesContaining(shown, line), 1u) << said;
    EXPECT_EQ(linesContaining(shown, "the program looks in " + places.beside + " (its own res folder) and in " +
                                         places.installed + " (the installed share folder)"),
              1u);
    EXPECT_EQ(linesContaining(shown, "Missing resources"), 0u);
    EXPECT_EQ(linesContaining(shown, "Damaged resources"), 0u);
    EXPECT_NE(said.find(line), std::string::npos) << said;
}

// What a launch says about a crashed session reaches the screen, not only
// standard error: the main scene holds the log, and the log a label with the
// line once the scheduler has run.
TEST_F(AppDelegateTest, AKeptCrashShowsItsLineOnTheScreen)
{
    leaveRecording(home.historyPath());
    ASSERT_TRUE(launchSaying().first);
    scheduler().update(0.0f);
    ScreenLog* log = state().screenLog;
    ASSERT_NE(log, nullptr);
    ASSERT_NE(dynamic_cast<MainScene*>(log->getParent()), nullptr);
    std::vector<std::string> shown;
    for (kite::Node* child : log->getChildren())
        if (auto* label = dynamic_cast<kite::Label*>(child); label && label->isVisible())
            shown.push_back(label->getString());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("The previous session did not end cleanly; its 1 recorded events are kept in the capture"),
              std::string::npos)
        << shown[0];
    shutDown();
}

// A crashed session's recording in a folder that has since become
// read-only: the launch says the folder is read-only and that the recording
// stays where it is, not that a file is missing.
TEST_F(AppDelegateTest, ACrashedRecordingInAReadOnlyFolderIsSaidToStayInPlace)
{
    const std::string historyPath = home.historyPath();
    ScratchMount disk(std::filesystem::path(historyPath).parent_path(), 1 << 20);
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason();
    leaveRecording(historyPath);
    ASSERT_TRUE(disk.makeReadOnly());
    const auto [launched, err] = launchSaying();
    ASSERT_TRUE(launched);
    EXPECT_FALSE(state().liveHistory->isOpen());
    EXPECT_NE(err.find("is read-only: its recording stays in place in " + historyPath), std::string::npos) << err;
    EXPECT_EQ(err.find("No such file"), std::string::npos) << err;
    EXPECT_TRUE(std::filesystem::is_regular_file(historyPath));
    shutDown();
}

// A live history name that is a link: the crashed-history check neither
// follows it nor moves what it points to, and the launch's new history
// takes the link's place while the file behind it keeps its events.
TEST_F(AppDelegateTest, ALinkInPlaceOfTheLiveHistoryIsNeitherFollowedNorKept)
{
    const std::string historyPath = home.historyPath();
    std::filesystem::create_directories(std::filesystem::path(historyPath).parent_path());
    const std::string elsewhere = home.folder / "elsewhere.db";
    leaveRecording(elsewhere);
    std::filesystem::create_symlink(elsewhere, historyPath);
    const auto [launched, err] = launchSaying();
    ASSERT_TRUE(launched);
    EXPECT_EQ(err.find("did not end cleanly"), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::is_symlink(historyPath));
    EXPECT_EQ(HistorySql(elsewhere).value("SELECT COUNT(*) FROM EVENTS WHERE timestamp = 12345"), "1");
    shutDown();
}

// The live history and its log hold the site's network names: readable by
// the owner only, whatever the umask.
TEST_F(AppDelegateTest, TheLiveHistoryAndItsLogAreTheOwnersOnly)
{
    const mode_t previous = ::umask(022);
    const bool launched = launch();
    ::umask(previous);
    ASSERT_TRUE(launched);
    const std::string historyPath = home.historyPath();
    for (const std::string& file : {historyPath, historyPath + "-wal"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(kite::test::permissionBits(file), kite::test::FileMode(0600));
    }
    shutDown();
}

// A crashed session's recording that another program holds locked through
// the launch's wait is not taken for an empty file and replaced: it stays in
// place with its events, the launch says so on the screen and records no
// history, and the next launch tries again.
TEST_F(AppDelegateTest, ACrashedRecordingHeldLockedByAnotherProgramStaysInPlaceAndIsSaid)
{
    const std::string historyPath = home.historyPath();
    leaveRecording(historyPath);
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(historyPath.c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "PRAGMA locking_mode = EXCLUSIVE; SELECT COUNT(*) FROM EVENTS;", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    const auto [launched, err] = launchSaying();
    sqlite3_close(holder);
    ASSERT_TRUE(launched);
    EXPECT_FALSE(state().liveHistory->isOpen());
    EXPECT_EQ(linesContaining(state().screenLog.load()->lineTexts(),
                              "its history " + historyPath + " cannot be read (database is locked): it stays in place"),
              1u)
        << err;
    EXPECT_EQ(HistorySql(historyPath).value("SELECT COUNT(*) FROM EVENTS WHERE timestamp = 12345"), "1");
    shutDown();
    EXPECT_FALSE(std::filesystem::exists(home.folder / "Documents/Tobrelin/TEMP/clean-shutdown"));
}

// A second start on the documents folder a running program uses: it says
// so on its screen and on standard error, and touches none of the running
// one's files (its live history stays where it records, no capture is
// made, no mark is taken or left), also when someone removed the lock
// file's name while the first one ran.
TEST_F(AppDelegateTest, ASecondStartOnTheSameFilesSaysSoAndTouchesNothing)
{
    for (const bool lockNameRemoved : {false, true}) {
        SCOPED_TRACE(lockNameRemoved ? "the lock file's name removed" : "the lock file in place");
        secondStartTouchesNothing(lockNameRemoved);
        shutDown();
    }
}

void AppDelegateTest::secondStartTouchesNothing(bool lockNameRemoved)
{
    const std::string historyPath = home.historyPath();
    const std::string temp = home.folder / "Documents/Tobrelin/TEMP/";
    leaveRecording(historyPath);
    InstanceLock running;
    ASSERT_EQ(running.acquire(temp), InstanceLock::Result::Held) << running.reason();
    if (lockNameRemoved) {
        ASSERT_TRUE(std::filesystem::remove(temp + InstanceLock::fileName));
    }
    const auto before = std::filesystem::last_write_time(historyPath);

    const auto [launched, err] = launchSaying();
    ASSERT_TRUE(launched);
    EXPECT_TRUE(app->foundAnotherInstance());
    EXPECT_NE(err.find("Morvane Scout is already running on the files in " + home.folder / "Documents/Tobrelin/"),
              std::string::npos)
        << err;
    EXPECT_EQ(err.find("did not end cleanly"), std::string::npos) << err;
    ScreenLog* log = state().screenLog;
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(linesContaining(log->lineTexts(), "is already running on the files in"), 1u);
    EXPECT_NE(dynamic_cast<kite::Scene*>(log->getParent()), nullptr);
    EXPECT_EQ(dynamic_cast<MainScene*>(log->getParent()), nullptr) << "no main scene reads or writes the files";
    EXPECT_FALSE(state().liveHistory->isOpen());
    EXPECT_EQ(app->communication, nullptr);
    // The window closes by itself once it has said so.
    scheduler().update(0.0f);
    scheduler().update(AppDelegate::alreadyRunningWindowSeconds + 0.1f);
    EXPECT_TRUE(view->windowShouldClose());
    shutDown();

    EXPECT_EQ(std::filesystem::last_write_time(historyPath), before);
    EXPECT_EQ(HistorySql(historyPath).value("SELECT COUNT(*) FROM EVENTS WHERE timestamp = 12345"), "1");
    EXPECT_FALSE(std::filesystem::exists(temp + "clean-shutdown"));
    size_t captures = 0;
    for (const auto& entry : std::filesystem::directory_iterator(home.folder / "Documents/Tobrelin"))
        captures += entry.path().extension() == ".db";
    EXPECT_EQ(captures, 0u);
    std::filesystem::remove(historyPath);
}

// A documents folder that turned read-only after a clean exit: the mark is
// there though it cannot be removed, so the launch takes no crash, keeps no
// capture and says once on the screen that the folder cannot be written.
TEST_F(AppDelegateTest, AReadOnlyFolderAfterACleanExitIsSaidOnceAndNotTakenForACrash)
{
    const std::string historyPath = home.historyPath();
    const std::string temp = std::filesystem::path(historyPath).parent_path();
    ScratchMount disk(temp, 1 << 20);
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason();
    ASSERT_TRUE(launch());
    ASSERT_TRUE(state().liveHistory->isOpen());
    shutDown();
    ASSERT_TRUE(std::filesystem::exists(temp + "/clean-shutdown"));
    ASSERT_TRUE(disk.makeReadOnly());

    const auto [launched, err] = launchSaying();
    ASSERT_TRUE(launched);
    EXPECT_EQ(err.find("did not end cleanly"), std::string::npos) << err;
    EXPECT_FALSE(state().liveHistory->isOpen());
    const std::list<std::string> shown = state().screenLog.load()->lineTexts();
    EXPECT_EQ(linesContaining(shown, temp), 1u) << err;
    EXPECT_EQ(linesContaining(shown, "The folder " + temp + "/ cannot be written (Read-only file system)"), 1u) << err;
    shutDown();
}

// What stands in the live history's way is named as it is: a folder at
// the clean-shutdown mark's name by the mark's path, not as a folder that
// cannot be written; a documents folder that is a link to nothing as a
// missing folder, not as a history file that cannot be opened. The program
// runs on without a live history and says so.
TEST_F(AppDelegateTest, WhatStandsInTheLiveHistorysWayIsNamed)
{
    const std::string documents = home.folder / "Documents";
    const std::string temp = documents + "/Tobrelin/TEMP/";
    const std::string gone = home.folder / "gone";
    const struct {
        const char* name;
        std::function<void()> arrange;
        std::string said;
    } cases[] = {
        {"a folder at the mark's name", [&] { std::filesystem::create_directories(temp + "clean-shutdown/inside"); },
         "The clean-shutdown mark " + temp + "clean-shutdown cannot be removed (Is a directory)"},
        {"a documents folder that links to nothing",
         [&] {
             std::filesystem::remove_all(documents);
             std::filesystem::create_symlink(gone, documents);
         },
         "The folder " + documents + " is missing: it is a link to " + gone + ", which does not exist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        const auto [launched, err] = launchSaying();
        ASSERT_TRUE(launched);
        EXPECT_FALSE(state().liveHistory->isOpen());
        const std::list<std::string> shown = state().screenLog.load()->lineTexts();
        EXPECT_EQ(linesContaining(shown, c.said), 1u) << err;
        EXPECT_EQ(linesContaining({err}, c.said), 1u) << err;
        EXPECT_EQ(linesContaining(shown, "cannot be written"), 0u) << err;
        EXPECT_EQ(linesContaining(shown, "history.db"), 0u) << err;
        EXPECT_EQ(linesContaining(shown, "the views are drawn from the history, which this session cannot keep"), 1u);
        shutDown();
    }
}

// The window of a loaded machine draws its first frame late: the launch's
// lines are all there when it does, its warnings for their whole lifetime
// from then and its errors until the person taps the window.
TEST_F(AppDelegateTest, TheLaunchsErrorLinesWaitForTheFirstFrameAndATap)
{
    const std::string settings = home.folder / "Config/morvane-scout/defaults.plist";
    std::filesystem::create_directories(std::filesystem::path(settings).parent_path());
    std::ofstream(settings) << "<plist><dict><key>config0.app_version</key>";
    ScratchHome::reopenSettings();
    std::filesystem::create_directories(home.folder / "Documents/Tobrelin/TEMP/clean-shutdown");
    ASSERT_TRUE(launchSaying().first);
    ScreenLog& log = *state().screenLog;
    const auto shownWith = [&](const std::string& part) { return linesContaining(log.lineTexts(), part); };
    const std::string warning = "The settings file " + settings + " cannot be read";
    const std::string error = "The clean-shutdown mark";
    ASSERT_EQ(shownWith(warning), 1u);
    ASSERT_EQ(shownWith(error), 1u);

    const int64_t firstFrame = monotonicMillis() + 20'000;
    log.updateAt(firstFrame);
    EXPECT_EQ(shownWith(warning), 1u) << "no line is gone before the window first shows it";
    log.updateAt(firstFrame + 14'000);
    EXPECT_EQ(shownWith(warning), 1u);
    log.updateAt(firstFrame + 16'000);
    EXPECT_EQ(shownWith(warning), 0u);
    log.updateAt(firstFrame + 3'600'000);
    EXPECT_EQ(shownWith(error), 1u);
    EXPECT_EQ(shownWith("the views are drawn from the history"), 1u);

    // The first frame switches the main scene in, where the log takes taps.
    kite::Director::getInstance()->mainLoop();
    auto* touch = new kite::Touch;
    touch->setTouchInfo(0, AppDelegate::designWidth / 2, AppDelegate::designHeight / 2);
    for (const auto code : {kite::EventTouch::EventCode::BEGAN, kite::EventTouch::EventCode::ENDED}) {
        kite::EventTouch event;
        event.setEventCode(code);
        event.setTouches({touch});
        kite::Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
    }
    touch->release();
    EXPECT_EQ(shownWith(error), 0u);
    EXPECT_EQ(log.lineCount(), 0u);
    shutDown();
}

// The launch's lines read in the person's language, with their texts in
// place: a kept crash said in Japanese.
TEST_F(AppDelegateTest, TheLaunchLinesReadInThePersonsLanguage)
{
    leaveRecording(home.historyPath());
    Localization::reload(kite::Language::JAPANESE);
    const bool launched = launchSaying().first;
    const std::string japanese = localize(launch_lines::crashKept.key);
    std::list<std::string> shown;
    if (launched)
        shown = state().screenLog.load()->lineTexts();
    shutDown();
    Localization::reload(kite::Language::ENGLISH);
    ASSERT_TRUE(launched);
    const std::string opening = japanese.substr(0, japanese.find("%s"));
    ASSERT_FALSE(opening.empty());
    EXPECT_EQ(linesContaining(shown, opening + "1"), 1u) << (shown.empty() ? "" : shown.front());
    EXPECT_EQ(linesContaining(shown, "did not end cleanly"), 0u);
}

// The resource lines name the kind of damage in the person's language too,
// not only the sentence around it.
TEST_F(AppDelegateTest, TheDamagedFontsLineReadsWhollyInJapanese)
{
    const std::string font = "fonts/mplus-TESTFLIGHT-063/mplus-1c-regular.ttf";
    Localization::reload(kite::Language::JAPANESE);
    std::list<std::string> shown;
    bool launched = false;
    {
        const DamagedResourceFolder damaged;
        damaged.replace(font, std::string(40000, 'x'));
        launched = launchSaying().first;
        if (launched)
            shown = state().screenLog.load()->lineTexts();
        shutDown();
    }
    Localization::reload(kite::Language::ENGLISH);
    ASSERT_TRUE(launched);
    EXPECT_EQ(linesContaining(shown, "FreeType で読めないフォント（"), 1u) << (shown.empty() ? "" : shown.front());
    EXPECT_EQ(linesContaining(shown, "fonts FreeType cannot read"), 0u);
}

// A link planted at the clean-shutdown mark while the program runs (its
// TEMP may predate the program with a mode that lets others write there)
// is not written through at the clean exit: the file it points to keeps its
// bytes, and the mark is a file of its own.
TEST_F(AppDelegateTest, ALinkPlantedAtTheMarkIsLeftUntouchedAtExit)
{
    ASSERT_TRUE(launch());
    const std::string mark = home.folder / "Documents/Tobrelin/TEMP/clean-shutdown";
    const std::string pointedTo = home.folder / "someone-elses.txt";
    std::ofstream(pointedTo) << "thirty-one bytes that must stay";
    std::filesystem::create_symlink(pointedTo, mark);
    shutDown();
    EXPECT_EQ(std::filesystem::file_size(pointedTo), 31u);
    EXPECT_FALSE(std::filesystem::is_symlink(mark));
    EXPECT_TRUE(std::filesystem::is_regular_file(mark));
    EXPECT_EQ(kite::test::permissionBits(mark), kite::test::FileMode(0600));
}

// How many captures the documents folder holds.
size_t capturesCountedIn(const std::string& folder)
{
    size_t captures = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        captures += entry.path().extension() == ".db";
    return captures;
}

// A lock file that cannot be taken in a folder that takes changes (a link
// or a folder in its place): another program may run on these files
// unseen, so the launch says so on the screen and changes nothing there, as
// on a read-only folder: no live history, a recording that looks crashed
// left where it is, no capture, no mark taken or left, and what looks like
// a killed save's leftover kept (the other program may be saving it).
TEST_F(AppDelegateTest, ALockThatCannotBeTakenIsSaidAndTheLaunchTouchesNothing)
{
    const std::filesystem::path unfinished = home.folder / "Documents/Tobrelin/.capture-a1B2c3.unfinished";
    std::filesystem::create_directories(unfinished.parent_path());
    std::ofstream(unfinished).put('x');
    const std::string temp = home.folder / "Documents/Tobrelin/TEMP/";
    const std::string lock = temp + InstanceLock::fileName;
    const std::string mark = temp + "clean-shutdown";
    const std::string historyPath = home.historyPath();
    leaveRecording(historyPath);
    const auto recorded = std::filesystem::last_write_time(historyPath);
    const struct {
        const char* name;
        bool link;
        bool markLeft;
        const char* reason;
    } cases[] = {
        {"a link in the lock's place", true, false, "Too many levels of symbolic links"},
        {"a folder in the lock's place", false, true, "Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(lock);
        if (c.link)
            std::filesystem::create_symlink(home.folder / "elsewhere.lock", lock);
        else
            std::filesystem::create_directory(lock);
        std::filesystem::remove(mark);
        if (c.markLeft)
            std::ofstream{mark};
        const auto [launched, err] = launchSaying();
        ASSERT_TRUE(launched);
        EXPECT_FALSE(app->foundAnotherInstance());
        EXPECT_FALSE(state().liveHistory->isOpen());
        const std::list<std::string> shown = state().screenLog.load()->lineTexts();
        EXPECT_EQ(linesContaining(shown, "The program's lock cannot be taken (" + lock + ": " + c.reason +
                                             "): this session records no history and changes none of the files"),
                  1u)
            << err;
        EXPECT_EQ(linesContaining(shown, "the views are drawn from the history, which this session cannot keep"), 1u);
        EXPECT_EQ(err.find("did not end cleanly"), std::string::npos) << err;
        shutDown();
        EXPECT_EQ(std::filesystem::exists(mark), c.markLeft);
        EXPECT_EQ(std::filesystem::last_write_time(historyPath), recorded);
        EXPECT_EQ(HistorySql(historyPath).value("SELECT COUNT(*) FROM EVENTS WHERE timestamp = 12345"), "1");
        EXPECT_EQ(capturesCountedIn(home.folder / "Documents/Tobrelin"), 0u);
        EXPECT_FALSE(std::filesystem::exists(home.folder / "elsewhere.lock"));
        EXPECT_TRUE(std::filesystem::exists(unfinished)) << "a save the other program may be making";
    }
}

// A localisation file nested a million levels deep: the launch does not
// crash, names the file on the screen as damaged, and its own lines (a
// second start's, a lock it cannot take, a crashed history it cannot read)
// read in English with their paths and reasons instead of bare keys.
TEST_F(AppDelegateTest, TheLaunchLinesReadWhenTheLocalisationFileIsDamaged)
{
    const std::string temp = home.folder / "Documents/Tobrelin/TEMP/";
    const std::string historyPath = home.historyPath();
    std::string root;
    std::list<std::string> secondStart, unlocked, unreadable, everyLaunchLineShown;
    std::filesystem::create_directories(temp);
    {
        const DamagedResourceFolder damaged;
        root = damaged.root;
        const std::string deep = std::string(1'000'000, '[') + std::string(1'000'000, ']');
        damaged.replace("localization/en.json", "{\"ALREADY_RUNNING_MSG\": " + deep + "}");
        Localization::reload(kite::Language::ENGLISH);
        {
            InstanceLock running;
            ASSERT_EQ(running.acquire(temp), InstanceLock::Result::Held) << running.reason();
            ASSERT_TRUE(launchSaying().first);
            secondStart = state().screenLog.load()->lineTexts();
            shutDown();
        }
        std::filesystem::remove(temp + InstanceLock::fileName);
        std::filesystem::create_directory(temp + InstanceLock::fileName);
        ASSERT_TRUE(launchSaying().first);
        unlocked = state().screenLog.load()->lineTexts();
        shutDown();
        std::filesystem::remove(temp + InstanceLock::fileName);

        leaveRecording(historyPath);
        sqlite3* holder = nullptr;
        ASSERT_EQ(sqlite3_open(historyPath.c_str(), &holder), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(holder, "PRAGMA locking_mode = EXCLUSIVE; SELECT COUNT(*) FROM EVENTS;", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
        const bool launched = launchSaying().first;
        sqlite3_close(holder);
        ASSERT_TRUE(launched);
        unreadable = state().screenLog.load()->lineTexts();
        shutDown();
        // Every other line the launch may say, as the screen would show it.
        for (const LaunchLine* line : launch_lines::all) {
            const std::string signature = printfSignature(line->english);
            const LaunchNotice notice{
                line, std::vector<std::string>(signature.empty() ? 0 : (signature.size() + 1) / 3, "/some/path")};
            EXPECT_EQ(notice.shown(), notice.english()) << line->key;
            everyLaunchLineShown.push_back(notice.shown());
        }
    }
    Localization::reload(kite::Language::ENGLISH);
    EXPECT_EQ(linesContaining(secondStart, "Morvane Scout is already running on the files in " +
                                               home.folder / "Documents/Tobrelin/"),
              1u);
    EXPECT_EQ(linesContaining(unlocked, "The program's lock cannot be taken (" + temp + InstanceLock::fileName +
                                            ": Is a directory)"),
              1u);
    EXPECT_EQ(linesContaining(unlocked, "the views are drawn from the history, which this session cannot keep"), 1u);
    EXPECT_EQ(linesContaining(unlocked, "localisation files that do not read as JSON texts in " + root +
                                            "/: localization/en.json"),
              1u);
    EXPECT_EQ(linesContaining(unreadable, "its history " + historyPath + " cannot be read (database is locked)"), 1u);
    for (const auto* lines : {&secondStart, &unlocked, &unreadable})
        for (const std::string& line : *lines)
            EXPECT_EQ(line.find("_MSG"), std::string::npos) << line;
    for (const std::string& line : everyLaunchLineShown)
        EXPECT_EQ(line.find("_MSG"), std::string::npos) << line;
}

// A settings file that cannot be written at exit (a folder put in its
// place while the program ran) is said on the on-screen log while the
// window is still there, not on standard error alone.
TEST_F(AppDelegateTest, ASettingsFileThatCannotBeWrittenAtExitIsSaidOnTheScreen)
{
    ASSERT_TRUE(launch());
    // The first frame switches the main scene in; its exit saves the settings.
    kite::Director::getInstance()->mainLoop();
    ASSERT_NE(dynamic_cast<MainScene*>(kite::Director::getInstance()->getRunningScene()), nullptr);
    const std::string settings = home.folder / "Config/morvane-scout/defaults.plist";
    ASSERT_TRUE(std::filesystem::is_regular_file(settings));
    std::filesystem::remove(settings);
    std::filesystem::create_directory(settings);
    ScreenLog* log = state().screenLog;
    log->retain();
    testing::internal::CaptureStderr();
    shutDown();
    const std::string err = testing::internal::GetCapturedStderr();
    const std::list<std::string> shown = log->lineTexts();
    log->release();
    EXPECT_EQ(linesContaining(shown, "The settings file " + settings + " cannot be written"), 1u) << err;
    std::filesystem::remove(settings);
}

// A capture opened for replay gets no log files beside it, whether the
// replay ends by going back to live or by the program's exit.
TEST_F(AppDelegateTest, AnOpenedCaptureLeavesNoLogFilesOnLeavingReplayOrAtExit)
{
    const std::string capture = home.folder / "Documents/Tobrelin/survey.db";
    leaveRecording(capture);
    const auto logFiles = [&] {
        return std::filesystem::exists(capture + "-wal") || std::filesystem::exists(capture + "-shm");
    };
    ASSERT_FALSE(logFiles());
    ASSERT_TRUE(launch());
    for (const bool leaveByExit : {false, true}) {
        SCOPED_TRACE(leaveByExit ? "at exit" : "back to live");
        ASSERT_EQ(capture_replay::openCapture(state(), nullptr, capture, launchTime),
                  capture_replay::OpenResult::opened);
        EXPECT_FALSE(logFiles()) << "a capture is only read";
        if (leaveByExit)
            shutDown();
        else
            capture_replay::switchToLive(state(), nullptr, launchTime);
        EXPECT_FALSE(state().captureHistory->isOpen());
        EXPECT_FALSE(logFiles());
    }
}

// The window closed while a save of the day runs: the close waits for the
// save, the capture is written whole under its name with nothing left
// under a temporary one, and the menu's answer never comes.
TEST_F(AppDelegateTest, AWindowClosedDuringASaveWaitsForTheCapture)
{
    ASSERT_TRUE(launch());
    ASSERT_TRUE(HistorySql(home.historyPath()).insertSweeps(400'000, launchTime, 1, 1, 160));
    const std::filesystem::path folder = home.folder / "Documents/Tobrelin";
    capture_save::Outcome outcome = capture_save::checkSave(state().liveHistory.get(), folder.string() + "/", "kept");
    ASSERT_EQ(outcome.result, capture_save::Result::saved);
    bool answered = false;
    ASSERT_TRUE(startSave(outcome, answered));
    ASSERT_TRUE(capture_work::shared().busy());
    shutDown();
    EXPECT_FALSE(capture_work::shared().busy());
    EXPECT_FALSE(answered);
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_NE(entry.path().filename().string().rfind(".capture-", 0), 0u) << entry.path();
    HistorySql kept((folder / "kept.db").string());
    EXPECT_EQ(kept.value("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(kept.value("SELECT COUNT(*) FROM EVENTS WHERE event_type = 2"), "400000");
}

// The launch starts the live history's trim on its own thread: with no
// frame drawn, what was recorded more than a day ago goes, and the day
// stays.
TEST_F(AppDelegateTest, TheLaunchStartsTheTrimOfTheLiveHistory)
{
    historyTrimInterval = std::chrono::milliseconds(50);
    ASSERT_TRUE(launch());
    HistorySql sql(home.historyPath());
    const int64_t now = recordingTimeMillis();
    ASSERT_TRUE(sql.insertSweeps(100, now - 2 * MainScene::historySpanMs, 1000, 1, 16));
    ASSERT_TRUE(sql.insertSweeps(10, now - 3'600'000, 1000, 1, 16));
    const auto sweeps = [&sql] { return std::stoll(sql.value("SELECT COUNT(*) FROM EVENTS WHERE event_type = 2")); };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (sweeps() > 10 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(sweeps(), 10) << "no trim within 60 s of the launch";
    shutDown();
}

// The display gone during a save: the save a person asked for runs to its
// end within the bound, and standard error says so; one that cannot end in
// time is cancelled, leaving nothing under its name, and both standard error
// and the next start say which capture it was.
TEST_F(AppDelegateTest, ASaveRunningWhenTheDisplayGoesIsFinishedOrSaidToBeCancelled)
{
    struct Case {
        const char* name;
        std::chrono::milliseconds wait;
        bool finished;
    };
    const std::filesystem::path folder = home.folder / "Documents/Tobrelin";
    const std::filesystem::path note = folder / "TEMP" / SaveCutShortNote::fileName;
    for (const Case& c : {Case{"finished within the bound", std::chrono::milliseconds(120'000), true},
                          Case{"cut short", std::chrono::milliseconds(0), false}}) {
        SCOPED_TRACE(c.name);
        saveWaitWithoutDisplay = c.wait;
        ASSERT_TRUE(launch());
        ASSERT_TRUE(HistorySql(home.historyPath()).insertSweeps(400'000, launchTime, 1, 1, 160));
        const std::string typed = std::string("lost-") + (c.finished ? "finished" : "cut");
        capture_save::Outcome outcome =
            capture_save::checkSave(state().liveHistory.get(), folder.string() + "/", typed);
        ASSERT_EQ(outcome.result, capture_save::Result::saved);
        bool answered = false;
        ASSERT_TRUE(startSave(outcome, answered));
        testing::internal::CaptureStderr();
        kite::Application::DisplayLostHandler lost = kite::Application::displayLostHandler();
        ASSERT_NE(lost, nullptr);
        lost(":lost");
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(capture_work::shared().busy());
        EXPECT_FALSE(answered);
        EXPECT_NE(said.find("went away while the capture " + outcome.fileName + " was being saved"), std::string::npos)
            << said;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            EXPECT_NE(entry.path().filename().string().rfind(".capture-", 0), 0u) << entry.path();
        const std::string cutShort = "The capture " + outcome.fileName +
                                     " was still being saved when the display "
                                     "went away, and the save could not finish";
        if (c.finished) {
            EXPECT_NE(said.find("the capture " + outcome.fileName + " was saved whole"), std::string::npos) << said;
            HistorySql kept(outcome.path);
            EXPECT_EQ(kept.value("SELECT COUNT(*) FROM EVENTS WHERE event_type = 2"), "400000");
            EXPECT_FALSE(std::filesystem::exists(note));
        } else {
            EXPECT_NE(said.find(cutShort), std::string::npos) << said;
            EXPECT_FALSE(std::filesystem::exists(outcome.path));
            EXPECT_TRUE(std::filesystem::exists(note));
        }
        shutDown();
        // The process ends here after a lost display: the log it held goes
        // with it, and the next start makes its own.
        if (ScreenLog* log = state().screenLog.exchange(nullptr))
            log->release();

        // The next start says it once, on standard error and on the screen,
        // and the note goes.
        const auto [launched, again] = launchSaying();
        ASSERT_TRUE(launched);
        EXPECT_EQ(again.find(cutShort) != std::string::npos, !c.finished) << again;
        EXPECT_EQ(linesContaining(state().screenLog.load()->lineTexts(), cutShort), c.finished ? 0u : 1u);
        EXPECT_FALSE(std::filesystem::exists(note));
        shutDown();
        const auto [relaunched, third] = launchSaying();
        ASSERT_TRUE(relaunched);
        EXPECT_EQ(third.find(cutShort), std::string::npos) << "said once";
        shutDown();
    }
}

} // namespace

// A first launch writes four slots, the installation identifier and the
// first demo time, each with a flush; a large settings file must still be
// written once.
// What a capture save killed half-way left goes at the next launch; the
// captures stay.
TEST_F(AppDelegateTest, TheLaunchRemovesWhatAKilledCaptureSaveLeft)
{
    const std::filesystem::path data = home.folder / "Documents/Tobrelin";
    std::filesystem::create_directories(data);
    for (const char* name : {".capture-a1B2c3.unfinished", ".capture-a1B2c3.unfinished-journal", "survey.db"})
        std::ofstream(data / name).put('x');
    ASSERT_TRUE(launch());
    EXPECT_FALSE(std::filesystem::exists(data / ".capture-a1B2c3.unfinished"));
    EXPECT_FALSE(std::filesystem::exists(data / ".capture-a1B2c3.unfinished-journal"));
    EXPECT_TRUE(std::filesystem::exists(data / "survey.db"));
    shutDown();
}

TEST_F(AppDelegateTest, TheFirstLaunchWritesTheSettingsFileOnce)
{
    const std::string folder = home.folder / "Config/morvane-scout";
    std::filesystem::create_directories(folder);
    kite::test::FileEvents events(folder, "defaults.plist");
    ASSERT_TRUE(events.watching());
    ASSERT_TRUE(launch());
    EXPECT_EQ(events.replacements(), 1);
    EXPECT_GE(state().storedAppVersion(3, *std::make_unique<UserDefaultStore>()), 11);
}

// Sessions of one user share the temporary folder where the copies handed
// to the mail program are kept. A launch removes what sessions that ended
// left there, and never the copy a running session has just handed to its
// mail program: here a second program, on a home of its own, starts and
// ends while this one runs.
TEST_F(AppDelegateTest, ALaunchRemovesOnlyTheMailCopiesOfSessionsThatEnded)
{
    const kite::test::TempFolder mailRoot;
    const kite::test::TempFolder otherHome;
    const kite::test::FakeMailProgram mail(true);
    const kite::test::ScopedVariable temporary("TMPDIR", mailRoot.path().c_str());
    mailRoot.write("scout-mail-ended/log.csv", "ended");
    ASSERT_TRUE(launch());
    EXPECT_FALSE(std::filesystem::exists(mailRoot / "scout-mail-ended")) << "what an ended session left goes";

    ASSERT_TRUE(app->sendEmail("", "Tobrelin", "", "a,b\n", 4, "text/csv", "log.csv"));
    const std::string copy = mail.attachedPath();
    ASSERT_EQ(copy.rfind(mailRoot.path() + "/scout-mail-", 0), 0u) << copy;
    mailRoot.write("scout-mail-ended-meanwhile/log.csv", "ended");
    ProgramRun other(otherHome.path(), 1, {}, "other");
    ASSERT_TRUE(other.started());
    ASSERT_EQ(other.wait(), 0) << other.output();
    EXPECT_FALSE(std::filesystem::exists(mailRoot / "scout-mail-ended-meanwhile")) << other.output();
    EXPECT_EQ(kite::test::TempFolder::read(copy), "a,b\n") << "the running session's copy stays";
}

// The live history's folder removed, or moved away, while the program runs:
// the program says so on its screen and stops recording; a second start on
// the same documents is kept out all the same (the folder made again at
// the path holds none of the first one's locks); and the first one's clean
// end leaves no mark in the folder now at the path, which would make a
// crash of a later session there look like a clean end and lose what it
// recorded.
TEST_F(AppDelegateTest, AHistoryFolderRemovedOrMovedAwayStopsTheRecordingAndKeepsASecondStartOut)
{
    const std::string temp = home.folder / "Documents/Tobrelin/TEMP";
    for (const bool moved : {false, true}) {
        SCOPED_TRACE(moved ? "moved away" : "removed");
        ASSERT_TRUE(launch());
        kite::Director::getInstance()->mainLoop();
        ASSERT_TRUE(state().liveHistory->isOpen());
        const uint64_t ticksBefore = app->monitorTickCount();
        if (moved)
            std::filesystem::rename(temp, temp + "-moved");
        else
            std::filesystem::remove_all(temp);
        const std::string gone = "The folder " + temp + "/ of this session's history was removed or moved away";
        // The monitor looks at the folder each tick and posts the line to the
        // main thread, which each look here runs: a few ticks after the
        // removal, a line that has not come never will.
        EXPECT_TRUE(run_checks::waitFor(
            [&] {
                kite::Director::getInstance()->mainLoop();
                return linesContaining(state().screenLog.load()->lineTexts(), gone) == 1;
            },
            [&] { return app->monitorTickCount() >= ticksBefore + 5; }))
            << "not said within 5 of the monitor's looks";
        EXPECT_FALSE(state().liveHistory->isOpen()) << "recording stops";

        ProgramRun second(home.folder.path(), 1, {}, moved ? "second-after-move" : "second-after-removal");
        ASSERT_TRUE(second.started());
        EXPECT_EQ(second.wait(), AppDelegate::alreadyRunningExitStatus) << second.output();
        EXPECT_NE(second.errors().find("Morvane Scout is already running"), std::string::npos) << second.output();
        // What a later session would find at the path.
        std::filesystem::create_directories(temp);
        shutDown();
        EXPECT_FALSE(std::filesystem::exists(temp + "/" + CleanShutdownMark::fileName));
        EXPECT_FALSE(std::filesystem::exists(temp + "-moved/" + CleanShutdownMark::fileName));
        std::filesystem::remove_all(temp + "-moved");
    }
}

// A changed setting reaches the settings file within a second or so, while
// the program runs; one that cannot be written there (a folder put in the
// file's place, as on a home that turned read-only) is said on the screen
// then, not only at the exit. Nothing is said while nothing changed.
TEST_F(AppDelegateTest, AChangedSettingIsWrittenSoonOrSaidOnTheScreenToBeLost)
{
    ASSERT_TRUE(launch());
    kite::Director::getInstance()->mainLoop();
    const std::string settings = home.folder / "Config/morvane-scout/defaults.plist";
    ASSERT_TRUE(std::filesystem::is_regular_file(settings));
    scheduler().update(0.0f);
    const std::string before = kite::test::TempFolder::read(settings);
    state().commonSettings.units = PowerUnits::watts;
    scheduler().update(1.1f);
    EXPECT_NE(kite::test::TempFolder::read(settings), before) << "the change is written";

    std::filesystem::remove(settings);
    std::filesystem::create_directory(settings);
    const std::string lost = "The settings file " + settings + " cannot be written";
    scheduler().update(1.1f);
    EXPECT_EQ(linesContaining(state().screenLog.load()->lineTexts(), lost), 0u) << "nothing changed";
    state().commonSettings.units = PowerUnits::dBm;
    scheduler().update(1.1f);
    EXPECT_EQ(linesContaining(state().screenLog.load()->lineTexts(), lost), 1u);
    shutDown();
    std::filesystem::remove(settings);
}

// While the program runs, another program changes its working settings: an
// editor saves the graticule (a new file renamed over the old) and the
// settings editor the demo's instrument, through the program's own load and
// save. A tap that changes the units writes the settings soon after, and
// iconifying and the exit write them again: none of those writes undoes
// the other program's changes, which the next launch starts with.
TEST_F(AppDelegateTest, AnotherProgramsChangeToTheWorkingSettingsOutlastsTheProgramsWrites)
{
    // The settings editor keeps the settings below its home's "config".
    kite::test::TempFolder toolHome;
    kite::test::ScratchSettings toolSettings{toolHome / "config", toolHome / "cache"};
    const std::string settings = toolHome / "config/morvane-scout/defaults.plist";
    ASSERT_TRUE(launch());
    kite::Director::getInstance()->mainLoop();
    scheduler().update(0.0f);
    ASSERT_TRUE(std::filesystem::is_regular_file(settings));
    ASSERT_EQ(state().graticuleBits, 0x1F);
    ASSERT_EQ(state().demoSettings.demoModel, 6);

    const std::string text = kite::test::TempFolder::read(settings);
    auto root = appkit::parsePropertyList(text.data(), text.size());
    ASSERT_TRUE(root);
    root->dictionary().insert_or_assign("config0.graticule", appkit::PlistValue(int64_t{7}));
    const std::string saved = toolHome.write("config/morvane-scout/defaults.plist~", serializePropertyList(*root));
    ASSERT_EQ(std::rename(saved.c_str(), settings.c_str()), 0);
    ASSERT_EQ(editSettings(toolHome.path(), {"--demo-model", "0"}), 0);

    state().commonSettings.units = PowerUnits::watts;
    scheduler().update(1.1f);
    app->applicationDidEnterBackground();
    app->applicationWillEnterForeground();
    shutDown();

    AppState next;
    UserDefaultStore store;
    kite::test::ScratchSettings::reopen();
    ASSERT_TRUE(next.loadConfiguration(0, store));
    EXPECT_EQ(next.graticuleBits, 7);
    EXPECT_EQ(next.demoSettings.demoModel, 0);
    EXPECT_EQ(next.commonSettings.units, PowerUnits::watts) << "the program's own change is written";
}

// Another program leaves the settings file damaged while the program runs
// (here for good: it never reads). The program's next write of a changed
// setting keeps it under another name and says so on the screen, naming
// both, in the person's language.
TEST_F(AppDelegateTest, ASettingsFileDamagedWhileRunningIsSaidOnTheScreenWithWhereItWent)
{
    const std::string settings = home.folder / "Config/morvane-scout/defaults.plist";
    for (const kite::Language language : {kite::Language::ENGLISH, kite::Language::JAPANESE}) {
        SCOPED_TRACE(static_cast<int>(language));
        Localization::reload(language);
        ASSERT_TRUE(launch());
        kite::Director::getInstance()->mainLoop();
        scheduler().update(0.0f);
        ASSERT_TRUE(std::filesystem::is_regular_file(settings));
        std::ofstream(settings, std::ios::trunc) << "<?xml version=\"1.0\"?><plist><dict><key>config0.gra";
        state().commonSettings.units =
            language == kite::Language::ENGLISH ? PowerUnits::watts : PowerUnits::dBm; // a change
        scheduler().update(1.1f);
        const std::list<std::string> shown = state().screenLog.load()->lineTexts();
        const std::string kept = settings + (language == kite::Language::ENGLISH ? ".unreadable" : ".unreadable.2");
        const std::string line =
            LOCALIZE_FORMAT("SETTINGS_FILE_SET_ASIDE_MSG", "%s %s", settings.c_str(), kept.c_str());
        shutDown();
        Localization::reload(kite::Language::ENGLISH);
        EXPECT_EQ(linesContaining(shown, line), 1u) << (shown.empty() ? "" : shown.back());
        EXPECT_TRUE(std::filesystem::exists(kept));
        EXPECT_EQ(UserDefaultStore().getIntegerForKey("config0.app_version", -1), 11)
            << "the settings in use are written in its place";
    }
}
