#include "SceneDrawing.h"

#include "base/Director.h"
#include "records/Time.h"
#include "ui/scene/ScreenLog.h"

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
    state.commonSettings.displayMode = 1;
    state.spectrumSettings.viewMode = 2;
    std::vector<unsigned char> pixels = drawScene("main_scene_spectrum_waterfall");
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kWidth * kHeight * 4));
    // The read-outs fill the 75-point strip; the two plots above it show
    // their graticules and the watermark.
    EXPECT_GT(litPixels(pixels, 0, 75), 200);
    EXPECT_GT(litPixels(pixels, 75, 237), 200);
    EXPECT_GT(litPixels(pixels, 238, 400), 200);

    state.commonSettings.displayMode = 0;
    pixels = drawScene("main_scene_power");
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kWidth * kHeight * 4));
    EXPECT_GT(litPixels(pixels, 0, 75), 200);
    EXPECT_GT(litPixels(pixels, 75, 400), 200);
}

// The on-screen log as the launch attaches it: its lines are drawn over the
// views, in their level's colour, where the log puts its newest line.
TEST_F(SceneScreenshotTest, TheScreenLogsLinesAreDrawnOverTheViews)
{
    state.commonSettings.displayMode = 1;
    state.spectrumSettings.viewMode = 2;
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
    log->log(1, "The previous session did not end cleanly; its 29 recorded events are kept");
    log->updateAt(currentTimeMillis());
    const std::vector<unsigned char> pixels = drawSaved({scene}, "main_scene_screen_log");
    leaveScene(scene);
    log->release();
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kWidth * kHeight * 4));
    EXPECT_EQ(before, 0);
    EXPECT_GT(errorPixels(pixels), 40);
}

} // namespace
