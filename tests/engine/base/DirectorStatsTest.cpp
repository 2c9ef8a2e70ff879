// The frame statistics over headless frames on the recording device.
#include "DirectorStage.h"

#include "../renderer/TestDevice.h"

#include "2d/LabelAtlas.h"
#include "base/StatsGlyphImage.h"
#include "renderer/Image.h"
#include "renderer/Renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace kite;
using namespace kite::test;

namespace {

// Each test starts with a recording device in place, the statistics switched on and a scene
// waiting for its first frame. No label exists until a frame draws or a test asks for it.
class DirectorStatsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* device = new TestDevice();
        backend::Device::setInstance(device);
        // Gives up the reference from new, so the installed device is not kept alive by the
        // fixture.
        device->release();
        director = Director::getInstance();
        director->setDisplayStats(true);
        director->runWithScene(Scene::create());
    }
    void TearDown() override
    {
        // One test leaves the scale at 2, so it goes back to 1 here.
        director->setContentScaleFactor(1.0f);
        director->setDisplayStats(false);
        // Runs the guard's destructor now, so the director is purged while the device is still
        // installed. As a plain member it would go only after the device.
        guard.reset();
        backend::Device::setInstance(nullptr);
    }

    std::string fps() const { return director->getFPSLabel() ? director->getFPSLabel()->getString() : "missing"; }

    std::optional<DirectorGuard> guard{std::in_place};
    Director* director = nullptr;
};

TEST_F(DirectorStatsTest, TheGlyphImageIsBuiltIn)
{
    const unsigned char* data = nullptr;
    std::size_t length = 0;
    statsGlyphImageData(&data, &length);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(length, statsGlyphImageLength());
    auto* image = new Image();
    ASSERT_TRUE(image->initWithImageData(data, static_cast<ssize_t>(length)));
    EXPECT_EQ(image->getWidth(), 999);
    EXPECT_EQ(image->getHeight(), 54);
    image->release();
}

TEST_F(DirectorStatsTest, TheFrameRateTextRefreshesAfterHalfASecond)
{
    EXPECT_EQ(director->getFPSLabel(), nullptr) << "built by the first frame with the display on";
    // The first frame after the start has delta 0; eight more of 1/16 s
    // make exactly half a second, which is not yet past it.
    for (int frame = 0; frame < 9; ++frame) {
        director->mainLoop(kStep);
        EXPECT_EQ(fps(), "00.0") << frame;
    }
    ASSERT_NE(director->getDrawnBatchesLabel(), nullptr);
    ASSERT_NE(director->getDrawnVerticesLabel(), nullptr);
    director->mainLoop(kStep);
    // Ten frames in 9/16 s; the average frame time after eight steps of
    // 1/16 s from 0 is (1 - 0.9^8) / 16.
    EXPECT_EQ(fps(), "17.8 / 0.036");
    // This value already counts the ninth step, about 0.0383, while the text shows the 0.036 from
    // before it.
    EXPECT_NEAR(director->getSecondsPerFrame(), (1 - std::pow(0.9, 9)) / 16, 1e-6);

    // The labels sit in the bottom-left corner, one line of 22 apart.
    EXPECT_EQ(director->getFPSLabel()->getPosition(), Vec2(0, 0));
    EXPECT_EQ(director->getDrawnBatchesLabel()->getPosition(), Vec2(0, 22));
    EXPECT_EQ(director->getDrawnVerticesLabel()->getPosition(), Vec2(0, 44));
}

TEST_F(DirectorStatsTest, ACountOfZeroOnTheFirstFrameKeepsTheStartText)
{
    director->setDisplayStats(false);
    // Makes the labels by hand, so they exist before any frame has been drawn.
    director->createStatsLabel();
    director->setDisplayStats(true);
    director->mainLoop(kStep);
    ASSERT_NE(director->getDrawnBatchesLabel(), nullptr);
    EXPECT_EQ(director->getDrawnBatchesLabel()->getString(), "000");
    EXPECT_EQ(director->getDrawnVerticesLabel()->getString(), "00000");
}

TEST_F(DirectorStatsTest, AChangeOfScaleRebuildsTheLabelsWithTheirTexts)
{
    for (int frame = 0; frame < 10; ++frame) {
        director->mainLoop(kStep);
    }
    const std::string shown = fps();
    ASSERT_NE(shown, "00.0");
    LabelAtlas* before = director->getFPSLabel();
    // Keeps the old label alive past the rebuild. If it were freed, the new one could get the same
    // address and the pointer comparison would prove nothing.
    before->retain();

    director->setContentScaleFactor(2.0f);
    director->mainLoop(kStep);
    ASSERT_NE(director->getFPSLabel(), nullptr);
    EXPECT_NE(director->getFPSLabel(), before);
    EXPECT_EQ(fps(), shown);
    EXPECT_FLOAT_EQ(director->getFPSLabel()->getScale(), 0.5f);
    // At scale 2 the line distance of 22 halves, so the labels sit at 11 and 22 instead of 22 and
    // 44.
    EXPECT_EQ(director->getDrawnBatchesLabel()->getPosition(), Vec2(0, 11));
    EXPECT_EQ(director->getDrawnVerticesLabel()->getPosition(), Vec2(0, 22));
    before->release();
}

} // namespace
