#include "ui/menus/Screenshot.h"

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

void captureOnceHidden(kite::Node* scene, uint32_t hiddenAtFrame)
{
    if (kite::Director::getInstance()->getTotalFrames() - hiddenAtFrame < framesHiddenBeforeCapture) {
        scene->runAction(kite::Sequence::create(
            kite::DelayTime::create(retrySeconds),
            kite::CallFunc::create([scene, hiddenAtFrame] { captureOnceHidden(scene, hiddenAtFrame); }), nullptr));
        return;
    }
    const std::string folder = appDataDirectory();
    const auto written = [folder](bool saved) {
        if (!saved)
            sayScreenshotNotWritten(folder, errno);
    };
    errno = 0;
    if (!captureScreenshot(folder, std::time(nullptr), written))
        sayScreenshotNotWritten(folder, errno);
    scene->runAction(kite::Sequence::create(
        kite::DelayTime::create(captureDelaySeconds),
        kite::CallFunc::create([] { MenuController::getInstance()->restoreAfterCapture(); }), nullptr));
}

} // namespace

void runScreenshotSequence(kite::Node* scene)
{
    if (!scene)
        return;
    auto hiddenAtFrame = std::make_shared<uint32_t>(0);
    scene->runAction(kite::Sequence::create(
        kite::CallFunc::create([hiddenAtFrame] {
            MenuController::getInstance()->hideForCapture();
            *hiddenAtFrame = kite::Director::getInstance()->getTotalFrames();
        }),
        kite::DelayTime::create(captureDelaySeconds),
        kite::CallFunc::create([scene, hiddenAtFrame] { captureOnceHidden(scene, *hiddenAtFrame); }), nullptr));
}
