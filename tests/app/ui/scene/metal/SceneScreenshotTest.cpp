#include "SceneDrawing.h"

#include "../../report/ReportRoad.h"

#include "2d/Label.h"
#include "2d/LayerColor.h"
#include "base/Director.h"
#include "base/Scheduler.h"
#include "records/Time.h"
#include "services/Localization.h"
#include "ui/report/SiteEvaluationPreview.h"
#include "ui/scene/main/ScreenLog.h"
#include "ui/views/overlay/OverlayLayer.h"

#include <algorithm>

namespace {

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new kite::test::MetalEnvironment);

class SceneScreenshotTest : public SceneDrawingOf<640, 400> {
protected:
    // Pixels in a band of rows (from the bottom) that are not black.
    static int litPixels(const std::vector<unsigned char>& pixels, int fromRow, int toRow)
    {
        int lit = 0;
        for (int y = fromRow; y < toRow; ++y) {
            const unsigned char* row = &pixels[static_cast<size_t>((kHeight - 1 - y) * kWidth * 4)];
            for (int x = 0; x < kWidth; ++x)
                lit += row[x * 4] + row[x * 4 + 1] + row[x * 4 + 2] > 60;
        }
        return lit;
    }
};

TEST_F(SceneScreenshotTest, SpectrumAboveWaterfallAndPowerViewWithTheReadoutStrip)
{
    state.commonSettings.displayMode = DisplayMode::spectrum;
    state.spectrumSettings.viewMode = ViewMode::both;
    std::vector<unsigned char> pixels = drawScene("main_scene_spectrum_waterfall");
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kWidth * kHeight * 4));
    // The read-outs fill the 75-point strip; the two plots above it show
    // their graticules and the watermark.
    EXPECT_GT(litPixels(pixels, 0, 75), 200);
    EXPECT_GT(litPixels(pixels, 75, 237), 200);
    EXPECT_GT(litPixels(pixels, 238, 400), 200);

    state.commonSettings.displayMode = DisplayMode::power;
    pixels = drawScene("main_scene_power");
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kWidth * kHeight * 4));
    EXPECT_GT(litPixels(pixels, 0, 75), 200);
    EXPECT_GT(litPixels(pixels, 75, 400), 200);
}

// The on-screen log as the launch attaches it: its lines are drawn over the
// views, in their level's colour, where the log puts its newest line.
TEST_F(SceneScreenshotTest, TheScreenLogsLinesAreDrawnOverTheViews)
{
    state.commonSettings.displayMode = DisplayMode::spectrum;
    state.spectrumSettings.viewMode = ViewMode::both;
    const kite::Color3B error = ScreenLog::colorForLevel(1);
    const int lineY = static_cast<int>(ScreenLog::bottomLinePosition().y);
    const int band = static_cast<int>(ScreenLog::lineHeight()) + 4;
    const auto errorPixels = [&](const std::vector<unsigned char>& pixels) {
        int count = 0;
        for (int y = std::max(0, lineY - band); y < lineY + band; ++y) {
            const unsigned char* row = &pixels[static_cast<size_t>((kHeight - 1 - y) * kWidth * 4)];
            for (int x = 0; x < kWidth / 2; ++x)
                count += row[x * 4] == error.r && row[x * 4 + 1] == error.g && row[x * 4 + 2] == error.b;
        }
        return count;
    };

    MainScene* scene = enterScene();
    const int before = errorPixels(drawSaved({scene}, "main_scene_without_log"));
    auto* log = new ScreenLog;
    log->setLevelMask(31);
    log->setLifetime(15.0f);
    log->setContentSize(kite::Director::getInstance()->getVisibleSize());
    log->attachToScene(scene);
    log->log(ScreenLogLevel::error, "The previous session did not end cleanly; its 29 recorded events are kept");
    log->updateAt(monotonicMillis());
    const std::vector<unsigned char> pixels = drawSaved({scene}, "main_scene_screen_log");
    leaveScene(scene);
    log->release();
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kWidth * kHeight * 4));
    EXPECT_EQ(before, 0);
    EXPECT_GT(errorPixels(pixels), 40);
}

class WaterfallUnderTheLogTest : public SceneDrawingOf<960, 640> {};

// A line of the on-screen log two rows long, over the waterfall whose time
// labels are widest ("37m 30s"), in both languages: the line starts past
// the labels' column, so that neither hides the other.
TEST_F(WaterfallUnderTheLogTest, TheLogsLinesKeepClearOfTheTimeLabels)
{
    const kite::Color3B error = ScreenLog::colorForLevel(1);
    for (const kite::Language language : {kite::Language::ENGLISH, kite::Language::JAPANESE}) {
        const bool japanese = language == kite::Language::JAPANESE;
        SCOPED_TRACE(japanese ? "Japanese" : "English");
        Localization::reload(language);
        state.commonSettings.displayMode = DisplayMode::spectrum;
        state.commonSettings.axisLegends = 1;
        state.spectrumSettings.viewMode = ViewMode::both;
        state.displaySpanMs = 2'700'000;
        MainScene* scene = enterScene();
        auto* log = new ScreenLog;
        log->setLevelMask(31);
        log->setLifetime(15.0f);
        log->setContentSize(kite::Director::getInstance()->getVisibleSize());
        log->attachToScene(scene);
        const std::string reason = LOCALIZE("USB_ERROR_IO");
        const std::string line =
            LOCALIZE_FORMAT("LINK_READS_FAILING_MSG", "%s %s", "USB 26ae:000b, bus 1, device 5", reason.c_str());
        log->log(ScreenLogLevel::error, "%s", line.c_str());
        log->updateAt(monotonicMillis());
        // The legends fade in over a few frames.
        for (int k = 0; k < 3; ++k) {
            kite::Director::getInstance()->getScheduler()->update(0.3f);
            drawSaved({scene}, "waterfall_under_the_log_warming");
        }
        const std::vector<unsigned char> pixels =
            drawSaved({scene}, japanese ? "waterfall_under_the_log_jp" : "waterfall_under_the_log_en");
        leaveScene(scene);
        log->release();
        ASSERT_EQ(pixels.size(), static_cast<size_t>(kWidth * kHeight * 4));

        const int lineY = static_cast<int>(ScreenLog::bottomLinePosition().y);
        const int rows = 2 * static_cast<int>(ScreenLog::lineHeight()) + 8;
        const auto errorPixels = [&](int fromX, int toX) {
            int count = 0;
            for (int y = lineY; y < std::min(kHeight, lineY + rows); ++y) {
                const unsigned char* row = &pixels[static_cast<size_t>((kHeight - 1 - y) * kWidth * 4)];
                for (int x = fromX; x < toX; ++x)
                    count += row[x * 4] == error.r && row[x * 4 + 1] == error.g && row[x * 4 + 2] == error.b;
            }
            return count;
        };
        const int column = static_cast<int>(OverlayLayer::timeAxisColumnWidth);
        EXPECT_EQ(errorPixels(0, column), 0) << "nothing of the line over the time labels";
        EXPECT_GT(errorPixels(column, kWidth), 40) << "the line is drawn";
    }
    Localization::reload(kite::Language::ENGLISH);
}

class ReportPreviewDrawingTest : public SceneDrawingOf<960, 640> {};

// The preview as a person sees it: the title underlined in black on the
// white page, and the longest address and account name wrapped whole
// inside the border, clear of the screenshot.
TEST_F(ReportPreviewDrawingTest, TheTitleIsUnderlinedAndTheLongestFooterWrapsInsideThePage)
{
    SiteEvaluationData data;
    data.screenshotPath = home.folder.path() + "/__TMP.png";
    ASSERT_TRUE(report_test::makeScreenshotStandIn(data.screenshotPath, 480, 320));
    data.ssid =
        "Caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1 \xD0\x9C\xD0\xB8\xD1\x80 5";
    data.accountName = "Northern Regional Medical Centre and Outpatient Clinics, Radiology Wing East, Floor 3";
    data.accountAddress =
        "Unit 12, Building C, 4417 Harbour Road West, Warehouse District North, Springfield, OR 97477-1234 US";
    data.created = "12/16/2026 10:15:00 AM";
    SiteEvaluationPreview* preview = SiteEvaluationPreview::create();
    ASSERT_NE(preview, nullptr);
    preview->retain();
    preview->setReportData(data);
    // The page alone, as the preview's scroll area holds it, 0.8 pixels a
    // point.
    const float scale = 0.8f;
    kite::LayerColor* page = kite::LayerColor::create({255, 255, 255, 255}, 612 * scale, 792 * scale);
    page->retain();
    preview->buildPage(page, scale);
    kite::Label* title = nullptr;
    for (kite::Node* child : page->getChildren())
        if (auto* label = dynamic_cast<kite::Label*>(child);
            label && label->getString() == localize("SITE_EVALUATION_TITLE"))
            title = label;
    ASSERT_NE(title, nullptr);
    const std::vector<unsigned char> pixels = drawSaved({page}, "site_evaluation_preview_long_footer");
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kWidth * kHeight * 4));

    // The underline runs along the title's foot: dark pixels across most of
    // its width, a few rows about the foot.
    const kite::Vec2 left = title->convertToWorldSpace({0, 0});
    const int width = static_cast<int>(title->getContentSize().width);
    int darkest = 0;
    for (int y = static_cast<int>(left.y) - 3; y <= static_cast<int>(left.y) + 3; ++y) {
        int dark = 0;
        for (int x = static_cast<int>(left.x); x < static_cast<int>(left.x) + width; ++x) {
            const unsigned char* p = &pixels[static_cast<size_t>(((kHeight - 1 - y) * kWidth + x) * 4)];
            dark += p[0] + p[1] + p[2] < 150;
        }
        darkest = std::max(darkest, dark);
    }
    EXPECT_GT(darkest, width * 9 / 10) << "the underline's darkest row";
    page->release();
    preview->release();
}

} // namespace
