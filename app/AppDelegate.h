#pragma once

#include "InstanceLock.h"
#include "LaunchLines.h"

#include "base/Rect.h"
#include "controller/AccessoryCommunicationDelegate.h"
#include "platform/Application.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kite {
class GLView;
class Scene;
} // namespace kite
class AccessoryCommunication;
class HistoryTrimmer;
class MainScene;
class ScreenLog;
class UsbDeviceContext;

// The program's application object. The run loop calls it for the context
// attributes, for the launch and when the window is iconified and restored.
// The launch brings every service up in a fixed order: settings, the
// application state, the live history, the window, the main scene, the
// on-screen log, the instrument link and its threads, and the monitor
// thread, which every 100 ms runs one history replay step and marks the
// waterfalls for redraw while an instrument streams.
class AppDelegate : public kite::Application {
public:
    // What the launch takes from the world around it. The defaults are the
    // real window, clock and USB stack; tests replace them to run headless.
    struct Seams {
        // Makes the window's view (title, frame, zoom factor, resizable),
        // autoreleased; null when it cannot be made.
        std::function<kite::GLView*(const std::string&, const kite::Rect&, float, bool)> createView;
        // Milliseconds since the Unix epoch.
        std::function<int64_t()> clock;
        // The USB stack the link lists instruments on; null: libusb.
        UsbDeviceContext* usb = nullptr;
        // What the device controller works with; unset: the application's.
        std::function<ControllerServices()> controllerServices;
        // Asks the window to close, as its close button does.
        std::function<void(kite::GLView*)> closeView;
        std::chrono::milliseconds monitorPeriod{100};
        // Closes the window this long after the launch; 0: never.
        float closeAfterSeconds = 0.0f;
        // How long a save asked for may still run once the display has gone.
        std::chrono::milliseconds saveWaitWithoutDisplay{20'000};
        // How often the live history is trimmed; 0: the scene's minute.
        std::chrono::milliseconds historyTrimInterval{0};
    };

    static constexpr float designWidth = 960.0f;
    static constexpr float designHeight = 640.0f;
    // The display class of a desktop window, which sizes the toolbar and
    // the menus' rows.
    static constexpr int32_t displayClass = 3;
    // Below this the narrow toolbar is cropped and its last buttons run past
    // the window's edge.
    static constexpr int minimumWindowWidth = 730;
    static constexpr int minimumWindowHeight = 400;
    static constexpr const char* windowTitle = "Morvane Scout";
    static constexpr const char* historyFileName = "history.db";
    static constexpr float usbStartDelaySeconds = 1.0f;
    // The program's status when it found another one running on the same
    // documents folder and ended without touching its files.
    static constexpr int alreadyRunningExitStatus = 3;
    // How long that start's window stays to say so, unless closed earlier.
    static constexpr float alreadyRunningWindowSeconds = 15.0f;

    AppDelegate();
    explicit AppDelegate(Seams seams);
    // Shuts down what the launch started (shutDown).
    ~AppDelegate() override;

    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    void initContextAttributes() override;

    // Stops the history's trim and the monitor thread, then the connection
    // thread, then the USB
    // I/O thread, joining each; destroys the controller, the link and the
    // on-screen log and closes the live history, which nothing writes any
    // more. Runs before the engine is torn down (the main scene's exit
    // calls it) and again, doing nothing, from the destructor.
    void shutDown();
    // What became of a save of a capture that ran when the display went
    // away.
    struct SaveAtDisplayLoss {
        std::string capture; // the capture's file name
        bool finished = false;
    };
    std::chrono::milliseconds saveWaitWithoutDisplay() const { return seams.saveWaitWithoutDisplay; }
    // The capture a save that no one cancelled is writing; empty when none.
    static std::string captureBeingSaved();
    // When the display has gone away: ends as a killed session does, with
    // nothing of the engine or the window touched. The threads that talk to
    // the instrument, read and trim the history stop; a save asked for is
    // given saveWaitWithoutDisplay() to finish, and one that cannot is
    // cancelled and said again at the next start; an open is cancelled; the
    // history files close, with no clean-shutdown mark: the next start keeps
    // this session's recording as a capture.
    std::optional<SaveAtDisplayLoss> stopWithoutDisplay();

    // True when the launch found another program running on the same
    // documents folder: it said so in a window of its own and started
    // nothing else.
    bool foundAnotherInstance() const { return anotherInstance; }

    bool isMonitorRunning() const { return monitorRunning; }
    // Completed monitor ticks, for watching the thread from outside.
    uint64_t monitorTickCount() const { return monitorTicks; }

    // The device controller and the USB link, for the main scene and the
    // menus; both exist from the launch until shutDown.
    std::unique_ptr<AccessoryCommunicationDelegate> communicationDelegate;
    std::unique_ptr<AccessoryCommunication> communication;

private:
    // Takes the documents folder's instance lock; false when another
    // program holds it. What the lock answered is kept in lockResult.
    bool holdInstanceLock();
    // The launch of a start that found another program running: a window
    // with the on-screen log saying so, closed after a while.
    bool sayAnotherInstanceRuns();
    // Frame rate, scale, design resolution and resource search paths.
    void configureDirector();
    void removeEmptyLegacySettings();
    void prepareSettings();
    void configureAnalytics();
    void createLiveHistory();
    // Keeps what a session that did not end cleanly recorded in the live
    // history; false when it holds events that could not be moved, and so
    // must not be replaced.
    bool keepCrashedRecording(const std::string& path);
    void reportMissingResources();
    // Before the window: a cache folder too full for Mesa's shader cache.
    void reportFullShaderCache();
    bool createWindow();
    static void holdMinimumWindowSize(kite::GLView* view);
    // The on-screen log, in the running scene, with the notices said before it.
    void createScreenLog(kite::Scene* scene);
    void startInstrumentLink();
    void scheduleAfterLaunch();
    // Writes the person's settings (slot 0) once they differ from what was
    // last written: a settings file that cannot be written is then said on
    // screen soon after the change, not at the exit alone.
    void saveChangedSettings();
    void startTimeline();
    void startMonitor();
    // Trims the live history to its last day on a thread of its own, shown
    // or minimised, and starts the scene's live window where the trim keeps
    // the day from.
    void startHistoryTrim(MainScene& scene);
    // Stops the history's trim, the monitor, the connection thread and the
    // USB link, joining each.
    void stopWorkers();
    // Waits for a save asked for while the display is gone, leaving a note
    // for the next start while it runs; cancels any other work.
    std::optional<SaveAtDisplayLoss> finishSaveWithoutDisplay();

    static void monitorThreadMain(AppDelegate* delegate);
    void monitorTick();
    // On the monitor thread: once the live history's folder is gone from
    // its path (removed, or moved away and perhaps made again by another
    // program), says so and stops recording, so that nothing of this
    // session's lands in a folder another session may use.
    void watchHistoryFolder();
    // Posts the busy indicator's state to the main thread when it changes.
    void postBusyIndicator(bool shown);
    // Logs a warning or an error line in English and puts it on the
    // on-screen log in the person's language, holding it until that log
    // exists (the language is set by then).
    void tell(LaunchNotice notice);
    static void showNotice(ScreenLog& log, const LaunchNotice& notice);

    Seams seams;
    std::thread monitorThread;
    std::unique_ptr<HistoryTrimmer> historyTrimmer;
    std::atomic<bool> monitorRunning{false};
    std::atomic<bool> monitorStopRequested{false};
    std::atomic<uint64_t> monitorTicks{0};
    bool busyIndicatorPosted = false; // monitor thread only
    // Main thread, until the screen log exists: the lines to show.
    std::vector<LaunchNotice> heldNotices;
    bool launched = false;
    bool stopped = false;
    bool anotherInstance = false;
    // What the instance lock answered. Unavailable, the lock not taken in a
    // folder that takes changes: the launch changes nothing in the live
    // history's folder, which another program may be using.
    InstanceLock::Result lockResult = InstanceLock::Result::Held;
    // The live history's folder is not there (a documents folder that is a
    // link to nothing): what the launch says instead of a live history.
    std::optional<LaunchNotice> documentsMissing;
    // The live history's folder as the launch found it, for the monitor's
    // watch and the exit's mark: asking for the folder again would make a
    // new one where it was removed.
    std::string historyFolder;
    bool historyFolderGone = false; // monitor thread only
    // Held from the launch until the object goes, after the history is
    // closed and the clean-shutdown mark written.
    InstanceLock instanceLock;
};
