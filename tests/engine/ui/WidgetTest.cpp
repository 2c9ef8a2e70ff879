/*
 * Exercises the basic behaviour of a widget: how it picks its size and position, how it mirrors,
 * who owns its layout parameter, what a clone carries over and how focus travels. The tests call
 * setters or send touches at scene coordinates with began and ended, then compare getters,
 * counters and recorded callbacks. The focused widget and the navigation controller are static
 * state of the widget class, not of one test, so both tests that switch navigation on switch it
 * off again before they return. New objects belong to the autorelease pool until a parent or an
 * explicit retain holds them.
 */
#include "WidgetStage.h"

#include "base/EventKeyboard.h"
#include "base/EventListenerFocus.h"
#include "base/EventListenerIDs.h"
#include "base/EventListenerKeyboard.h"
#include "ui/FocusNavigationController.h"

namespace kite::test {

namespace {

// A widget with a natural renderer size that counts its size changes.
class SizedWidget : public ui::Widget {
public:
    // The natural size is stored before init() runs, so a size query made during init already gets
    // the real value through the override below. The result is autoreleased: a caller that keeps
    // it past the next pool clear must retain it or add it to a parent.
    static SizedWidget* create(const Size& natural)
    {
        auto* widget = new SizedWidget;
        widget->natural = natural;
        widget->init();
        widget->autorelease();
        return widget;
    }
    Size getVirtualRendererSize() const override { return natural; }

    Size natural;
    int sizeChanges = 0;

protected:
    // Only observes: the count goes up first and the base handler still runs, so the widget reacts
    // to a size change as it would without the counter.
    void onSizeChanged() override
    {
        ++sizeChanges;
        Widget::onSizeChanged();
    }
    // Makes the clone a SizedWidget with the same natural size, which is what lets the clone test
    // cast the result of clone() back to this type.
    Widget* createCloneInstance() override { return create(natural); }
};

class WidgetTest : public WidgetStage {};

TEST_F(WidgetTest, IgnoringTheContentSizeKeepsTheNaturalSizeAndRemembersTheCustomOne)
{
    SizedWidget* widget = SizedWidget::create(Size(30, 20));
    EXPECT_TRUE(widget->isIgnoreContentAdaptWithSize());
    EXPECT_EQ(widget->getContentSize(), Size(30, 20));
    EXPECT_EQ(widget->getAnchorPoint(), Vec2(0.5f, 0.5f));
    // While the content size is ignored, a size set from outside is stored as the custom size and
    // the widget stays at its natural 30 x 20. Turning the flag off below applies the stored 100 x
    // 40 without another call.
    widget->setContentSize(Size(100, 40));
    EXPECT_EQ(widget->getContentSize(), Size(30, 20));
    EXPECT_EQ(widget->getCustomSize(), Size(100, 40));
    widget->ignoreContentAdaptWithSize(false);
    EXPECT_EQ(widget->getContentSize(), Size(100, 40));

    // Compared with a snapshot, not with a fixed number, because the steps above have already
    // raised the counter.
    const int changes = widget->sizeChanges;
    widget->setContentSize(Size(100, 40));
    EXPECT_EQ(widget->sizeChanges, changes) << "the same size again is no change";

    // With unify size on, going back to ignoring the content size no longer falls back to the
    // natural 30 x 20.
    widget->setUnifySizeEnabled(true);
    widget->ignoreContentAdaptWithSize(true);
    EXPECT_EQ(widget->getContentSize(), Size(100, 40)) << "unify size takes the size handed to it";
}

TEST_F(WidgetTest, PercentagesFollowTheParentAndAreZeroAgainstAnEmptyParent)
{
    ui::Widget* parent = ui::Widget::create();
    parent->ignoreContentAdaptWithSize(false);
    parent->setContentSize(Size(200, 0));
    stage.scene->addChild(parent);
    SizedWidget* child = SizedWidget::create(Size(10, 10));
    child->ignoreContentAdaptWithSize(false);
    parent->addChild(child);
    // The size percentage is worked out per axis: 50 / 200 gives 0.25 for the width, while the
    // parent height of 0 gives 0 for the height instead of a division by zero.
    child->setContentSize(Size(50, 30));
    EXPECT_EQ(child->getSizePercent(), Vec2(0.25f, 0.0f));
    // Unlike the size, the position percentage is all or nothing: x alone would give 100 / 200 =
    // 0.5, but the zero height forces both parts to 0.
    child->setPosition(Vec2(100, 10));
    EXPECT_EQ(child->getPositionPercent(), Vec2(0, 0)) << "either parent extent 0 gives (0, 0)";

    parent->setContentSize(Size(200, 100));
    // Both parent extents are now above zero, so the same position gives 100 / 200 = 0.5 and 10 /
    // 100 = 0.1.
    child->setPosition(Vec2(100, 10));
    EXPECT_EQ(child->getPositionPercent(), Vec2(0.5f, 0.1f));

    child->setSizeType(ui::Widget::SizeType::PERCENT);
    child->setPositionType(ui::Widget::PositionType::PERCENT);
    // In percent mode the parent's 200 x 100 is the base: half of it is 100 x 50, and the position
    // is 0.25 * 200 = 50 and 0.75 * 100 = 75.
    child->setSizePercent(Vec2(0.5f, 0.5f));
    child->setPositionPercent(Vec2(0.25f, 0.75f));
    EXPECT_EQ(child->getContentSize(), Size(100, 50));
    EXPECT_EQ(child->getPosition(), Vec2(50, 75));
    parent->setContentSize(Size(400, 200));
    EXPECT_EQ(child->getContentSize(), Size(200, 100)) << "the parent's size change reaches the child";
    EXPECT_EQ(child->getPosition(), Vec2(100, 150));
    // The boundaries depend on the centred anchor: x is 100 with half a width of 100, hence 0 to
    // 200, and y is 150 with half a height of 50, hence 100 to 200.
    EXPECT_FLOAT_EQ(child->getLeftBoundary(), 0.0f);
    EXPECT_FLOAT_EQ(child->getRightBoundary(), 200.0f);
    EXPECT_FLOAT_EQ(child->getBottomBoundary(), 100.0f);
    EXPECT_FLOAT_EQ(child->getTopBoundary(), 200.0f);
}

TEST_F(WidgetTest, FlippingKeepsTheScaleUnsignedWhileTheNodeDrawsMirrored)
{
    ui::Widget* widget = ui::Widget::create();
    widget->setScale(2.0f);
    widget->setFlippedX(true);
    EXPECT_FLOAT_EQ(widget->getScaleX(), 2.0f);
    // Element 0 of the transform is the x scale as long as the widget is not rotated. The
    // mirroring sign shows up here and not in getScaleX().
    EXPECT_FLOAT_EQ(widget->getNodeToParentTransform().m[0], -2.0f);
    // A scale set while flipped is taken as unsigned, so 3 draws as -3. Clearing the flip then
    // gives +3 with no need to set the scale again.
    widget->setScaleX(3.0f);
    EXPECT_FLOAT_EQ(widget->getScaleX(), 3.0f);
    EXPECT_FLOAT_EQ(widget->getNodeToParentTransform().m[0], -3.0f);
    widget->setFlippedX(false);
    EXPECT_FLOAT_EQ(widget->getNodeToParentTransform().m[0], 3.0f);
    widget->setFlippedY(true);
    EXPECT_FLOAT_EQ(widget->getScaleY(), 2.0f);
    // Element 5 is the y scale. It is still 2 from setScale(), since setScaleX() above touched the
    // x axis alone.
    EXPECT_FLOAT_EQ(widget->getNodeToParentTransform().m[5], -2.0f);
}

TEST_F(WidgetTest, LayoutParametersAreKeptOnePerKindAndReleasedWhenReplaced)
{
    ui::Widget* widget = ui::Widget::create();
    EXPECT_EQ(widget->getLayoutParameter(), nullptr);
    ui::LayoutParameter* first = ui::LayoutParameter::create();
    // This extra reference lets the test read the count of the first parameter after the widget
    // has let go of it. The release() at the end of the test balances it.
    first->retain();
    widget->setLayoutParameter(first);
    EXPECT_EQ(first->getReferenceCount(), 3u) << "ours, the pool's and the widget's";
    // Storing the parameter that is already there must leave retains and releases balanced, so the
    // count stays at 3.
    widget->setLayoutParameter(first);
    EXPECT_EQ(first->getReferenceCount(), 3u) << "storing the same parameter again";
    ui::LayoutParameter* second = ui::LayoutParameter::create();
    widget->setLayoutParameter(second);
    EXPECT_EQ(first->getReferenceCount(), 2u) << "the first was released";
    EXPECT_EQ(widget->getLayoutParameter(), second);
    // Passing null does not clear the stored parameter; the second one stays in place.
    widget->setLayoutParameter(nullptr);
    EXPECT_EQ(widget->getLayoutParameter(), second);
    first->release();
}

TEST_F(WidgetTest, ACloneCarriesTheTouchAndClickCallbacksButNotTheGenericOne)
{
    SizedWidget* model = SizedWidget::create(Size(10, 10));
    model->setTag(7);
    model->setName("model");
    model->setActionTag(11);
    model->setTouchEnabled(true);
    model->setScale(2.0f);
    model->setFlippedX(true);
    model->setColor(Color3B(10, 20, 30));
    ui::Margin margin(1, 2, 3, 4);
    ui::LayoutParameter* parameter = ui::LayoutParameter::create();
    parameter->setMargin(margin);
    model->setLayoutParameter(parameter);
    int touches = 0, clicks = 0, events = 0;
    // The callbacks count into locals captured by reference, so a call made through the copy lands
    // in the same counters as one made through the model.
    model->addTouchEventListener([&](Ref*, ui::Widget::TouchEventType) { ++touches; });
    model->addClickEventListener([&](Ref*) { ++clicks; });
    model->addEventCallback([&](Ref*, int) { ++events; });
    // One widget child and one plain node, to show that cloning takes over the first and leaves
    // out the second.
    model->addChild(ui::Widget::create());
    model->addChild(Node::create());

    auto* copy = static_cast<SizedWidget*>(model->clone());
    ASSERT_NE(copy, nullptr);
    copy->setName("copy");
    copy->setPosition(Vec2(200, 300));
    // The model itself never enters the scene, so the touch below can be answered by the copy
    // alone.
    stage.scene->addChild(copy);
    EXPECT_EQ(copy->getTag(), 7);
    EXPECT_EQ(copy->getActionTag(), 11);
    EXPECT_TRUE(copy->isTouchEnabled());
    EXPECT_FLOAT_EQ(copy->getScaleX(), 2.0f);
    EXPECT_TRUE(copy->isFlippedX());
    EXPECT_EQ(copy->getColor(), Color3B(10, 20, 30));
    EXPECT_EQ(copy->getChildrenCount(), 1) << "only the widget child is cloned";
    ASSERT_NE(copy->getLayoutParameter(), nullptr);
    EXPECT_NE(copy->getLayoutParameter(), parameter);
    EXPECT_TRUE(copy->getLayoutParameter()->getMargin().equals(margin));

    began(200, 300);
    ended(200, 300);
    // Two touch events, one for the press and one for the release, since no move is sent. The
    // release also gives the single click, and the generic callback was not carried over, so its
    // counter stays 0.
    EXPECT_EQ(touches, 2);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(events, 0);
}

TEST_F(WidgetTest, FocusMovesOnReleaseWithAFocusEventAndTheDpadFollowsTheFocus)
{
    ui::Widget* first = widgetAt("first", 200, 300, 100, 100);
    ui::Widget* second = widgetAt("second", 500, 300, 100, 100);
    std::vector<std::pair<ui::Widget*, ui::Widget*>> events;
    auto* listener = EventListenerFocus::create();
    listener->onFocusChanged = [&](ui::Widget* losing, ui::Widget* getting) { events.emplace_back(losing, getting); };
    // A fixed priority lets the listener hear focus events without being tied to a node in the
    // scene.
    stage.dispatcher->addEventListenerWithPriority(listener, 1);

    // Keys before any widget was focused do nothing.
    ui::Widget::enableDpadNavigation(true);
    ui::Widget::FocusNavigationController* controller = ui::Widget::getFocusNavigationController();
    ASSERT_NE(controller, nullptr);
    controller->onKeypadKeyPressed(EventKeyboard::KeyCode::KEY_DPAD_RIGHT, nullptr);
    EXPECT_EQ(ui::Widget::getCurrentFocusedWidget(), nullptr);

    // A tap is a press and a release; focus changes at the release, and the controller's first
    // focused widget follows it.
    began(200, 300);
    ended(200, 300);
    EXPECT_TRUE(first->isFocused());
    EXPECT_EQ(ui::Widget::getCurrentFocusedWidget(), first);
    EXPECT_EQ(controller->getFirstFocusedWidget(), first);
    began(500, 300);
    ended(500, 300);
    EXPECT_FALSE(first->isFocused());
    EXPECT_TRUE(second->isFocused());
    EXPECT_EQ(events, (std::vector<std::pair<ui::Widget*, ui::Widget*>>{{nullptr, first}, {first, second}}));

    // The application's hook answers first; only direction-pad codes move.
    second->onNextFocusedWidget = [first](ui::Widget::FocusDirection d) {
        return d == ui::Widget::FocusDirection::LEFT ? first : nullptr;
    };
    // The plain arrow key is not a direction-pad code, so focus stays on the second widget even
    // though its hook would answer LEFT with the first.
    controller->onKeypadKeyPressed(EventKeyboard::KeyCode::KEY_LEFT, nullptr);
    EXPECT_TRUE(second->isFocused());
    controller->onKeypadKeyPressed(EventKeyboard::KeyCode::KEY_DPAD_LEFT, nullptr);
    EXPECT_TRUE(first->isFocused());
    EXPECT_EQ(controller->getFirstFocusedWidget(), first);

    // Destroying the focused widget ends navigation.
    first->removeFromParent();
    // Leaving the parent drops one reference, but the pool may still hold another. Clearing it
    // makes the destructor run before the checks below.
    stage.pool.clear();
    EXPECT_EQ(ui::Widget::getCurrentFocusedWidget(), nullptr);
    EXPECT_EQ(ui::Widget::getFocusNavigationController(), nullptr);
    ui::Widget::enableDpadNavigation(false);
}

TEST_F(WidgetTest, NavigationRegistersOneKeyboardListenerAndRemovesItWhenSwitchedOff)
{
    ui::Widget::enableDpadNavigation(true);
    // Switching on twice must not add a second listener. One left behind would still be registered
    // after the single switch-off below and fail the last check.
    ui::Widget::enableDpadNavigation(true);
    EventListenerKeyboard* listener = ui::Widget::getFocusNavigationController()->getKeyboardListener();
    ASSERT_NE(listener, nullptr);
    EXPECT_TRUE(stage.dispatcher->hasEventListener(listener_id::KEYBOARD));
    ui::Widget::enableDpadNavigation(false);
    EXPECT_EQ(ui::Widget::getFocusNavigationController(), nullptr);
    EXPECT_FALSE(stage.dispatcher->hasEventListener(listener_id::KEYBOARD));
}

} // namespace

} // namespace kite::test
