#include "SceneDrawing.h"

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

} // namespace
