#include "../scene/SceneStage.h"

#include "../../../support/RunCommand.h"
#include "../../AppDelegateTestSupport.h"

#include "2d/LayerColor.h"
#include "ui/Button.h"
#include "ui/ScrollView.h"
#include "ui/menus/AlertViewLayer.h"
#include "ui/report/SiteEvaluationPreview.h"

#include <filesystem>

namespace {

using kite::test::childrenOf;
using kite::test::runCommand;

class SiteEvaluationPreviewTest : public kite::test::SceneStage {
protected:
    SiteEvaluationPreviewTest()
    {
        scene->setReportFolder(home.folder.path() + "/");
        stage.scene->addChild(scene);
    }
    ~SiteEvaluationPreviewTest() override
    {
        stage.scene->removeChild(scene, true);
        for (AlertViewLayer* alert : childrenOf<AlertViewLayer>(*stage.scene))
            alert->removeFromParentAndCleanup(true);
    }

    // The preview of a report whose screenshot exists (or not), shown by
    // the scene and built once.
    SiteEvaluationPreview* open(bool withScreenshot)
    {
        SiteEvaluationData data;
        data.reportPath = scene->reportFolder() + "Name_Office_2p4GHz_20261216_101500.pdf";
        data.screenshotPath = scene->reportFolder() + "__TMP.png";
        data.displayFileName = " Name_Office_2p4GHz_20261216_101500.pdf";
        data.ssid = "Office";
        if (withScreenshot) {
            bool ok = false;
            runCommand(std::string(kite::test::python()) + " -c \"from PIL import Image; Image.new('RGB', (96, 64), (9, 9, 9)).save('" +
                           data.screenshotPath + "')\"",
                       &ok);
            EXPECT_TRUE(ok);
        }
        scene->showSiteEvaluationPreview();
        SiteEvaluationPreview* preview = scene->siteEvaluationPreview();
        EXPECT_NE(preview, nullptr);
        if (preview) {
            preview->setReportData(data);
            preview->update(0);
        }
        return preview;
    }

    size_t alertsShown() { return childrenOf<AlertViewLayer>(*stage.scene).size(); }

    ScratchHome home;
};

TEST_F(SiteEvaluationPreviewTest, ThePageKeepsLetterProportionsAndARebuildReplacesEveryNode)
{
    SiteEvaluationPreview* preview = open(true);
    ASSERT_NE(preview, nullptr);
    EXPECT_FALSE(preview->needsRebuild());
    kite::LayerColor* page = preview->page();
    ASSERT_NE(page, nullptr);
    const kite::Size size = page->getContentSize();
    EXPECT_NEAR(size.height / size.width, 11.0f / 8.5f, 1e-4f);
    EXPECT_GT(page->getChildrenCount(), 10u);
    // Visible, but the mail hand-over is not offered.
    ASSERT_NE(preview->emailButton(), nullptr);
    EXPECT_TRUE(preview->emailButton()->isVisible());
    EXPECT_FALSE(preview->emailButton()->isEnabled());

    // Built anew, nothing of the old layout left beside the new one.
    const size_t children = preview->getChildrenCount();
    const size_t pageChildren = page->getChildrenCount();
    preview->setNeedsRebuild();
    preview->update(0);
    ASSERT_NE(preview->page(), nullptr);
    EXPECT_EQ(preview->getChildrenCount(), children);
    EXPECT_EQ(preview->page()->getChildrenCount(), pageChildren);
    // A null page or a scale that is not positive draws nothing.
    preview->buildPage(nullptr, 1.0);
    kite::Node* empty = kite::Node::create();
    preview->buildPage(empty, 0.0);
    preview->buildPage(empty, -1.0);
    EXPECT_EQ(empty->getChildrenCount(), 0u);
}

TEST_F(SiteEvaluationPreviewTest, SaveWritesTheReportAndClosesWithTheScreenshot)
{
    SiteEvaluationPreview* preview = open(true);
    ASSERT_NE(preview, nullptr);
    const SiteEvaluationData data = preview->reportData();
    preview->retain();
    preview->save();
    EXPECT_TRUE(std::filesystem::exists(data.reportPath));
    EXPECT_EQ(preview->getParent(), nullptr);
    EXPECT_EQ(scene->siteEvaluationPreview(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(data.screenshotPath));
    EXPECT_EQ(alertsShown(), 1u);
    preview->release();
}

TEST_F(SiteEvaluationPreviewTest, AFailedSaveSaysSoAndStaysOpenAndCancelWritesNothing)
{
    SiteEvaluationPreview* preview = open(false);
    ASSERT_NE(preview, nullptr);
    const SiteEvaluationData data = preview->reportData();
    preview->save();
    EXPECT_FALSE(std::filesystem::exists(data.reportPath));
    EXPECT_EQ(scene->siteEvaluationPreview(), preview);
    EXPECT_EQ(preview->getParent(), scene);
    EXPECT_EQ(alertsShown(), 1u);

    preview->retain();
    preview->cancel();
    EXPECT_EQ(scene->siteEvaluationPreview(), nullptr);
    EXPECT_EQ(preview->getParent(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(data.reportPath));
    EXPECT_EQ(alertsShown(), 1u);
    preview->release();
}

TEST_F(SiteEvaluationPreviewTest, AnEmailAfterTheReportWasWrittenSendsThatFileRatherThanFailOnItsName)
{
    SiteEvaluationPreview* preview = open(true);
    ASSERT_NE(preview, nullptr);
    const SiteEvaluationData data = preview->reportData();
    // No mail program answers here: the failure alert, the PDF kept, the
    // preview open; a second press finds the file it wrote, not a taken name.
    preview->email();
    EXPECT_TRUE(std::filesystem::exists(data.reportPath));
    EXPECT_EQ(scene->siteEvaluationPreview(), preview);
    const auto written = std::filesystem::last_write_time(data.reportPath);
    preview->retain();
    preview->save();
    EXPECT_EQ(std::filesystem::last_write_time(data.reportPath), written);
    EXPECT_EQ(scene->siteEvaluationPreview(), nullptr);
    preview->release();
}

} // namespace
