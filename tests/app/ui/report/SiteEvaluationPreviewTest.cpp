/*
 * Runs the site evaluation preview inside a staged scene and checks its page layout, its save,
 * cancel and email actions, and the alerts they leave. The fixture points the scene at a scratch
 * report folder, and open() shows the preview through the scene, hands it the data and calls
 * update(0) to build the page. The tests then call the preview's methods directly and read the
 * outcome from the scene's pointer to the preview, the files on disk and the alert layers on the
 * outer stage. A test that expects the preview to close and still looks at it afterwards retains
 * it first.
 */
#include "../scene/SceneStage.h"

#include "../../../support/RunCommand.h"
#include "../../AppDelegateTestSupport.h"
#include "../../history/ScratchMount.h"
#include "../menus/ShownAlerts.h"

#include "2d/DrawNode.h"
#include "2d/Label.h"
#include "2d/LayerColor.h"
#include "2d/Sprite.h"
#include "services/Localization.h"
#include "ui/Button.h"
#include "ui/ScrollView.h"
#include "ui/dialogs/AlertViewLayer.h"
#include "ui/report/SiteEvaluationPreview.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using kite::test::childrenOf;
using kite::test::runCommand;

class SiteEvaluationPreviewTest : public kite::test::SceneStage {
protected:
    SiteEvaluationPreviewTest()
    {
        // The slash at the end matters: open() appends file names straight to reportFolder().
        scene->setReportFolder(home.folder.path() + "/");
        stage.scene->addChild(scene);
    }
    ~SiteEvaluationPreviewTest() override
    {
        // Alerts hang on the outer stage.scene, not on the scene under test, so removing the
        // latter leaves them behind and they are taken off one by one.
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
        // Without the picture the data still names its path, which is how a test gets a save that
        // fails.
        if (withScreenshot) {
            bool ok = false;
            runCommand(std::string(kite::test::python()) +
                           " -c \"from PIL import Image; Image.new('RGB', (96, 64), (9, 9, 9)).save('" +
                           data.screenshotPath + "')\"",
                       &ok);
            EXPECT_TRUE(ok);
        }
        // The scene creates the preview, so the data can only be set after this call; update(0)
        // then builds the page from it without waiting for a frame.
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

    // Built before the constructor's body, which needs its path, and destroyed after the
    // destructor's body, so the folder outlives the scene's use of it.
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
    // Letter is 8.5 by 11 inches, so the height is about 1.2941 times the width whatever the
    // scale.
    EXPECT_NEAR(size.height / size.width, 11.0f / 8.5f, 1e-4f);
    EXPECT_GT(page->getChildrenCount(), 10u);
    // Visible, but the mail hand-over is not offered.
    ASSERT_NE(preview->emailButton(), nullptr);
    EXPECT_TRUE(preview->emailButton()->isVisible());
    EXPECT_FALSE(preview->emailButton()->isEnabled());

    // Built anew, nothing of the old layout left beside the new one.
    const size_t children = preview->getChildrenCount();
    // Both counts are taken before the rebuild, since the old page is replaced by it; afterwards
    // the page is fetched again rather than read through the old pointer.
    const size_t pageChildren = page->getChildrenCount();
    preview->setNeedsRebuild();
    preview->update(0);
    ASSERT_NE(preview->page(), nullptr);
    EXPECT_EQ(preview->getChildrenCount(), children);
    EXPECT_EQ(preview->page()->getChildrenCount(), pageChildren);
    // A null page or a scale that is not positive draws nothing.
    preview->buildPage(nullptr, 1.0);
    // A fresh node has no children, so a single one added by either call below would show in the
    // count.
    kite::Node* empty = kite::Node::create();
    preview->buildPage(empty, 0.0);
    preview->buildPage(empty, -1.0);
    EXPECT_EQ(empty->getChildrenCount(), 0u);
}

// The page's labels whose text starts so.
std::vector<kite::Label*> labelsStarting(kite::Node& page, const std::string& start)
{
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test. The prefix is enough because a footer label goes on with its value after the
    // localized caption.
    std::vector<kite::Label*> found;
    for (kite::Label* label : childrenOf<kite::Label>(page))
        if (label->getString().rfind(start, 0) == 0)
            found.push_back(label);
    return found;
}

// The longest address and account name wrap inside the page's border, the
// footer's lines keep below the screenshot, and the title is underlined in
// its own black (not in the label's white node colour, unseen on paper).
TEST_F(SiteEvaluationPreviewTest, TheFooterWrapsInsideTheBorderAndTheTitleIsUnderlinedInBlack)
{
    SiteEvaluationPreview* preview = open(true);
    ASSERT_NE(preview, nullptr);
    // Works on a copy of the data already shown, so the screenshot and paths stay as open() set
    // them. The page pointer is taken only after the update that lays out the new texts.
    SiteEvaluationData data = preview->reportData();
    data.accountAddress =
        "Unit 12, Building C, 4417 Harbour Road West, Warehouse District North, Springfield, OR 97477-1234 US";
    data.accountName = "Northern Regional Medical Centre and Outpatient Clinics, Radiology Wing East, Floor 3";
    preview->setReportData(data);
    preview->update(0);
    kite::LayerColor* page = preview->page();
    ASSERT_NE(page, nullptr);
    // Page units per PDF point: Letter is 612 points wide, so a page 1224 units wide gives s = 2,
    // and the right limit below is 1224 - 144 = 1080, plus half a unit for rounding.
    const float s = page->getContentSize().width / 612.0f;

    // The y axis points up, so the footer's top is the largest getMaxY of its labels, starting
    // from the page's bottom edge at 0.
    float footerTop = 0;
    for (const char* key : {"SITE_EVALUATION_ACCOUNT", "SITE_EVALUATION_ADDRESS", "SITE_EVALUATION_CREATED_DATE"}) {
        const std::vector<kite::Label*> labels = labelsStarting(*page, localize(key));
        ASSERT_EQ(labels.size(), 1u) << key;
        kite::Label* label = labels.front();
        const int lines = label->getStringNumLines();
        // The two long texts must take exactly two lines: one would mean no wrapping, three a
        // column narrower than expected. The short date stays on one.
        EXPECT_EQ(lines, std::string(key) == "SITE_EVALUATION_CREATED_DATE" ? 1 : 2) << key;
        const kite::Rect box = label->getBoundingBox();
        // Measures each line's own width from the label's left edge, because the label's box may
        // be wider than the text in it.
        for (float width : label->getLinesWidth())
            EXPECT_LE(box.getMinX() + width, page->getContentSize().width - 72 * s + 0.5f) << key;
        footerTop = std::max(footerTop, box.getMaxY());
    }
    const std::vector<kite::Sprite*> pictures = childrenOf<kite::Sprite>(*page);
    ASSERT_FALSE(pictures.empty());
    // Starts at the page's top so that any picture lowers it; every sprite found counts, not only
    // the screenshot.
    float lowestPicture = page->getContentSize().height;
    for (const kite::Sprite* picture : pictures)
        lowestPicture = std::min(lowestPicture, picture->getBoundingBox().getMinY());
    EXPECT_GE(lowestPicture, footerTop) << "the screenshot keeps clear of the footer";

    const std::vector<kite::Label*> titles = labelsStarting(*page, localize("SITE_EVALUATION_TITLE"));
    ASSERT_EQ(titles.size(), 1u);
    kite::Label* title = titles.front();
    // The result is dropped; the call is made so the label is laid out before its line node is
    // read.
    title->getStringNumLines();
    ASSERT_NE(title->getLineNode(), nullptr);
    const kite::DrawNode::Primitives& underline = title->getLineNode()->getLines();
    // A line needs two vertices, and without this check an empty underline would pass the loop
    // below.
    ASSERT_GE(underline.count, 2);
    for (int i = 0; i < underline.count; ++i) {
        const kite::Color4B colour = underline.vertices[static_cast<size_t>(i)].colors;
        // The channels are unsigned, so their sum is 0 only when all three are.
        EXPECT_EQ(colour.r + colour.g + colour.b, 0) << i;
        EXPECT_EQ(colour.a, 255) << i;
    }
}

TEST_F(SiteEvaluationPreviewTest, SaveWritesTheReportAndClosesWithTheScreenshot)
{
    SiteEvaluationPreview* preview = open(true);
    ASSERT_NE(preview, nullptr);
    const SiteEvaluationData data = preview->reportData();
    // A successful save takes the preview out of the scene, which may drop its last reference;
    // this one keeps getParent() valid below.
    preview->retain();
    preview->save();
    EXPECT_TRUE(std::filesystem::exists(data.reportPath));
    EXPECT_EQ(preview->getParent(), nullptr);
    EXPECT_EQ(scene->siteEvaluationPreview(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(data.screenshotPath));
    // Success is announced too, by one alert that outlives the closed preview.
    EXPECT_EQ(alertsShown(), 1u);
    preview->release();
}

TEST_F(SiteEvaluationPreviewTest, AFailedSaveSaysSoAndStaysOpenAndCancelWritesNothing)
{
    // The screenshot is missing, so the report cannot be written.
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
    // Still the one alert from the failed save: cancel adds none.
    EXPECT_EQ(alertsShown(), 1u);
    preview->release();
}

// A report the disk refuses says why the system refused it: the free disk
// space only for a full disk.
TEST_F(SiteEvaluationPreviewTest, AReportThatCannotBeWrittenSaysTheSystemsReason)
{
    // Each case pairs a way to make the disk refuse with the full alert text it must lead to.
    const struct {
        const char* what;
        std::function<bool(ScratchMount&)> refuse;
        std::string words;
    } cases[] = {
        {"a full disk",
         [](ScratchMount& disk) {
             disk.fill("filler");
             return true;
         },
         "The PDF could not be written. Check the free disk space and try again."},
        {"a read-only disk", [](ScratchMount& disk) { return disk.makeReadOnly(); },
         "The PDF could not be written. The system says: Read-only file system."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The element's index names the folder, \"0\" and then \"1\", so each case mounts on its
        // own.
        const std::string folder = home.folder.path() + "/" + std::to_string(&c - cases);
        // 256 << 10 is 262144 bytes: room for the small screenshot, yet quickly filled.
        ScratchMount disk(folder, 256 << 10);
        // Where the mount is not to be had, the whole test is skipped, not just this case.
        if (!disk.mounted())
            GTEST_SKIP() << disk.reason();
        // Must come before open(), which builds both paths from the scene's report folder.
        scene->setReportFolder(folder + "/");
        SiteEvaluationPreview* preview = open(true);
        ASSERT_NE(preview, nullptr);
        // The disk turns hostile only now, since open() had to write the screenshot onto it first.
        ASSERT_TRUE(c.refuse(disk));
        preview->save();
        EXPECT_EQ(scene->siteEvaluationPreview(), preview) << "the preview stays open";
        const std::vector<std::string> texts = menus_test::shownAlertTexts(*stage.scene);
        EXPECT_NE(std::find(texts.begin(), texts.end(), c.words), texts.end()) << testing::PrintToString(texts);
        EXPECT_FALSE(std::filesystem::exists(preview->reportData().reportPath));
        // Closes the preview and clears its alerts so that the next case starts with neither; a
        // leftover text could otherwise satisfy its search.
        preview->cancel();
        for (AlertViewLayer* alert : childrenOf<AlertViewLayer>(*stage.scene))
            alert->removeFromParentAndCleanup(true);
    }
}

TEST_F(SiteEvaluationPreviewTest, AnEmailAfterTheReportWasWrittenSendsThatFileRatherThanFailOnItsName)
{
    // The email button is disabled, so the test calls email() itself.
    SiteEvaluationPreview* preview = open(true);
    ASSERT_NE(preview, nullptr);
    const SiteEvaluationData data = preview->reportData();
    // No mail program answers here: the failure alert, the PDF kept, the
    // preview open; a second press finds the file it wrote, not a taken name.
    preview->email();
    EXPECT_TRUE(std::filesystem::exists(data.reportPath));
    EXPECT_EQ(scene->siteEvaluationPreview(), preview);
    // An unchanged write time after the save shows that the file was reused, not written a second
    // time.
    const auto written = std::filesystem::last_write_time(data.reportPath);
    preview->retain();
    preview->save();
    EXPECT_EQ(std::filesystem::last_write_time(data.reportPath), written);
    EXPECT_EQ(scene->siteEvaluationPreview(), nullptr);
    preview->release();
}

} // namespace
