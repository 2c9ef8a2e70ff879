/*
 * Sends touches through the scene and checks which callbacks a widget reports, in what order, and
 * which touches it refuses. Widgets made by widgetAt log their callbacks and look changes;
 * takeHeard and takeLooks return those logs and empty them, so a call whose result is dropped
 * clears what setup or an earlier touch left. listenerBehind adds a receiver that logs
 * behind:began when a press gets past the widgets, which makes a refusal visible as an entry
 * instead of as silence.
 */
#include "WidgetStage.h"

namespace kite::test {

namespace {

class WidgetTouchTest : public WidgetStage {};

TEST_F(WidgetTouchTest, PressInsideAndReleaseGivesBeganMovedEndedAndAClick)
{
    LookWidget* button = widgetAt("button", 200, 300, 100, 100);
    takeLooks();
    began(210, 310);
    EXPECT_TRUE(button->isHighlighted());
    EXPECT_EQ(takeLooks(), (Heard{"pressed"}));
    moved(220, 320);
    ended(220, 320);
    EXPECT_EQ(takeHeard(), (Heard{"button:began", "button:moved", "button:ended", "button:click"}));
    EXPECT_EQ(takeLooks(), (Heard{"normal"}));
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_TRUE(nearPoint(button->getTouchBeganPosition(), Vec2(210, 310)));
    EXPECT_TRUE(nearPoint(button->getTouchMovePosition(), Vec2(220, 320)));
    EXPECT_TRUE(nearPoint(button->getTouchEndPosition(), Vec2(220, 320)));
    EXPECT_EQ(button->getHitCamera(), stage.scene->getDefaultCamera());
}

TEST_F(WidgetTouchTest, LeavingTheWidgetTurnsTheReleaseIntoACancelUnlessTheFingerComesBack)
{
    widgetAt("button", 200, 300, 100, 100);
    takeLooks();
    began(200, 300);
    // The widget covers x 150 to 250, so 400 is outside. It drops the pressed look at once but
    // keeps the touch, and the release then counts as a cancel with no click.
    moved(400, 300);
    EXPECT_EQ(takeLooks(), (Heard{"pressed", "normal"}));
    ended(400, 300);
    EXPECT_EQ(takeHeard(), (Heard{"button:began", "button:moved", "button:canceled"}));

    began(200, 300);
    moved(400, 300);
    moved(210, 300);
    // The end point is not tested again: the last move was inside.
    ended(600, 300);
    EXPECT_EQ(takeHeard(), (Heard{"button:began", "button:moved", "button:moved", "button:ended", "button:click"}));
    EXPECT_EQ(takeLooks(), (Heard{"pressed", "normal", "pressed", "normal"}));

    // A cancel from the system ends the touch without a move or a click, even though the finger is
    // still inside.
    began(200, 300);
    cancelled(200, 300);
    EXPECT_EQ(takeHeard(), (Heard{"button:began", "button:canceled"}));
}

TEST_F(WidgetTouchTest, RefusedTouchesReachTheListenerBehind)
{
    listenerBehind();
    struct Case {
        const char* what;
        void (*prepare)(LookWidget* parent, LookWidget* child);
    };
    // Each case spoils one condition for accepting a touch, on the child itself or on its parent.
    // The lambdas capture nothing, so they convert to the plain function pointer in Case.
    const Case cases[] = {
        {"disabled widget", [](LookWidget*, LookWidget* child) { child->setEnabled(false); }},
        {"disabled widget ancestor", [](LookWidget* parent, LookWidget*) { parent->setEnabled(false); }},
        {"invisible ancestor", [](LookWidget* parent, LookWidget*) { parent->setVisible(false); }},
        {"invisible widget", [](LookWidget*, LookWidget* child) { child->setVisible(false); }},
    };
    for (const Case& c : cases) {
        LookWidget* parent = widgetAt("parent", 200, 300, 300, 300);
        // The parent also covers the touched point. With its own touch left on it could take the
        // press in place of the child, and the listener behind would hear nothing.
        parent->setTouchEnabled(false);
        // The child's centre (50, 50) in the parent is at GL (100, 200).
        LookWidget* child = widgetAt("child", 50, 50, 40, 40, parent);
        c.prepare(parent, child);
        began(100, 200);
        EXPECT_EQ(takeHeard(), (Heard{"behind:began"})) << c.what;
        // The touch is finished, the log emptied and the parent removed, so that the next case
        // starts with no open touch and no leftover widgets.
        ended(100, 200);
        takeHeard();
        parent->removeFromParent();
    }
}

TEST_F(WidgetTouchTest, AnEnabledButDimmedWidgetAcceptsAndShowsTheDisabledLookWhilePressed)
{
    LookWidget* button = widgetAt("button", 200, 300, 100, 100);
    // Brightness changes the look alone. The press and the release both show the disabled look,
    // yet the full set of callbacks and the click still arrive.
    button->setBright(false);
    takeLooks();
    began(200, 300);
    EXPECT_EQ(takeLooks(), (Heard{"disabled"}));
    ended(200, 300);
    EXPECT_EQ(takeHeard(), (Heard{"button:began", "button:ended", "button:click"}));
    EXPECT_EQ(takeLooks(), (Heard{"disabled"}));
}

TEST_F(WidgetTouchTest, ATouchOutsideAClippingAncestorIsRefusedEvenWhereTheChildSticksOut)
{
    listenerBehind();
    // The container clips to GL x 150 .. 250, y 250 .. 350; the child, in
    // a plain node inside it, reaches from x 200 to 300.
    LookWidget* clip = widgetAt("clip", 200, 300, 100, 100);
    // With the container's own touch off, an accepted press can come only from the child.
    clip->setTouchEnabled(false);
    clip->clips = true;
    // The plain node between container and child shows that the search for a clipping ancestor
    // does not stop at a parent that is not a widget.
    Node* plain = Node::create();
    clip->addChild(plain);
    LookWidget* child = widgetAt("child", 100, 50, 100, 40, plain);
    // x 280 lies within the child (200 to 300) but past the container's right edge at 250, so the
    // press is refused. The later press at x 220 lies in both and is accepted.
    began(280, 300);
    EXPECT_EQ(takeHeard(), (Heard{"behind:began"}));
    EXPECT_TRUE(child->isAffectByClipping());
    ended(280, 300);
    takeHeard();
    began(220, 300);
    EXPECT_EQ(takeHeard(), (Heard{"child:began"}));
    ended(220, 300);

    // Nested clipping: an outer container that excludes the point refuses
    // even though the inner one contains it.
    clip->clips = false;
    clip->setContentSize(Size(400, 100));
    LookWidget* outer = widgetAt("outer", 200, 300, 60, 100);
    outer->setTouchEnabled(false);
    outer->clips = true;
    // Removing the container drops its parent's reference. This one keeps it alive until the outer
    // widget has taken it as a child.
    clip->retain();
    clip->removeFromParent();
    // Inside the outer one (GL x 170 .. 230) the container now spans
    // x 200 .. 600 and the child x 250 .. 350, y 280 .. 320.
    clip->setPosition(Vec2(230, 50));
    outer->addChild(clip);
    clip->release();
    clip->clips = true;
    takeHeard();
    // x 260 is inside the child and the inner container but past the outer one's right edge at
    // 230.
    began(260, 300);
    EXPECT_EQ(takeHeard(), (Heard{"behind:began"}));
    ended(260, 300);
    // The same point is accepted once the outer container stops clipping, which shows that it
    // alone caused the refusal above.
    outer->clips = false;
    takeHeard();
    began(260, 300);
    EXPECT_EQ(takeHeard(), (Heard{"child:began"}));
}

TEST_F(WidgetTouchTest, EveryPhaseIsHandedToEachWidgetAncestorUpToThePlainNode)
{
    Heard intercepted;
    LookWidget* grand = widgetAt("grand", 200, 300, 300, 300);
    grand->setTouchEnabled(false);
    grand->intercepted = &intercepted;
    LookWidget* parent = widgetAt("parent", 150, 150, 200, 200, grand);
    parent->setTouchEnabled(false);
    parent->intercepted = &intercepted;
    widgetAt("child", 100, 100, 40, 40, parent);
    began(200, 300);
    moved(201, 300);
    ended(201, 300);
    // The number is the phase: 0 for began, 1 for moved, 2 for ended. Within a phase the nearest
    // ancestor hears first, then the one above it.
    EXPECT_EQ(intercepted, (Heard{"parent:0:child", "grand:0:child", "parent:1:child", "grand:1:child",
                                  "parent:2:child", "grand:2:child"}));
    EXPECT_EQ(parent->getHitCamera(), nullptr) << "reset after the hand-over";

    intercepted.clear();
    // With propagation off, the child still handles the touch but no ancestor is told of it.
    static_cast<LookWidget*>(parent->getChildByName("child"))->setPropagateTouchEvents(false);
    began(200, 300);
    ended(200, 300);
    EXPECT_TRUE(intercepted.empty());
}

TEST_F(WidgetTouchTest, ACallbackMayRemoveItsWidget)
{
    LookWidget* button = widgetAt("button", 200, 300, 100, 100);
    bool clicked = false;
    button->addTouchEventListener([&](Ref* sender, ui::Widget::TouchEventType type) {
        if (type == ui::Widget::TouchEventType::ENDED) {
            // Drops the scene's reference, the last one but the guard's.
            static_cast<Node*>(sender)->removeFromParent();
        }
    });
    // Runs after the touch listener has seen ENDED, so the widget has already left the scene when
    // the click arrives.
    button->addClickEventListener([&](Ref* sender) {
        clicked = true;
        // The widget is still alive here, and may even replace its own
        // callback while it runs.
        static_cast<ui::Widget*>(sender)->addClickEventListener(nullptr);
    });
    began(200, 300);
    ended(200, 300);
    EXPECT_TRUE(clicked);
    EXPECT_EQ(stage.scene->getChildByName("button"), nullptr);
}

TEST_F(WidgetTouchTest, SwitchingTouchOffRemovesTheListenerAndTheWidgetSwallows)
{
    listenerBehind();
    LookWidget* button = widgetAt("button", 200, 300, 100, 100);
    EXPECT_TRUE(button->isSwallowTouches());
    began(200, 300);
    ended(200, 300);
    EXPECT_EQ(takeHeard(), (Heard{"button:began", "button:ended", "button:click"}));
    button->setSwallowTouches(false);
    // Without swallowing, the press goes on to the listener behind after the button has taken it.
    // The order in the log shows that the button is asked first.
    began(200, 300);
    ended(200, 300);
    EXPECT_EQ(takeHeard(), (Heard{"button:began", "behind:began", "button:ended", "button:click"}));
    button->setTouchEnabled(false);
    EXPECT_FALSE(button->isSwallowTouches());
    began(200, 300);
    EXPECT_EQ(takeHeard(), (Heard{"behind:began"}));
}

} // namespace

} // namespace kite::test
