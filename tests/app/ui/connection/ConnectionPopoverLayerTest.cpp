/*
 * Drives the popover layer on a test stage and checks its look, its hold on input and the renderer
 * state it leaves behind. A counting node sits in the scene at z 10, and a test that needs the
 * popover shown adds it at 99, so the popover lies above the counter. The fixture creates and
 * retains the popover but leaves it out of the scene. A test that adds it sends input or draws
 * frames, compares counters or state, and takes it out again before the fixture releases it.
 */
#include "../menus/MenuStage.h"

#include "2d/ActionManager.h"
#include "2d/FadeActions.h"
#include "2d/Label.h"
#include "2d/LayerColor.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventKeyboard.h"
#include "base/EventListenerKeyboard.h"
#include "base/EventListenerTouch.h"
#include "renderer/CallbackCommand.h"
#include "renderer/Renderer.h"
#include "services/Localization.h"
#include "ui/ImageView.h"
#include "ui/connection/ConnectionPopoverLayer.h"

#include <string>

namespace {

using kite::Size;
using kite::Vec2;
using menus_test::MenuStage;

// What lies under the popover: a full-window node that counts the touches
// and keys reaching it, and that leaves the scissor test on when drawn, as
// a clipped node does.
class Under : public kite::Node {
public:
    static Under* create()
    {
        auto* node = new Under;
        node->autorelease();
        node->setContentSize(Size(960, 600));
        auto* touches = kite::EventListenerTouchOneByOne::create();
        touches->onTouchBegan = [node](kite::Touch*, kite::Event*) {
            ++node->touches;
            return true;
        };
        auto* keys = kite::EventListenerKeyboard::create();
        keys->onKeyPressed = [node](kite::EventKeyboard::KeyCode, kite::Event*) { ++node->keys; };
        node->getEventDispatcher()->addEventListenerForNode(touches, node);
        node->getEventDispatcher()->addEventListenerForNode(keys, node);
        return node;
    }
    void visit(kite::Renderer* renderer, const kite::Mat4&, uint32_t) override
    {
        scissorOn.init(getGlobalZOrder());
        scissorOn.func = [renderer] { renderer->setScissorTest(true); };
        renderer->addCommand(&scissorOn);
    }

    int touches = 0;
    int keys = 0;
    // A member and not a local of visit(), because the renderer is handed its address and the
    // command has to outlive that call.
    kite::CallbackCommand scissorOn;
};

class ConnectionPopoverLayerTest : public MenuStage {
protected:
    void SetUp() override
    {
        under = Under::create();
        stage.scene->addChild(under, 10);
        popover = ConnectionPopoverLayer::create();
        ASSERT_NE(popover, nullptr);
        // Keeps the popover alive while it has no parent, so a test can remove it and add the same
        // object again; TearDown() gives this reference back.
        popover->retain();
    }
    void TearDown() override { popover->release(); }

    // One touch and one key sent through the dispatcher.
    void poke()
    {
        // The centre of the 960 x 600 window, which the counting node covers, so an unblocked poke
        // raises both of its counters by exactly one.
        tap(480, 300);
        kite::EventKeyboard key(kite::EventKeyboard::KeyCode::KEY_A, true);
        stage.dispatcher->dispatchEvent(&key);
    }
    void runActions(float seconds)
    {
        // Steps only the actions and draws nothing. A part step counts as a whole one, so slightly
        // more than the asked time may pass; callers should leave a margin around a fade's end.
        for (float t = 0; t < seconds; t += 0.05f)
            stage.director->getActionManager()->update(0.05f);
    }

    Under* under = nullptr;
    ConnectionPopoverLayer* popover = nullptr;
};

TEST_F(ConnectionPopoverLayerTest, DimLayerMessageAndPanelAtTheCentre)
{
    kite::LayerColor* dim = popover->getDimLayer();
    EXPECT_EQ(popover->getFontSize(), 24);
    EXPECT_EQ(dim->getColor(), kite::Color3B(25, 25, 25));
    EXPECT_EQ(dim->getOpacity(), 217);
    EXPECT_EQ(dim->getLocalZOrder(), -1);
    EXPECT_EQ(dim->getContentSize(), stage.director->getWinSize());
    kite::Label* message = popover->getMessageLabel();
    EXPECT_EQ(message->getString(), LOCALIZE("CONNECTING_TO_ACCESSORY_MSG"));
    EXPECT_EQ(message->getLocalZOrder(), 10);
    EXPECT_EQ(popover->getPanel()->getLocalZOrder(), 1);
    EXPECT_TRUE(popover->isCascadeOpacityEnabled());

    // Position and panel size are read only once the popover is in the scene; the values above are
    // checked before it enters.
    stage.scene->addChild(popover, 99);
    const Vec2 centre(480, 300);
    EXPECT_EQ(message->getPosition(), centre);
    EXPECT_EQ(popover->getPanel()->getPosition(), centre);
    EXPECT_EQ(popover->getPanel()->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(popover->getPanel()->getContentSize(), message->getContentSize() + Size(24, 24))
        << "half a font size of border on each side";
    popover->removeFromParentAndCleanup(true);
}

TEST_F(ConnectionPopoverLayerTest, FontSizeByDeviceClass)
{
    EXPECT_EQ(ConnectionPopoverLayer::fontSizeForClass(0), 20);
    for (int cls : {1, 2, 3})
        EXPECT_EQ(ConnectionPopoverLayer::fontSizeForClass(cls), 24) << cls;
}

TEST_F(ConnectionPopoverLayerTest, DimLayerFollowsTheContentSizeAlsoWhileAway)
{
    popover->setContentSize(Size(1280, 720));
    EXPECT_EQ(popover->getDimLayer()->getContentSize(), Size(1280, 720));
    // Spoils the size behind the popover's back. Without this, the check after entering would pass
    // on the size left from before and prove nothing about entering.
    popover->getDimLayer()->setContentSize(Size(10, 10));
    stage.scene->addChild(popover, 99);
    EXPECT_EQ(popover->getDimLayer()->getContentSize(), Size(1280, 720)) << "set again on entering";
    popover->removeFromParentAndCleanup(true);
}

// While in the scene it takes every touch and key, also while it fades in
// and out; once removed, they reach what lies under it again.
TEST_F(ConnectionPopoverLayerTest, SwallowsTouchesAndKeysWhileInTheSceneAndFading)
{
    // The baseline: with the popover outside the scene both counters go to 1, so a later count
    // that stays at 1 means blocked input and not a deaf listener.
    poke();
    EXPECT_EQ(under->touches, 1);
    EXPECT_EQ(under->keys, 1);

    popover->setOpacity(0);
    stage.scene->addChild(popover, 99);
    popover->runAction(kite::FadeTo::create(0.5f, 255));
    // Half of the 0.5 s fade, so the opacity lies strictly between its ends when the next poke is
    // sent.
    runActions(0.25f);
    EXPECT_GT(popover->getOpacity(), 0);
    EXPECT_LT(popover->getOpacity(), 255);
    poke();
    // Together with the first 0.25 s this makes 0.65 s, well past the 0.5 s fade, so the popover
    // is fully opaque for the second poke.
    runActions(0.4f);
    EXPECT_EQ(popover->getOpacity(), 255);
    poke();
    popover->runAction(kite::FadeTo::create(0.5f, 0));
    runActions(0.25f);
    poke();
    // Three pokes have gone out since the baseline, during the fade in, at full opacity and during
    // the fade out, and none was counted.
    EXPECT_EQ(under->touches, 1);
    EXPECT_EQ(under->keys, 1);

    popover->removeFromParentAndCleanup(true);
    poke();
    EXPECT_EQ(under->touches, 2);
    EXPECT_EQ(under->keys, 2);

    stage.scene->addChild(popover, 99);
    poke();
    EXPECT_EQ(under->touches, 2) << "listeners come back on every enter";
    popover->removeFromParentAndCleanup(true);
}

TEST_F(ConnectionPopoverLayerTest, LeavesTheScissorTestOffAfterItsVisit)
{
    kite::Renderer* renderer = stage.director->getRenderer();
    // A frame without the popover first shows that the node under it really leaves the test on;
    // otherwise the false expected below could hold for the wrong reason.
    frame();
    EXPECT_TRUE(renderer->getScissorTest()) << "the clipped node under it left it on";
    stage.scene->addChild(popover, 99);
    frame();
    EXPECT_FALSE(renderer->getScissorTest());
    popover->removeFromParentAndCleanup(true);
    // The flag belongs to the renderer and not to the popover, so it is put back by hand. The
    // check above is an EXPECT, so this runs even when that check fails.
    renderer->setScissorTest(false);
}

} // namespace
