#include "../../../../engine/2d/metal/NodeDrawing.h"
#include "../../../../support/SavePNG.h"
#include "../../../AppDelegateTestSupport.h"
#include "../VisibleArea.h"

#include "platform/FileUtils.h"
#include "services/Localization.h"
#include "state/AppState.h"
#include "ui/scene/MainScene.h"

namespace {

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new kite::test::MetalEnvironment);

using kite::test::NodeDrawingOf;

// The main scene entered over a 640 x 400 visible area and drawn on the
// GPU; its settings are saved into a scratch home when it leaves.
class SceneScreenshotTest : public NodeDrawingOf<640, 400> {
protected:
    void SetUp() override
    {
        NodeDrawingOf::SetUp();
        area = std::make_unique<VisibleArea>(640.0f, 400.0f);
        // The view resets the projection; draw one point a pixel again.
        useDrawable(kWidth, kHeight);
        renderer->setScissorRect(0, 0, kWidth, kHeight);
        files->setSearchPaths({std::string(SCOUT_RESOURCE_ROOT) + "/desktop/sd", SCOUT_RESOURCE_ROOT});
        Localization::getInstance();
        state.displayClass = 3;
    }
    void TearDown() override
    {
        state.displayClass = 0;
        state.spectrumSettings = SpectrumSettings{};
        state.commonSettings = CommonSettings{};
        files->setSearchPaths(searchPaths);
        NodeDrawingOf::TearDown();
        area.reset();
    }

    std::vector<unsigned char> drawScene(const char* name)
    {
        MainScene* scene = MainScene::create();
        scene->retain();
        scene->onEnter();
        scene->updateReadouts();
        std::vector<unsigned char> pixels = drawFrame({scene});
        kite::test::savePNG(name, pixels.data(), kWidth, kHeight);
        scene->onExit();
        scene->removeAllChildrenWithCleanup(true);
        scene->release();
        return pixels;
    }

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

    ScratchHome home;
    std::unique_ptr<VisibleArea> area;
    AppState& state = *AppState::getInstance();
    kite::FileUtils* files = kite::FileUtils::getInstance();
    const std::vector<std::string> searchPaths = files->getSearchPaths();
};

// One test for both views: the visible area's director ends with the test
// and takes the program's device with it.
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

} // namespace
