// The director draws a frame only when something on screen changed: a scene
// left alone is neither visited nor presented, and every kind of change to
// what is drawn (a node's geometry, visibility, colour, children, a label's
// text, a draw node's shapes, a texture's pixels, an action's step, a scene
// switch, input, posted work, the window's size and density) presents the
// frame it happens in, once. Headless: the view counts its swaps.
#include "DrawProbe.h"
#include "FrameMarkStage.h"

#include "2d/MoveActions.h"
#include "base/EventDispatcher.h"
#include "base/EventKeyboard.h"
#include "base/Scheduler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace kite::test {

namespace {

struct Change {
    const char* name;
    std::function<void(FrameMarkStage&)> apply;
};

// A node that fades itself as it is drawn, a fifth of the way each frame:
// what a view's own animation does from its draw.
class FadingWhileDrawn : public Node {
public:
    static FadingWhileDrawn* create() { return Node::createNode<FadingWhileDrawn>(); }
    void draw(Renderer*, const Mat4&, uint32_t) override
    {
        setOpacity(static_cast<uint8_t>(std::max(0, getOpacity() - 51)));
    }
};

// Draws the backend was asked for outside an open frame: a frame begun
// after its scene was drawn records nothing, and the window shows whatever
// its reused drawable held. Also counts the frames that drew.
struct FrameDraws {
    int framesDrawn = 0;
    int drawsOutside = 0;
};

FrameDraws drawsByFrame(const CallLog& calls)
{
    FrameDraws found;
    bool open = false;
    bool drewInFrame = false;
    for (const std::string& line : calls.only({"beginFrame", "endFrame", "drawArrays", "drawElements"})) {
        if (line == "beginFrame") {
            open = true;
            drewInFrame = false;
        } else if (line == "endFrame") {
            found.framesDrawn += drewInFrame ? 1 : 0;
            open = false;
        } else if (open) {
            drewInFrame = true;
        } else {
            ++found.drawsOutside;
        }
    }
    return found;
}

} // namespace

TEST(FrameMarkTest, AStaticScenePresentsNothing)
{
    FrameMarkStage stage;
    int presented = 0;
    for (int i = 0; i < 120; ++i) {
        presented += stage.frame();
    }
    EXPECT_EQ(presented, 0);
    // Setting what is already there changes nothing either; neither do
    // shapes drawn again as they were, at the line width they had (which
    // clear resets).
    stage.sprite->setPosition(stage.sprite->getPosition());
    stage.sprite->setColor(stage.sprite->getColor());
    stage.label->setString("one");
    const float lineWidth = stage.shapes->getLineWidth();
    stage.shapes->clear();
    stage.shapes->setLineWidth(lineWidth);
    stage.shapes->drawLine(Vec2(0, 0), Vec2(10, 10), Color4F::WHITE);
    EXPECT_EQ(stage.frame(), 0);
}

TEST(FrameMarkTest, EachKindOfChangePresentsItsFrameOnce)
{
    const unsigned char white[4 * 4 * 4] = {255, 255, 255, 255};
    const std::vector<Change> changes = {
        {"position", [](FrameMarkStage& s) { s.sprite->setPosition(5, 6); }},
        {"scale", [](FrameMarkStage& s) { s.sprite->setScale(2.0f); }},
        {"rotation", [](FrameMarkStage& s) { s.label->setRotation(30.0f); }},
        {"hidden", [](FrameMarkStage& s) { s.sprite->setVisible(false); }},
        {"colour", [](FrameMarkStage& s) { s.sprite->setColor(Color3B(255, 0, 0)); }},
        {"opacity", [](FrameMarkStage& s) { s.label->setOpacity(10); }},
        {"child added", [](FrameMarkStage& s) { s.scene->addChild(Node::create()); }},
        {"child removed", [](FrameMarkStage& s) { s.shapes->removeFromParent(); }},
        {"order", [](FrameMarkStage& s) { s.sprite->setLocalZOrder(3); }},
        {"label text", [](FrameMarkStage& s) { s.label->setString("two"); }},
        {"label colour", [](FrameMarkStage& s) { s.label->setTextColor(Color4B(0, 255, 0, 255)); }},
        {"shapes",
         [](FrameMarkStage& s) {
             s.shapes->clear();
             s.shapes->drawLine(Vec2(0, 0), Vec2(10, 20), Color4F::WHITE);
         }},
        {"texture pixels", [&white](FrameMarkStage& s) { s.texture()->updateWithData(white, 0, 0, 1, 1); }},
        {"scene switch", [](FrameMarkStage&) { FrameMarkStage::director()->replaceScene(Scene::create()); }},
        {"key press",
         [](FrameMarkStage&) {
             EventKeyboard press(EventKeyboard::KeyCode::KEY_A, true);
             FrameMarkStage::director()->getEventDispatcher()->dispatchEvent(&press);
         }},
        {"asked", [](FrameMarkStage&) { Director::setNeedsDraw(); }},
        {"line width", [](FrameMarkStage& s) { s.shapes->setLineWidth(4.0f); }},
        {"posted work", [](FrameMarkStage&) { FrameMarkStage::director()->getScheduler()->postToMainThread([] {}); }},
        {"window size", [](FrameMarkStage& s) { s.view()->setFrameSize(400, 300); }},
        {"design size",
         [](FrameMarkStage& s) { s.view()->setDesignResolutionSize(160, 120, ResolutionPolicy::EXACT_FIT); }},
        {"density", [](FrameMarkStage&) { FrameMarkStage::director()->setContentScaleFactor(2.0f); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        FrameMarkStage stage;
        change.apply(stage);
        EXPECT_EQ(stage.frame(), 1) << "the change is on screen in the next frame";
        EXPECT_EQ(stage.frame(), 0) << "and the frame after presents nothing";
    }
}

// Changes nobody sees present nothing: a node off stage, under a hidden
// parent, or faded out with no children.
TEST(FrameMarkTest, ChangesNobodySeesPresentNothing)
{
    FrameMarkStage stage;
    Node* offStage = Node::create();
    offStage->retain();
    offStage->setPosition(40, 40);
    Node* hidden = Node::create();
    stage.scene->addChild(hidden);
    ASSERT_EQ(stage.frame(), 1);
    hidden->setVisible(false);
    ASSERT_EQ(stage.frame(), 1);
    Node* underHidden = Node::create();
    hidden->addChild(underHidden);
    underHidden->setPosition(7, 7);
    stage.sprite->setOpacity(0);
    ASSERT_EQ(stage.frame(), 1);
    stage.sprite->setRotation(45.0f);
    EXPECT_EQ(stage.frame(), 0);
    offStage->release();
}

// A running action draws every frame while its target shows, and the
// frames stop when it is done.
TEST(FrameMarkTest, AnActionPresentsEachOfItsStepsAndStopsWithIt)
{
    FrameMarkStage stage;
    stage.sprite->runAction(MoveBy::create(4 * kStep, Vec2(40, 0)));
    int presented = 0;
    for (int i = 0; i < 4; ++i) {
        presented += stage.frame();
    }
    EXPECT_EQ(presented, 4);
    EXPECT_TRUE(stage.settle());
}

// A pass without a mark does not even visit the scene: no node is drawn
// into render commands until something asks for a frame.
TEST(FrameMarkTest, AnUnmarkedPassVisitsNothing)
{
    // The log outlives the stage: the probe still writes to it when the
    // stage's end takes the scene off stage.
    DrawLog log;
    FrameMarkStage stage;
    stage.scene->addChild(DrawProbe<Node>::create("probe", &log));
    ASSERT_TRUE(stage.settle());
    log.clear();
    for (int i = 0; i < 60; ++i) {
        stage.frame();
    }
    EXPECT_TRUE(log.calls.empty()) << log.joined();
    Director::setNeedsDraw();
    EXPECT_EQ(stage.frame(), 1);
    EXPECT_EQ(log.calls.size(), 1u) << log.joined();
}

// What changes while a frame is drawn (a view's own fade) is drawn in the
// frame after, until it stops changing: an animation driven from the draw
// runs to its end with nothing else marking frames.
TEST(FrameMarkTest, AChangeMadeWhileDrawingDrawsTheFrameAfter)
{
    FrameMarkStage stage;
    FadingWhileDrawn* fading = FadingWhileDrawn::create();
    stage.scene->addChild(fading);
    int presented = 0;
    for (int i = 0; i < 20; ++i) {
        presented += stage.frame();
    }
    EXPECT_EQ(fading->getOpacity(), 0) << "the fade ran to its end";
    // Five steps, and the frame that shows the last.
    EXPECT_EQ(presented, 6);
    EXPECT_EQ(stage.frame(), 0);
}

// Every presented frame draws its scene into the frame's own command
// buffer, whether its change was known before the visit or found while
// drawing: the scene's render runs inside the visit, so the frame must be
// open by then.
TEST(FrameMarkTest, EveryPresentedFrameDrawsInsideItsFrame)
{
    FrameMarkStage stage;
    FadingWhileDrawn* fading = FadingWhileDrawn::create();
    stage.scene->addChild(fading);
    stage.backendCalls().clear();
    int presented = 0;
    for (int i = 0; i < 10; ++i) {
        presented += stage.frame();
    }
    stage.label->setString("two");
    presented += stage.frame();
    const FrameDraws draws = drawsByFrame(stage.backendCalls());
    EXPECT_EQ(draws.drawsOutside, 0);
    EXPECT_EQ(draws.framesDrawn, presented);
    EXPECT_EQ(presented, 7) << "the fade's six frames and the new text's";
}

} // namespace kite::test
