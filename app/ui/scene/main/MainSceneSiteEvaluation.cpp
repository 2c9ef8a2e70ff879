/*
 * Produces the site report, from hiding the menus to opening a preview. A timed action sequence on
 * the scene takes the screenshot, gathers the figures, settles the file names and then brings the
 * menus back. The steps share siteEvaluationData_: gathering fills in the figures and account
 * details, preparing adds the paths and creation time, and the preview receives the result.
 * Closing the current preview deletes the temporary screenshot.
 */
#include "ui/scene/main/MainScene.h"

#include "2d/InstantActions.h"
#include "2d/Sequence.h"
#include "2d/TimingActions.h"
#include "base/RefHolding.h"
#include "base/Utils.h"
#include "console/Log.h"
#include "platform/FileUtils.h"
#include "services/AppFiles.h"
#include "services/SafeFileNames.h"
#include "state/AppState.h"
#include "state/StateLocks.h"
#include "ui/dialogs/MenuController.h"
#include "ui/report/SiteEvaluationPreview.h"
#include "ui/scene/site/SiteEvaluation.h"

#include <ctime>

namespace {

// Both callers hold the access point lock while they build and use these inputs.
SiteEvaluationInputs siteEvaluationInputs(const AppState& state)
{
    return {state.accessPoints, state.siteEvaluationTarget, state.bandNoiseFloorDbm, state.spectrumSettings.band};
}

// localtime_r fills the caller's own struct, unlike localtime, whose result sits in storage shared
// between calls.
std::tm localTimeNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

} // namespace

// Callers append file names by plain concatenation; no separator is added here or there.
std::string MainScene::reportFolder() const { return reportFolder_.empty() ? appDataDirectory() : reportFolder_; }

void MainScene::performSiteEvaluationSequence()
{
    // The first second lets frames be drawn without the menus before the capture; the second gives
    // the capture time to reach the file before the preview is made. Restoring the menus is a step
    // of its own, so it runs even when preparing the report returns early.
    runAction(kite::Sequence::create(kite::CallFunc::create([this] { hideMenusForCapture(); }),
                                     kite::DelayTime::create(1.0f), kite::CallFunc::create([this] {
                                         captureSiteEvaluationScreenshot();
                                         gatherSiteEvaluationFigures();
                                     }),
                                     kite::DelayTime::create(1.0f),
                                     kite::CallFunc::create([this] { prepareSiteEvaluationReport(); }),
                                     kite::CallFunc::create([this] { restoreMenusAfterCapture(); }), nullptr));
}

void MainScene::captureSiteEvaluationScreenshot()
{
    // The picture shows the site's networks: the engine writes it for its
    // owner only under a temporary name and moves it over the file an
    // earlier report left (a link there is replaced, never followed). The
    // preview reads whatever the next frame leaves in the file.
    const std::string path = reportFolder() + temporaryImageFileName;
    // The callback holds its own copy of the path because it may run after this method has
    // returned. A failed capture is only logged, and the sequence carries on.
    kite::utils::captureScreen(
        [path](bool saved, const std::string&) {
            if (!saved)
                kite::logError("Site report: the screenshot %s could not be written", path.c_str());
        },
        path, kite::FilePlacing::replacing);
}

void MainScene::gatherSiteEvaluationFigures()
{
    AppState& state = *AppState::getInstance();
    StateLocks locks(state, StateLocks::accessPoint);
    SiteEvaluationData& data = siteEvaluationData_;
    fillSiteEvaluationFigures(siteEvaluationInputs(state), data);
    data.accountName = state.accountName;
    data.accountAddress = state.accountAddress;
    data.bssid = state.siteEvaluationTarget.bssid;
    // Gives 1 only when no device is connected and the demo is active; a connected device gives 0
    // even with the demo on.
    data.internalHardware = state.deviceConnected ? 0 : (state.demoSettings.demoActive ? 1 : 0);
}

void MainScene::prepareSiteEvaluationReport()
{
    // One reading of the clock serves both the file name's stamp and the creation text, so the two
    // agree.
    const std::tm local = localTimeNow();
    AppState& state = *AppState::getInstance();
    SiteEvaluationNetworkName name;
    {
        // The inner block releases the lock before the search for a free file name and the making
        // of the preview.
        StateLocks locks(state, StateLocks::accessPoint);
        name = siteEvaluationNetworkName(siteEvaluationInputs(state));
    }
    const std::string folder = reportFolder();
    const std::string wanted =
        siteEvaluationFileName(state.accountName, name.ssid, name.bandSuffix, siteEvaluationStamp(local));
    const std::optional<std::string> free = freeReportFileName(folder, wanted);
    if (!free) {
        kite::logError("Site report: every name like %s is taken in %s", wanted.c_str(), folder.c_str());
        return;
    }
    const std::string& fileName = *free;
    siteEvaluationData_.reportPath = folder + fileName;
    // Must be built just as in captureSiteEvaluationScreenshot, or the preview would look for the
    // picture elsewhere.
    siteEvaluationData_.screenshotPath = folder + temporaryImageFileName;
    siteEvaluationData_.displayFileName = " " + fileName;
    siteEvaluationData_.created = siteEvaluationCreatedText(local);
    showSiteEvaluationPreview();
}

void MainScene::showSiteEvaluationPreview()
{
    // An earlier preview is replaced, but the screenshot file stays, since the new preview reads
    // the same path.
    if (siteEvaluationPreview_) {
        removeChild(siteEvaluationPreview_, true);
        kite::releaseAndClear(siteEvaluationPreview_);
    }
    SiteEvaluationPreview* preview = SiteEvaluationPreview::create();
    if (!preview)
        return;
    kite::assignRetained(siteEvaluationPreview_, preview);
    preview->setReportData(siteEvaluationData_);
    addChild(preview, previewZOrder);
}

void MainScene::closeSiteEvaluationPreview(SiteEvaluationPreview* preview)
{
    // A preview that has already been replaced is ignored here, so closing it late cannot delete
    // the picture its successor uses.
    if (!preview || preview != siteEvaluationPreview_)
        return;
    // Gives up only the reference held by the member; taking the preview off the scene is not done
    // here.
    kite::releaseAndClear(siteEvaluationPreview_);
    deleteSiteEvaluationScreenshot();
}

void MainScene::deleteSiteEvaluationScreenshot()
{
    kite::FileUtils::getInstance()->removeFile(reportFolder() + temporaryImageFileName);
}

void MainScene::hideMenusForCapture() { MenuController::getInstance()->hideForCapture(); }

void MainScene::restoreMenusAfterCapture() { MenuController::getInstance()->restoreAfterCapture(); }
