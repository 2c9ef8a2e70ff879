#include "AppDelegate.h"

#include "CleanShutdownMark.h"
#include "ResourceCheck.h"
#include "SaveCutShortNote.h"
#include "ShaderCacheSpace.h"

#include "2d/Scene.h"
#include "base/Director.h"
#include "base/Scheduler.h"
#include "console/Log.h"
#include "controller/DemoFiles.h"
#include "history/CrashedHistory.h"
#include "history/HistoryDatabase.h"
#include "history/HistoryTrimmer.h"
#include "history/UnfinishedCaptures.h"
#include "platform/Device.h"
#include "platform/FileUtils.h"
#include "platform/GLView.h"
#include "platform/GLViewImpl.h"
#include "platform/UserDefault.h"
#include "records/RecordingClock.h"
#include "records/StateLock.h"
#include "records/UserDefaultStore.h"
#include "services/Analytics.h"
#include "services/AppFiles.h"
#include "services/HistoryWriteText.h"
#include "services/Localization.h"
#include "state/AppState.h"
#include "state/StateLocks.h"
#include "ui/menus/ToolbarMenus.h"
#include "ui/scene/capture/CaptureWork.h"
#include "ui/scene/capture/CaptureWorkLine.h"
#include "ui/scene/main/MainScene.h"
#include "ui/scene/main/ScreenLog.h"
#include "ui/scene/toolbar/ApplicationToolbarHost.h"
#include "usb/AccessoryCommunication.h"
#include "usb/UsbDeviceContext.h"

#include <GLFW/glfw3.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

namespace {

// The log is drawn over the views: it shows what a person must know, not the
// access-point parsers' line per record, which would cover the spectrum at
// every scan.
constexpr int screenLogLevelMask = 31 & ~screenLogBit(ScreenLogLevel::accessPointRecord);
constexpr float screenLogLifetimeSeconds = 15.0f;
constexpr float frameInterval = 1.0f / 60.0f;
constexpr const char* usbStartKey = "startInstrumentLink";
constexpr const char* closeKey = "closeAfterLaunch";
constexpr const char* settingsSaveKey = "saveChangedSettings";
// How soon a changed setting reaches the settings file.
constexpr float settingsSaveIntervalSeconds = 1.0f;

// The settings store the launch and the usage records work on: stateless,
// so one instance serves every caller for the whole process.
SettingsStore& settingsStore()
{
    static UserDefaultStore store;
    return store;
}

MainScene* runningMainScene() { return dynamic_cast<MainScene*>(kite::Director::getInstance()->getRunningScene()); }

// The application and its instrument link's controller, for the scene's
// hooks: null once (or before) they exist.
AppDelegate* runningApplication() { return dynamic_cast<AppDelegate*>(kite::Application::getInstance()); }

AccessoryCommunicationDelegate* runningConnection()
{
    AppDelegate* application = runningApplication();
    return application ? application->communicationDelegate.get() : nullptr;
}

// The display went away under the program (its X server ended): it ends as
// a killed session does, saying so, and the engine then ends the process at
// once with its status for a lost display.
void endWithoutDisplay(const char* displayName)
{
    AppDelegate* application = runningApplication();
    // Said before the wait, which may take a while.
    const std::string saving = application ? AppDelegate::captureBeingSaved() : std::string();
    if (!saving.empty())
        std::fprintf(
            stderr,
            "morvane-scout: the display %s went away while the capture %s was being saved: the save has "
            "%lld s to finish before the program ends\n",
            displayName, saving.c_str(),
            static_cast<long long>(
                std::chrono::duration_cast<std::chrono::seconds>(application->saveWaitWithoutDisplay()).count()));
    std::optional<AppDelegate::SaveAtDisplayLoss> save;
    if (application)
        save = application->stopWithoutDisplay();
    std::fprintf(stderr,
                 "morvane-scout: the display %s went away: the instrument link is stopped and the live history "
                 "closed; the next start keeps this session's recording as a capture\n",
                 displayName);
    if (save && save->finished)
        std::fprintf(stderr, "morvane-scout: the capture %s was saved whole before the program ended\n",
                     save->capture.c_str());
    else if (save)
        std::fprintf(stderr, "morvane-scout: %s\n",
                     LaunchNotice{&launch_lines::saveCutShort, {save->capture}}.english().c_str());
}

// The controller's reach into the scene and the on-screen log, which sit
// above it.
void reloadMainSceneHistory()
{
    if (MainScene* scene = runningMainScene())
        scene->requestHistoryReload();
}

void writeScreenLogLine(ScreenLogLevel level, const std::string& line)
{
    if (ScreenLog* log = AppState::getInstance()->screenLog.load())
        log->log(level, "%s", line.c_str());
}

// An error line on the on-screen log while recording fails, kept alive by
// the handle's reminders; a line when it works again. The handle calls it
// from one write at a time. Each launch's observer keeps its own line: a
// line of an earlier launch's log is gone with that log.
HistoryStatusObserver historyWriteStatusOnScreen()
{
    return [failure = static_cast<screenLogMessage*>(nullptr)](const HistoryWriteStatus& status) mutable {
        ScreenLog* log = AppState::getInstance()->screenLog.load();
        if (!log)
            return;
        const std::string line = historyWriteStatusLine(status);
        if (!status.failing) {
            failure = nullptr;
            log->log(ScreenLogLevel::warning, "%s", line.c_str());
        } else if (failure) {
            log->updateMessage(failure, "%s", line.c_str());
        } else {
            failure = log->log(ScreenLogLevel::error, "%s", line.c_str());
        }
    };
}

// An error line on the on-screen log when the settings file cannot be
// written, at a change, on iconifying or at exit while the window is still
// there: one line, kept alive by each further failure. Each launch's
// observer keeps its own line, in that launch's log.
std::function<void(const std::string&)> settingsWriteFailureOnScreen()
{
    struct Said {
        std::mutex mutex;
        ScreenLog* log = nullptr;
        screenLogMessage* line = nullptr;
    };
    return [said = std::make_shared<Said>()](const std::string& path) {
        ScreenLog* log = AppState::getInstance()->screenLog.load();
        if (!log)
            return;
        const std::string text = LOCALIZE_FORMAT_OR(
            "SETTINGS_FILE_WRITE_FAILED_MSG",
            "The settings file %s cannot be written: the settings changed since it was last written are not kept",
            path.c_str());
        const std::lock_guard lock(said->mutex);
        // A line that has run out its time gives way to a new one.
        if (said->log == log && log->updateMessage(said->line, "%s", text.c_str()))
            return;
        said->log = log;
        said->line = log->log(ScreenLogLevel::error, "%s", text.c_str());
    };
}

// An error line when a write found the settings file damaged (another
// program left it unreadable) and kept it under another name: what that
// program had put in it is there, not lost.
void settingsSetAsideOnScreen(const std::string& path, const std::string& keptAs)
{
    if (ScreenLog* log = AppState::getInstance()->screenLog.load())
        log->log(ScreenLogLevel::error, "%s",
                 LOCALIZE_FORMAT_OR("SETTINGS_FILE_SET_ASIDE_MSG",
                                    "The settings file %s could not be read, also after waiting for another program "
                                    "to finish writing it: it is kept as %s, and the settings in use are saved in "
                                    "its place",
                                    path.c_str(), keptAs.c_str())
                     .c_str());
}

// The line that says the link to the instrument is in trouble: kept on
// screen until a tap, since a frozen spectrum looks like a quiet band, and
// withdrawn once the instrument sends again (an empty line). The link's
// threads call it one at a time.
std::function<void(const std::string&)> linkTroubleOnScreen()
{
    struct Said {
        std::mutex mutex;
        ScreenLog* log = nullptr;
        screenLogMessage* line = nullptr;
    };
    return [said = std::make_shared<Said>()](const std::string& text) {
        ScreenLog* log = AppState::getInstance()->screenLog.load();
        const std::lock_guard lock(said->mutex);
        if (said->log == log && said->line && log)
            log->withdrawMessage(said->line);
        said->log = log;
        said->line = nullptr;
        if (!log || text.empty())
            return;
        said->line = log->log(ScreenLogLevel::error, "%s", text.c_str());
        log->keepUntilTap(said->line);
    };
}

// The first folder of folder's path that is not there, from the top (a
// name that is not there or a link to nothing), as the launch says it; none
// when folder is a folder.
std::optional<LaunchNotice> missingFolder(const std::string& folder)
{
    struct stat status {};
    if (::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
        return std::nullopt;
    std::filesystem::path walked;
    for (const std::filesystem::path& part : std::filesystem::path(folder)) {
        if (part.empty())
            continue;
        walked /= part;
        if (::stat(walked.c_str(), &status) == 0)
            continue;
        const std::string reason = std::strerror(errno);
        std::error_code unread;
        if (const std::filesystem::path target = std::filesystem::read_symlink(walked, unread); !unread)
            return LaunchNotice{&launch_lines::folderLinkDangling, {walked.string(), target.string()}};
        return LaunchNotice{&launch_lines::folderMissing, {walked.string(), reason}};
    }
    return LaunchNotice{&launch_lines::folderMissing, {folder, std::strerror(ENOTDIR)}};
}

AppDelegate::Seams withDefaults(AppDelegate::Seams seams)
{
    if (!seams.createView)
        seams.createView = [](const std::string& title, const kite::Rect& frame, float zoom, bool resizable) {
            return static_cast<kite::GLView*>(kite::GLViewImpl::createWithRect(title, frame, zoom, resizable));
        };
    if (!seams.closeView)
        seams.closeView = [](kite::GLView* view) {
            if (auto* window = dynamic_cast<kite::GLViewImpl*>(view); window && window->getWindow())
                glfwSetWindowShouldClose(window->getWindow(), GLFW_TRUE);
        };
    if (!seams.clock)
        seams.clock = recordingTimeMillis;
    if (!seams.usb)
        seams.usb = UsbDeviceContext::getInstance();
    if (!seams.controllerServices)
        seams.controllerServices = [] {
            return ControllerServices::application(reloadMainSceneHistory, writeScreenLogLine, linkTroubleOnScreen());
        };
    return seams;
}

} // namespace

AppDelegate::AppDelegate() : AppDelegate(Seams{}) {}

AppDelegate::AppDelegate(Seams seams_) : seams(withDefaults(std::move(seams_))) {}

AppDelegate::~AppDelegate() { shutDown(); }

void AppDelegate::initContextAttributes() { kite::GLView::setGLContextAttrs({8, 8, 8, 8, 24, 8, 0}); }

bool AppDelegate::applicationDidFinishLaunching()
{
    launched = true;
    kite::Application::setDisplayLostHandler(endWithoutDisplay);
    // Before anything reads or writes the documents, the history or the
    // settings: a second program on them would take the running one's
    // history for a crashed session's and move it away under it.
    if (!holdInstanceLock())
        return sayAnotherInstanceRuns();
    kite::UserDefault::setWriteFailureObserver(settingsWriteFailureOnScreen());
    kite::UserDefault::setSetAsideObserver(settingsSetAsideOnScreen);
    // The launch writes the settings many times over (four slots, the
    // installation identifier, migrated legacy keys); one write of a large
    // settings file is enough.
    const kite::UserDefault::DeferredFlush oneSettingsWrite;
    removeEmptyLegacySettings();
    prepareSettings();
    configureAnalytics();
    createLiveHistory();
    // Under the instance lock, so no save of a running program is taken for
    // the leftover of a killed one; without the lock another program may be
    // saving there.
    if (lockResult != InstanceLock::Result::Unavailable) {
        unfinishedCaptures::removeLeftovers(appDataDirectory());
        kite::Application::removeMailCopiesLeftBehind();
        if (std::optional<std::string> capture =
                SaveCutShortNote(historyFolder, instanceLock.folderDescriptor()).takeAtLaunch())
            tell({&launch_lines::saveCutShort, {*capture}});
    }
    // Without it the demo or the instrument runs and nothing shows, which
    // looks like an analyzer that does not work.
    if (!AppState::getInstance()->liveHistory->isOpen())
        tell({&launch_lines::viewsWithoutHistory, {}});
    reportFullShaderCache();
    if (!createWindow())
        return false;

    auto* director = kite::Director::getInstance();
    configureDirector();
    AppState& state = *AppState::getInstance();
    state.displayClass = displayClass;
    // A launch starts in the foreground, whatever an earlier scene's exit in
    // this process left: the demo and the instrument stream only then.
    state.inBackground = false;
    reportMissingResources();
    // Before the scene exists: its texts are the first lookups.
    Localization::setLanguage(getCurrentLanguage());
    installToolbarMenus();

    MainScene* scene = MainScene::create();
    if (!scene) {
        kite::logError("Could not create the main scene");
        return false;
    }
    scene->setStopInstrument([] {
        if (AppDelegate* application = runningApplication())
            application->shutDown();
    });
    scene->setLinkPauseControl([](bool paused) {
        if (AppDelegate* application = runningApplication(); application && application->communication)
            application->communication->setPaused(paused);
    });
    scene->setConnectionRestart([] {
        if (AccessoryCommunicationDelegate* link = runningConnection())
            link->setConnectionState(LinkState::discover);
    });
    scene->setBatteryVoltageRequest([] {
        if (AccessoryCommunicationDelegate* link = runningConnection())
            link->requestBatteryVoltage();
    });
    scene->setSettingsChangeRequest([](bool resend, bool clear, bool keep) {
        if (AccessoryCommunicationDelegate* link = runningConnection())
            link->requestSettingsChange(resend, clear, keep);
    });
    scene->setSettingsChangeWithScanRequest([](bool resend, bool clear, bool keep) {
        if (AccessoryCommunicationDelegate* link = runningConnection())
            link->requestSettingsChangeWithSsidScan(resend, clear, keep);
    });
    director->runWithScene(scene);
    createScreenLog(scene);

    startInstrumentLink();
    scheduleAfterLaunch();
    startTimeline();
    startMonitor();
    startHistoryTrim(*scene);
    return true;
}

bool AppDelegate::holdInstanceLock()
{
    const std::string folder = appTempDirectory();
    historyFolder = folder;
    // Nothing to lock and nothing to change: the live history is said to
    // be impossible with the folder's own reason, not a file's.
    documentsMissing = missingFolder(folder);
    if (documentsMissing)
        return true;
    lockResult = instanceLock.acquire(folder);
    switch (lockResult) {
    case InstanceLock::Result::Held:
        return true;
    case InstanceLock::Result::HeldByAnother:
        return false;
    case InstanceLock::Result::Unchangeable:
        // A folder that cannot even hold the lock file takes no change from
        // either program; the launch says what that means for the history.
        kite::logWarning("Could not take the lock of the documents folder: %s", instanceLock.reason().c_str());
        return true;
    case InstanceLock::Result::Unavailable:
        break;
    }
    // Another program may run on these files unseen: this one keeps its
    // hands off them, as one on a read-only folder must (lockResult says so).
    return true;
}

bool AppDelegate::sayAnotherInstanceRuns()
{
    anotherInstance = true;
    tell({&launch_lines::alreadyRunning, {appDataDirectory()}});
    if (!createWindow())
        return false;
    configureDirector();
    Localization::setLanguage(getCurrentLanguage());
    kite::Scene* scene = kite::Scene::create();
    if (!scene)
        return false;
    kite::Director::getInstance()->runWithScene(scene);
    createScreenLog(scene);
    const float seconds = seams.closeAfterSeconds > 0.0f
                              ? std::min(seams.closeAfterSeconds, alreadyRunningWindowSeconds)
                              : alreadyRunningWindowSeconds;
    kite::Director::getInstance()->getScheduler()->schedule(
        [this](float) { seams.closeView(kite::Director::getInstance()->getOpenGLView()); }, this, 0.0f, 0, seconds,
        false, closeKey);
    return true;
}

void AppDelegate::configureDirector()
{
    auto* director = kite::Director::getInstance();
    director->setAnimationInterval(frameInterval);
    director->setContentScaleFactor(1.0f);
    // The design fills the window; what overflows is cropped.
    director->getOpenGLView()->setDesignResolutionSize(designWidth, designHeight, kite::ResolutionPolicy::NO_BORDER);
    // Search paths are relative to the resource folder itself.
    kite::FileUtils::getInstance()->setSearchPaths({"desktop/sd", ""});
}

void AppDelegate::removeEmptyLegacySettings()
{
    kite::UserDefault::getInstance();
    const std::string& legacy = kite::UserDefault::getLegacyXmlFilePath();
    auto* files = kite::FileUtils::getInstance();
    // A non-empty file is left to the store, which moves it key by key.
    if (files->isFileExist(legacy) && files->getDataFromFile(legacy).getSize() == 0) {
        kite::UserDefault::destroyInstance();
        files->removeFile(legacy);
    }
}

void AppDelegate::prepareSettings()
{
    AppState& state = *AppState::getInstance();
    SettingsStore& store = settingsStore();
    state.replaceIncompatibleSettings(store);
    state.clearUsageCounters();
    state.loadConfiguration(0, store);
    state.ensureInstallationId(store);
    state.recordDemoFirstRun(store);
    state.rememberWorkingSettings();
    if (const std::string trouble = kite::UserDefault::getStoreTrouble(); !trouble.empty())
        tell({&launch_lines::settingsTrouble, {trouble}, false});
}

void AppDelegate::configureAnalytics()
{
    AnalyticsEnvironment environment;
    environment.state = AppState::getInstance();
    environment.store = &settingsStore();
    environment.appVersion = getVersion();
    environment.osVersion = getOSVersion();
    environment.languageCode = getCurrentLanguageCode();
    environment.countryCode = getCountryCode();
    environment.deviceModel = kite::Device::getDeviceModel();
    Analytics::getInstance()->configure(environment);
}

void AppDelegate::createLiveHistory()
{
    // A failure leaves the live handle closed; every history operation then
    // does nothing and the program runs on.
    const std::string folder = appTempDirectory();
    const std::string path = folder + historyFileName;
    // Neither the mark nor a crashed recording is touched: they may be
    // another program's, running on these files.
    if (documentsMissing) {
        tell(*documentsMissing);
        return;
    }
    if (lockResult == InstanceLock::Result::Unavailable) {
        tell({&launch_lines::lockUnavailable, {instanceLock.reason()}});
        return;
    }
    const CleanShutdownMark cleanMark(folder, instanceLock.folderDescriptor());
    const CleanShutdownMark::Taken mark = cleanMark.takeAtLaunch();
    // A mark that stays would make a crash of this session look like a clean
    // end, and the next launch replace what it recorded: without a folder
    // that takes changes there is no live history, which is said once here.
    switch (mark.outcome) {
    case CleanShutdownMark::Taken::Outcome::Unremovable:
        tell({&launch_lines::folderNotWritable, {folder, mark.reason}});
        return;
    case CleanShutdownMark::Taken::Outcome::Obstructed:
        tell({&launch_lines::markObstructed, {cleanMark.path(), mark.reason}});
        return;
    case CleanShutdownMark::Taken::Outcome::Absent:
    case CleanShutdownMark::Taken::Outcome::Removed:
        break;
    }
    if (!mark.endedCleanly() && !keepCrashedRecording(path))
        return;
    HistoryDatabase& history = *AppState::getInstance()->liveHistory;
    history.setStatusObserver(historyWriteStatusOnScreen());
    if (!history.create(path))
        tell({&launch_lines::historyNotCreated, {path, history.lastOpenError()}});
}

bool AppDelegate::keepCrashedRecording(const std::string& path)
{
    const CrashedHistory crashed = keepCrashedHistory(path, appDataDirectory());
    const std::string events = std::to_string(crashed.recordedEvents);
    switch (crashed.outcome) {
    case CrashedHistory::Outcome::NothingToKeep:
        return true;
    case CrashedHistory::Outcome::Kept:
        tell({&launch_lines::crashKept, {events, crashed.capturePath}, false});
        if (!crashed.reason.empty())
            tell({&launch_lines::crashLogNotMoved, {crashed.reason}});
        return true;
    case CrashedHistory::Outcome::Unchangeable:
        tell({&launch_lines::crashUnchangeable, {crashed.reason, path}});
        return false;
    case CrashedHistory::Outcome::Unreadable:
        tell({&launch_lines::historyUnreadable, {path, crashed.reason}});
        return false;
    case CrashedHistory::Outcome::Failed:
        break;
    }
    tell({&launch_lines::crashNotMoved, {path, events, crashed.capturePath, crashed.reason}});
    return false;
}

void AppDelegate::reportMissingResources()
{
    for (LaunchNotice& notice : missingResources())
        tell(std::move(notice));
}

void AppDelegate::reportFullShaderCache()
{
    if (std::optional<LaunchNotice> notice = shaderCacheSpace::disableCacheWhenFolderIsFull())
        tell(std::move(*notice));
}

void AppDelegate::tell(LaunchNotice notice)
{
    const std::string line = notice.english();
    if (notice.error)
        kite::logError("%s", line.c_str());
    else
        kite::logWarning("%s", line.c_str());
    if (ScreenLog* log = AppState::getInstance()->screenLog.load())
        showNotice(*log, notice);
    else
        heldNotices.push_back(std::move(notice));
}

void AppDelegate::showNotice(ScreenLog& log, const LaunchNotice& notice)
{
    screenLogMessage* line =
        log.log(notice.error ? ScreenLogLevel::error : ScreenLogLevel::warning, "%s", notice.shown().c_str());
    // What went wrong at the launch stays until the person has seen it,
    // however long the window takes to show.
    if (notice.error)
        log.keepUntilTap(line);
}

bool AppDelegate::createWindow()
{
    auto* director = kite::Director::getInstance();
    if (director->getOpenGLView())
        return true;
    kite::GLView* view = seams.createView(windowTitle, kite::Rect(0.0f, 0.0f, designWidth, designHeight), 1.0f, true);
    if (!view)
        return false;
    director->setOpenGLView(view);
    holdMinimumWindowSize(view);
    return true;
}

void AppDelegate::holdMinimumWindowSize(kite::GLView* view)
{
    if (auto* window = dynamic_cast<kite::GLViewImpl*>(view))
        window->setMinimumWindowSize(minimumWindowWidth, minimumWindowHeight);
}

void AppDelegate::createScreenLog(kite::Scene* scene)
{
    auto* director = kite::Director::getInstance();
    // Held by the application state and drawn in the scene, above its views
    // and below its menus: a person who started the program from a desktop
    // menu sees what it says nowhere else.
    auto* log = new ScreenLog;
    log->setLevelMask(screenLogLevelMask);
    log->setLifetime(screenLogLifetimeSeconds);
    log->setPosition(director->getVisibleOrigin());
    log->setContentSize(director->getVisibleSize());
    log->attachToScene(scene);
    AppState::getInstance()->screenLog = log;
    for (const LaunchNotice& notice : std::exchange(heldNotices, {}))
        showNotice(*log, notice);
}

void AppDelegate::startInstrumentLink()
{
    communication = std::make_unique<AccessoryCommunication>(seams.usb);
    communicationDelegate = std::make_unique<AccessoryCommunicationDelegate>(seams.controllerServices());
    communicationDelegate->registerCallbacks(*communication);
    ApplicationToolbarHost::instance().setConnection(communicationDelegate.get());
}

void AppDelegate::scheduleAfterLaunch()
{
    auto* scheduler = kite::Director::getInstance()->getScheduler();
    // On the frame clock: an iconified window holds the start back until
    // frames run again.
    scheduler->schedule(
        [this](float) {
            if (communication)
                communication->start();
        },
        this, 0.0f, 0, usbStartDelaySeconds, false, usbStartKey);
    if (seams.closeAfterSeconds > 0.0f)
        scheduler->schedule([this](float) { seams.closeView(kite::Director::getInstance()->getOpenGLView()); }, this,
                            0.0f, 0, seams.closeAfterSeconds, false, closeKey);
    scheduler->schedule([this](float) { saveChangedSettings(); }, this, settingsSaveIntervalSeconds, false,
                        settingsSaveKey);
}

void AppDelegate::saveChangedSettings()
{
    AppState& state = *AppState::getInstance();
    // Only read: a paused window has nothing new to draw.
    StateLocks locks(state, StateLocks::all, StateLocks::Views::unchanged);
    state.saveWorkingSettings(settingsStore(), AppState::SettingsFlush::whenWritten);
}

void AppDelegate::startTimeline()
{
    AppState& state = *AppState::getInstance();
    state.resetTimeline(seams.clock());
}

void AppDelegate::startMonitor()
{
    monitorStopRequested = false;
    monitorRunning = true;
    try {
        monitorThread = std::thread(monitorThreadMain, this);
    } catch (const std::system_error& error) {
        monitorRunning = false;
        kite::logError("Could not start the monitor thread: %s", error.what());
    }
}

void AppDelegate::startHistoryTrim(MainScene& scene)
{
    AppState& state = *AppState::getInstance();
    // While a capture replays nothing is recorded, and the day the live
    // history holds waits for Live unchanged.
    const int64_t intervalMs =
        seams.historyTrimInterval.count() > 0 ? seams.historyTrimInterval.count() : MainScene::pruneIntervalMs;
    historyTrimmer = std::make_unique<HistoryTrimmer>(
        *state.liveHistory, HistoryTrimmer::Timing{MainScene::historySpanMs, MainScene::pruneMarginMs, intervalMs},
        [&state] { return state.captureReplayMode.load(); });
    // The window starts where the trim keeps the day from, fed by the
    // trim's thread while the window draws no frames.
    scene.setLiveWindowFloor(historyTrimmer->floor());
    historyTrimmer->start();
}

void AppDelegate::monitorThreadMain(AppDelegate* delegate)
{
    while (!delegate->monitorStopRequested) {
        delegate->monitorTick();
        ++delegate->monitorTicks;
        std::this_thread::sleep_for(delegate->seams.monitorPeriod);
    }
    delegate->monitorRunning = false;
}

void AppDelegate::watchHistoryFolder()
{
    HistoryDatabase& history = *AppState::getInstance()->liveHistory;
    if (historyFolderGone || !history.isOpen() || instanceLock.folderStillAt(historyFolder))
        return;
    historyFolderGone = true;
    history.close();
    LaunchNotice notice{&launch_lines::historyFolderGone, {historyFolder}};
    kite::logError("%s", notice.english().c_str());
    kite::Director::getInstance()->getScheduler()->postToMainThread([notice = std::move(notice)] {
        if (ScreenLog* log = AppState::getInstance()->screenLog.load())
            showNotice(*log, notice);
    });
}

void AppDelegate::monitorTick()
{
    watchHistoryFolder();
    MainScene* scene = runningMainScene();
    if (!scene)
        return;
    AppState& state = *AppState::getInstance();
    const bool spectrum = state.commonSettings.displayMode == DisplayMode::spectrum;
    const bool scanning = spectrum && state.ssidScanPending;
    if (scene->isHistoryReloadPending() || scanning)
        postBusyIndicator(true);
    scene->updateHistoryReplay();
    if (!scanning)
        postBusyIndicator(false);
    // Sweeps arrive from the instrument, or without one from the demo's
    // files; either way the waterfall has new rows to take.
    const bool streaming = state.deviceConnected || demoModelFor(state.demoSettings.demoModel) != nullptr;
    if (spectrum && streaming) {
        lockMutexPolling(state.traceMutex);
        state.markWaterfallsDirty();
        state.traceMutex.unlock();
    }
}

void AppDelegate::postBusyIndicator(bool shown)
{
    if (busyIndicatorPosted == shown)
        return;
    busyIndicatorPosted = shown;
    kite::Director::getInstance()->getScheduler()->postToMainThread([shown] {
        if (MainScene* scene = runningMainScene())
            scene->setBusyIndicatorShown(shown);
    });
}

void AppDelegate::applicationDidEnterBackground()
{
    // A minimised window draws nothing; the instrument or the demo keeps
    // streaming and the live history keeps recording.
    kite::Director::getInstance()->stopAnimation();
    AppState& state = *AppState::getInstance();
    StateLocks locks(state, StateLocks::all);
    state.saveWorkingSettings(settingsStore(), AppState::SettingsFlush::always);
}

void AppDelegate::applicationWillEnterForeground() { kite::Director::getInstance()->startAnimation(); }

void AppDelegate::stopWorkers()
{
    historyTrimmer.reset();
    monitorStopRequested = true;
    if (monitorThread.joinable())
        monitorThread.join();
    if (communicationDelegate)
        communicationDelegate->stopThread();
    if (communication)
        communication->stop();
}

std::string AppDelegate::captureBeingSaved()
{
    const CaptureWork& work = capture_work::shared();
    if (!work.busy() || work.kind() != CaptureWork::Kind::saving || work.cancelRequested())
        return {};
    // Every save the menus start names its capture; one that does not is
    // still a save a person asked for.
    return work.subject().empty() ? std::string("?") : work.subject();
}

std::optional<AppDelegate::SaveAtDisplayLoss> AppDelegate::finishSaveWithoutDisplay()
{
    CaptureWork& work = capture_work::shared();
    const std::string capture = captureBeingSaved();
    if (capture.empty()) {
        work.abandon();
        return std::nullopt;
    }
    // Left before the wait and taken back once the save is done: a session
    // that kills the program during the wait still hears of it at the next
    // start. Where the lock could not be taken this program writes nothing
    // beside the history.
    std::optional<SaveCutShortNote> note;
    if (lockResult != InstanceLock::Result::Unavailable && !documentsMissing) {
        note.emplace(historyFolder, instanceLock.folderDescriptor());
        if (!note->leave(capture))
            kite::logError("Could not leave the note of the capture save under way in %s", historyFolder.c_str());
    }
    const bool finished = work.abandonAfterSave(seams.saveWaitWithoutDisplay);
    if (finished && note)
        note->remove();
    return SaveAtDisplayLoss{capture, finished};
}

std::optional<AppDelegate::SaveAtDisplayLoss> AppDelegate::stopWithoutDisplay()
{
    if (!launched || stopped)
        return std::nullopt;
    stopped = true;
    // Nothing is recorded or trimmed any more: a save still running has the
    // history file to itself.
    stopWorkers();
    std::optional<SaveAtDisplayLoss> save = finishSaveWithoutDisplay();
    AppState& state = *AppState::getInstance();
    state.liveHistory->close();
    state.captureHistory->close();
    return save;
}

void AppDelegate::shutDown()
{
    if (!launched || stopped)
        return;
    stopped = true;
    // A director that has already gone holds nothing of this one's: making
    // a new one here would only leak it.
    if (kite::Director* director = kite::Director::existingInstance())
        director->getScheduler()->unscheduleAllForTarget(this);
    stopWorkers();
    ApplicationToolbarHost::instance().setConnection(nullptr);
    communicationDelegate.reset();
    communication.reset();
    AppState& state = *AppState::getInstance();
    kite::UserDefault::setWriteFailureObserver({});
    kite::UserDefault::setSetAsideObserver({});
    if (ScreenLog* log = state.screenLog.exchange(nullptr))
        log->release();
    // A save still running is cancelled, leaving nothing under its name,
    // before the files it reads close.
    capture_work::abandon();
    // The mark comes last, once the history file is closed; without a live
    // history (a crashed one that could not be moved) there is none, so the
    // next launch tries again to keep that file.
    const bool recorded = state.liveHistory->isOpen();
    state.liveHistory->close();
    // A capture left open would leave its log files beside it.
    state.leaveCaptureReplay();
    if (recorded && !CleanShutdownMark(historyFolder, instanceLock.folderDescriptor()).leaveAtExit())
        kite::logError("Could not mark the clean end of this session in %s", historyFolder.c_str());
}
