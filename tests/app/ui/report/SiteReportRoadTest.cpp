#include "../../../support/MenusOnScene.h"
#include "../scene/SceneStage.h"

#include "ReportRoad.h"

#include "../../../support/FileModes.h"
#include "../../AppDelegateTestSupport.h"

#include "2d/ActionManager.h"
#include "ui/dialogs/AlertViewLayer.h"

#include <cstring>
#include <filesystem>

namespace {

using kite::test::childrenOf;
using report_test::pdfText;

// The road of a report inside the program: the account menu's Generate,
// the main scene's sequence, the preview's Save, a PDF in the data folder.
class SiteReportRoadTest : public kite::test::SceneStage {
protected:
    SiteReportRoadTest()
    {
        scene->setReportFolder(home.folder.path() + "/");
        stage.scene->addChild(scene);
        kite::test::showMenusOn(stage.scene);
    }
    ~SiteReportRoadTest() override
    {
        MenuController::getInstance()->removeAllMenus();
        kite::test::hideMenus();
        stage.scene->removeChild(scene, true);
        for (AlertViewLayer* alert : childrenOf<AlertViewLayer>(*stage.scene))
            alert->removeFromParentAndCleanup(true);
        state.siteEvaluationTarget = SiteEvaluationTarget{};
        state.accountName.clear();
        state.demoSettings = DemoSettings{};
        state.siteEvaluationPending = false;
    }

    void runActions(float seconds)
    {
        for (float t = 0; t < seconds; t += 0.05f)
            stage.director->getActionManager()->update(0.05f);
    }

    // One graded 2.4 GHz network in the list, chosen in the account menu.
    AccountMenu* chooseGradedNetwork()
    {
        auto* ap = new AccessPoint();
        ap->band = AccessPoint::Band24Ghz;
        ap->bssid = {2, 0, 0, 0, 0, 1};
        ap->ssidLength = 6;
        std::memcpy(ap->ssid.data(), "Office", 6);
        ap->levelDbm = -58.0f;
        ap->channel = 6;
        ap->analyzed = true;
        ap->grade = 84.0f;
        state.accessPoints.push_back(ap);
        state.spectrumSettings.band = SpectrumBand::Ghz2p4;
        return report_test::chooseInAccountMenu(ap->bssid);
    }

    ScratchHome home;
};

TEST_F(SiteReportRoadTest, TheInternalHardwareDemoMakesASimulatedReportFromGenerateToPdf)
{
    state.deviceConnected = false;
    state.demoSettings.demoActive = 1;
    state.accountName = "Clinic";
    // The screenshot and the report show the site's networks: the owner's
    // only, whatever the umask.
    const kite::test::ScopedUmask permissive(022);
    AccountMenu* menu = chooseGradedNetwork();
    ASSERT_NE(menu, nullptr);
    menu->generateReport();
    runActions(3);
    SiteEvaluationPreview* preview = scene->siteEvaluationPreview();
    ASSERT_NE(preview, nullptr);
    const SiteEvaluationData report = preview->reportData();
    // The recording stage draws no frame, so no picture is written; nothing
    // is made at its name beforehand (the engine writes it for its owner
    // only, under a temporary name, when a frame is drawn).
    EXPECT_EQ(kite::test::permissionBits(report.screenshotPath), kite::test::FileMode::nothing());
    EXPECT_EQ(report.internalHardware, 1);
    EXPECT_EQ(report.ssid, "Office");
    EXPECT_EQ(report.band, SiteEvaluationData::band24GHz);
    // The recording stage draws no pixels: the window's picture stands in.
    ASSERT_TRUE(report_test::makeScreenshotStandIn(report.screenshotPath));
    report_test::pressSave(*preview);
    ASSERT_TRUE(std::filesystem::exists(report.reportPath)) << report.reportPath;
    EXPECT_EQ(kite::test::permissionBits(report.reportPath), kite::test::FileMode(0600));
    EXPECT_EQ(report.reportPath.rfind(scene->reportFolder() + "Clinic_Office_2p4GHz_", 0), 0u);
    const std::string text = pdfText(report.reportPath);
    EXPECT_NE(text.find("Figures marked with an asterisk"), std::string::npos) << text;
    EXPECT_NE(text.find("Channel Grade: B (84%)"), std::string::npos) << text;
    EXPECT_EQ(scene->siteEvaluationPreview(), nullptr);
}

TEST_F(SiteReportRoadTest, ThePlainDemoStopsAtTheFirstPreconditionWithoutARun)
{
    state.deviceConnected = false;
    state.demoSettings.demoActive = 0;
    AccountMenu* menu = chooseGradedNetwork();
    ASSERT_NE(menu, nullptr);
    menu->generateReport();
    runActions(3);
    EXPECT_EQ(scene->siteEvaluationPreview(), nullptr);
    EXPECT_EQ(childrenOf<AlertViewLayer>(*stage.scene).size(), 1u);
}

} // namespace
