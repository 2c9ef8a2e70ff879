#include "ui/menus/Screenshot.h"

#include "2d/Action.h"
#include "2d/InstantActions.h"
#include "2d/Node.h"
#include "2d/Sequence.h"
#include "2d/TimingActions.h"
#include "base/Director.h"
#include "base/Utils.h"
#include "console/Log.h"
#include "platform/FileUtils.h"
#include "services/AppFiles.h"
#include "services/FailureReason.h"
#include "services/Localization.h"
#include "services/SafeFileNames.h"
#include "state/AppState.h"
#include "ui/dialogs/MenuController.h"
#include "ui/scene/main/ScreenLog.h"
#include "ui/scene/site/SiteEvaluation.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>

namespace {

constexpr float captureDelaySeconds = 0.25f;

// The names of the shots scheduled and not yet written, so that a second
// shot of the same second names another file. Main thread.
std::set<std::string>& screenshotsInFlight()
{
    static std::set<std::string> paths;
    return paths;
}

// Free when no entry (a dangling link included) has the name and no shot
// in flight holds it.
bool isFreeScreenshotPath(const std::string& path)
{
    struct stat status {};
    return screenshotsInFlight().count(path) == 0 && ::lstat(path.c_str(), &status) != 0 && errno == ENOENT;
}

} // namespace

std::string screenshotFileName(std::time_t now)
{
    std::tm local{};
    const std::string stamp = localtime_r(&now, &local) ? siteEvaluationStamp(local) : std::string();
    return "Tobrelin_" + stamp + ".png";
}

std::optional<std::string> reserveScreenshotPath(const std::string& folder, std::time_t now)
{
    if (!kite::FileUtils::getInstance()->isDirectoryExist(folder))
        return std::nullopt;
    const std::string wanted = screenshotFileName(now);
    const std::string dot = ".png";
    const std::string stem = wanted.substr(0, wanted.size() - dot.size());
    for (int suffix = 1; suffix <= maxFileNameSuffix; ++suffix) {
        const std::string path = folder + (suffix == 1 ? wanted : stem + "_" + std::to_string(suffix) + dot);
        if (isFreeScreenshotPath(path)) {
            screenshotsInFlight().insert(path);
            return path;
        }
    }
    return std::nullopt;
}

void releaseScreenshotPath(const std::string& path) { screenshotsInFlight().erase(path); }

bool captureScreenshot(const std::string& folder, std::time_t now, std::function<void(bool)> done)
{
    const std::optional<std::string> path = reserveScreenshotPath(folder, now);
    if (!path)
        return false;
    const std::string reserved = *path;
    const auto completion = [reserved, done = std::move(done)](bool saved, const std::string&) {
        releaseScreenshotPath(reserved);
        if (done)
            done(saved);
    };
    // Written under a temporary name and moved to its own without ever
    // replacing what is there: a link put at the name meanwhile is left
    // alone and the shot said not saved.
    if (kite::utils::captureScreen(completion, reserved, kite::FilePlacing::withoutReplacing))
        return true;
    releaseScreenshotPath(reserved);
    return false;
}

namespace {

// Frames drawn with the menus hidden before the capture is asked for: on a
// slow machine one frame can outlast the delay, and the capture would take
// the last frame that still showed them.
constexpr uint32_t framesHiddenBeforeCapture = 2;
constexpr float retrySeconds = 1.0f / 60.0f;
// A capture the engine never reports on (a frame never drawn, a read-back
// lost) would leave the menus hidden for good: after this long it counts as
// not written and the sequence goes on.
constexpr float captureReportSeconds = 10.0f;

// A shot that was not written is said where the person looks, with the
// system's reason, or they would take it for taken (a full disk writes no
// file and shows nothing else).
void sayScreenshotNotWritten(const std::string& folder, int error)
{
    kite::logError("The screenshot could not be saved in %s: %s", folder.c_str(),
                   error ? std::strerror(error) : "no reason given");
    if (ScreenLog* log = AppState::getInstance()->screenLog.load())
        log->log(ScreenLogLevel::error, "%s", screenshotFailureMessage(folder, error).c_str());
}

// One hide-and-show sequence of a scene. A press while it runs is one more
// shot it takes in turn, of the window still without the menus, before it
// brings them back: two sequences of their own would have the second
// capture the first one's menus coming back. Held by the scene's actions
// that continue it (and by nothing else), so it ends with the scene.
// Main thread.
struct ScreenshotRun {
    kite::Node* scene = nullptr;
    uint32_t hiddenAtFrame = 0;
    // Presses not yet captured.
    int shotsWanted = 1;
    // The capture the engine has not reported on yet, 0 when none, and the
    // wait that gives up on it.
    uint64_t shotInFlight = 0;
    kite::Action* reportWait = nullptr;
};

using RunPointer = std::shared_ptr<ScreenshotRun>;

std::weak_ptr<ScreenshotRun>& currentRun()
{
    static std::weak_ptr<ScreenshotRun> run;
    return run;
}

// The step run on the scene after the delay; the action it returns.
kite::Action* after(const RunPointer& run, float seconds, void (*step)(const RunPointer&))
{
    return run->scene->runAction(kite::Sequence::create(kite::DelayTime::create(seconds),
                                                        kite::CallFunc::create([run, step] { step(run); }), nullptr));
}

void takeShot(const RunPointer& run);

void bringMenusBack(const RunPointer& run)
{
    if (run->shotsWanted > 0) {
        takeShot(run);
        return;
    }
    MenuController::getInstance()->restoreAfterCapture();
    if (currentRun().lock() == run)
        currentRun().reset();
}

// The next shot while the window is still without its menus, or the menus
// back a moment after the last.
void afterShot(const RunPointer& run)
{
    if (run->shotsWanted > 0)
        takeShot(run);
    else
        after(run, captureDelaySeconds, bringMenusBack);
}

void shotReported(const RunPointer& run, uint64_t shot)
{
    if (run->shotInFlight != shot)
        return;
    run->shotInFlight = 0;
    if (run->reportWait) {
        run->scene->stopAction(run->reportWait);
        run->reportWait = nullptr;
    }
    afterShot(run);
}

void takeShot(const RunPointer& run)
{
    static uint64_t lastShot = 0;
    const uint64_t shot = ++lastShot;
    --run->shotsWanted;
    const std::string folder = appDataDirectory();
    const std::weak_ptr<ScreenshotRun> weak = run;
    const auto written = [folder, weak, shot](bool saved) {
        if (!saved)
            sayScreenshotNotWritten(folder, errno);
        if (const RunPointer alive = weak.lock())
            shotReported(alive, shot);
    };
    errno = 0;
    if (!captureScreenshot(folder, std::time(nullptr), written)) {
        sayScreenshotNotWritten(folder, errno);
        afterShot(run);
        return;
    }
    run->shotInFlight = shot;
    run->reportWait = after(run, captureReportSeconds, [](const RunPointer& waited) {
        waited->reportWait = nullptr;
        kite::logError("The screenshot was not reported on in %.0f s; the menus come back",
                       static_cast<double>(captureReportSeconds));
        shotReported(waited, waited->shotInFlight);
    });
}

void captureOnceHidden(const RunPointer& run)
{
    if (kite::Director::getInstance()->getTotalFrames() - run->hiddenAtFrame < framesHiddenBeforeCapture) {
        after(run, retrySeconds, captureOnceHidden);
        return;
    }
    takeShot(run);
}

} // namespace

void runScreenshotSequence(kite::Node* scene)
{
    if (!scene)
        return;
    if (const RunPointer running = currentRun().lock(); running && running->scene == scene) {
        ++running->shotsWanted;
        return;
    }
    auto run = std::make_shared<ScreenshotRun>();
    run->scene = scene;
    currentRun() = run;
    MenuController::getInstance()->hideForCapture();
    run->hiddenAtFrame = kite::Director::getInstance()->getTotalFrames();
    after(run, captureDelaySeconds, captureOnceHidden);
}
