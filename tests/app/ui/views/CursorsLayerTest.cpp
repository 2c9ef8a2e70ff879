#include "ViewStage.h"

#include "ui/views/cursors/CursorsLayer.h"

#include "2d/DrawNode.h"
#include "base/Director.h"
#include "base/Touch.h"
#include "records/CursorSettings.h"
#include "state/AppState.h"

#include <memory>

namespace kite::test {
namespace {

// The layer covers the 960 x 600 point window; touches arrive in view
// points (y down).
class CursorsLayerTest : public ViewStage {
protected:
    CursorsLayerTest()
    {
        state->cursors.cursorsOn = 1;
        layer = CursorsLayer::create(*state);
        stage.scene->addChild(layer);
    }
    ~CursorsLayerTest() override { touch->release(); }

    bool begin(float x, float y)
    {
        touch->setTouchInfo(0, x, y);
        return layer->onTouchBegan(touch, nullptr);
    }
    void moveTo(float x, float y)
    {
        touch->setTouchInfo(0, x, y);
        layer->onTouchMoved(touch, nullptr);
    }

    std::unique_ptr<AppState> state = std::make_unique<AppState>();
    CursorsLayer* layer = nullptr;
    Touch* touch = new Touch;
};

TEST_F(CursorsLayerTest, ATouchNearACursorDragsItAndOthersPassThrough)
{
    const float* vertical = &state->cursors.positions[CursorPairs::vertical];
    EXPECT_FALSE(begin(480, 300)) << "between the cursors, out of reach";
    ASSERT_TRUE(begin(722, 300)) << "near the cursor at 0.75";
    EXPECT_EQ(selectedCursor(state->cursors), 1U);
    moveTo(722 + 96, 300);
    EXPECT_FLOAT_EQ(vertical[1], 0.85f);
    moveTo(2000, 300);
    EXPECT_FLOAT_EQ(vertical[1], 1.0f) << "clamped to the plot";
    layer->onTouchEnded(touch, nullptr);

    state->touchActive = true;
    EXPECT_FALSE(begin(240, 300)) << "another view owns the touch";
    state->touchActive = false;
    state->cursors.cursorsOn = 0;
    EXPECT_FALSE(begin(240, 300));
    EXPECT_FALSE(layer->isNearCursor({240, 300}));
}

TEST_F(CursorsLayerTest, DrawsTheSelectedCursorSolidAndTheOtherDashed)
{
    layer->draw(&renderer, Mat4::IDENTITY, 0);
    EXPECT_TRUE(layer->drawNode(CursorLineGroup::verticalSelected)->isVisible());
    // Each cursor in its own node: the solid line, the 40 dashes.
    EXPECT_EQ(layer->drawNode(CursorLineGroup::verticalSelected)->getLines().count, 2 * 1);
    EXPECT_EQ(layer->drawNode(CursorLineGroup::verticalOther)->getLines().count, 2 * 40);

    state->cursors.cursorsOn = 0;
    layer->draw(&renderer, Mat4::IDENTITY, 0);
    for (CursorLineGroup group : {CursorLineGroup::verticalSelected, CursorLineGroup::verticalOther}) {
        EXPECT_FALSE(layer->drawNode(group)->isVisible());
        EXPECT_EQ(layer->drawNode(group)->getLines().count, 0);
    }
}

// A cursor dragged over a paused plot, or recoloured, changes only as the
// layer refills its lines in its own draw: the frame input brings is drawn
// where the cursor was and where it is, and where it took its new colour.
TEST_F(CursorsLayerTest, ADraggedOrRecolouredCursorIsDrawnWhereItWasAndIs)
{
    state->commonSettings.displayMode = DisplayMode::power;
    state->powerSettings.selectedChannel = 0;
    Director* director = stage.director;
    const auto drawAll = [director] {
        for (int i = 0; i < 100 && Director::needsDraw(); ++i)
            director->mainLoop(1.0f / 60.0f);
        ASSERT_FALSE(Director::needsDraw());
    };
    // Input asks for a frame, drawn where what answered it changed.
    const auto inputFrame = [director] {
        Director::setNeedsDrawIn(Rect());
        director->mainLoop(1.0f / 60.0f);
    };
    // Whether some part of the frame holds the column x (window pixels).
    const auto drawnAt = [director](float x) {
        for (const Rect& part : director->lastFrameChangeParts())
            if (part.getMinX() <= x && x <= part.getMaxX())
                return true;
        return false;
    };
    drawAll();
    const float* vertical = &state->cursors.positions[CursorPairs::vertical];
    const float from = vertical[1] * 960;
    ASSERT_TRUE(begin(from + 2, 300));
    moveTo(from + 2 + 96, 300);
    const float to = vertical[1] * 960;
    ASSERT_GT(to - from, 90.0f);
    inputFrame();
    EXPECT_FALSE(director->lastFrameWasWhole());
    EXPECT_TRUE(drawnAt(from)) << "no trail where the cursor was";
    EXPECT_TRUE(drawnAt(to));
    EXPECT_FALSE(drawnAt((from + to) / 2)) << "only the cursor's own columns";
    layer->onTouchEnded(touch, nullptr);
    drawAll();

    // The power plot's chosen cursor takes its channel's colour, chosen in
    // a menu.
    state->liveChannel.settings.color = {255, 40, 40};
    inputFrame();
    EXPECT_FALSE(director->lastFrameWasWhole());
    EXPECT_TRUE(drawnAt(to)) << "the cursor in its new colour";
}

} // namespace
} // namespace kite::test
