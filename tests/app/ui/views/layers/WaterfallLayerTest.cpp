#include "../../../../engine/2d/DrawingStage.h"

#include "2d/Sprite.h"
#include "base/Director.h"
#include "platform/GLView.h"
#include "renderer/Texture2D.h"
#include "state/AppState.h"
#include "ui/views/WaterfallLayer.h"

namespace {

using kite::test::DrawingStage;

// The layer reads the application's one state; each test starts from an
// empty 2.4 GHz history and leaves it empty.
class WaterfallLayerTest : public DrawingStage {
protected:
    WaterfallLayerTest()
    {
        resetBand();
        state.playPosition = 1'000'000;
        state.windowStart = 0;
        state.displaySpanMs = 60'000;
        state.hardware.bandPoints[slotIndex(BandSlot::Ghz2p4)] = 255;
        state.cursors.cursorsOn = 0;
        layer = WaterfallLayer::create();
        layer->retain();
        layer->setShowsSubGHzBand(false);
        layer->setShows5GHzBand(false);
        layer->setShows6EBand(false);
    }
    ~WaterfallLayerTest() override
    {
        layer->release();
        resetBand();
    }
    void resetBand()
    {
        band().sweeps.clear();
        band().waterfallDirty = false;
    }
    SpectrumBandData& band() { return state.bands[slotIndex(BandSlot::Ghz2p4)]; }
    kite::Texture2D* texture(int64_t t) const { return layer->textureSprites().at(t)->getTexture(); }

    AppState& state = *AppState::getInstance();
    WaterfallLayer* layer = nullptr;
};

TEST_F(WaterfallLayerTest, RebuildsTheFlaggedBandIntoItsNewestTexturesAndLaysTheStripsOut)
{
    ASSERT_NE(layer, nullptr);
    const int64_t textures = layer->textureSprites().size();
    ASSERT_GE(textures, 1);
    EXPECT_TRUE(layer->getShows24GHzBand());
    EXPECT_FALSE(layer->getShows6EBand());

    for (int64_t t = 940'000; t < 1'000'000; t += 100)
        band().appendSweep(std::vector<float>(256, -50.0f), t);
    band().waterfallDirty = true;
    calls().clear();
    layer->update(0.0f);
    EXPECT_FALSE(band().waterfallDirty);
    EXPECT_GE(calls().count("updateSubData"), 1u);

    // 600 window pixels for 60 s give 200 ms rows; 300 of them fill the
    // first texture's strip, which the next update places over the whole
    // layer height, mirrored.
    ASSERT_EQ(layer->rowPeriodMs(), 200);
    EXPECT_FLOAT_EQ(texture(0)->getMaxS(), 256.0f / 1024.0f);
    EXPECT_FLOAT_EQ(texture(0)->getMaxT(), 300.0f / static_cast<float>(texture(0)->getPixelsHigh()));
    for (int64_t t = 1; t < textures; ++t)
        EXPECT_EQ(texture(t)->getMaxT(), 0.0f) << "texture " << t;
    layer->update(0.0f);
    kite::Sprite* first = layer->textureSprites().at(0);
    const kite::Size size = layer->getContentSize();
    EXPECT_FLOAT_EQ(first->getAnchorPoint().y, 1.0f - texture(0)->getMaxT());
    EXPECT_FLOAT_EQ(first->getPositionY(), size.height);
    EXPECT_FLOAT_EQ(first->getScaleX(), size.width / 256.0f);
    EXPECT_FLOAT_EQ(first->getScaleY(), -size.height / 300.0f);

    band().sweeps.clear();
    band().waterfallDirty = true;
    layer->update(0.0f);
    EXPECT_EQ(texture(0)->getMaxS(), 0.0f) << "an empty history shows nothing";
    EXPECT_EQ(texture(0)->getMaxT(), 0.0f);
}

TEST_F(WaterfallLayerTest, ClipsItsChildrenToItsRectangle)
{
    layer->setPosition(10, 20);
    layer->setContentSize(kite::Size(300, 200));
    layer->visit(&renderer, kite::Mat4::IDENTITY, 0);
    render();
    const auto scissors = calls().only({"setScissorRect"});
    ASSERT_FALSE(scissors.empty());
    EXPECT_EQ(scissors.front().compare(0, 16, "setScissorRect 1"), 0) << "the sprites draw clipped";
    EXPECT_FALSE(renderer.getScissorTest()) << "the end command switches the clip off";
    // The view sets the rectangle in the director's renderer.
    EXPECT_EQ(kite::Director::getInstance()->getOpenGLView()->getScissorRect(), kite::Rect(10, 20, 300, 200));
}

} // namespace
