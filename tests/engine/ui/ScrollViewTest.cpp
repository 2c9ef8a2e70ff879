/*
 * Drives ScrollView through simulated touches, wheel turns and direct calls, and checks where the
 * inner container ends up and which events are raised in which order. The container's position is
 * relative to the view: with 200 of view over 800 of content, y = -600 shows the top and y = 0 the
 * bottom. The fixture's view writes its events into a shared list that takeEvents() reads and
 * empties, so a check sees what happened since the last call. Glides and returns advance by
 * calling processAutoScrolling with chosen time steps, which keeps the tests independent of real
 * time.
 */
#include "UiStage.h"

#include "base/EventListenerMouse.h"

#include "ui/ScrollView.h"
#include "ui/ScrollViewBar.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kite::test {

namespace {

using ui::ScrollView;
using ui::ScrollViewBar;
using ui::Widget;
using ScrollEvent = ScrollView::EventType;
using Events = std::vector<int>;

// A scroll view whose inner steps the tests reach.
class OpenScrollView : public ScrollView {
public:
    // Hides ScrollView::create so that the stage gets this subclass. The using declarations below
    // it make the stepping methods public, which lets a test advance a glide by an exact time.
    static OpenScrollView* create()
    {
        auto* view = new OpenScrollView;
        view->init();
        view->autorelease();
        return view;
    }
    using ScrollView::moveInnerContainer;
    using ScrollView::processAutoScrolling;
    using ScrollView::startInertiaScroll;
};

// Supplies views that are already in the scene and one event list for them. Where a test makes two
// views, both report into that same list.
class ScrollViewTest : public UiStage {
protected:
    // A vertical view of 200 x 200 at (100, 100) over content 200 x 800,
    // on the scene, recording its events.
    template <typename View = OpenScrollView>
    View* viewOnStage(ScrollView::Direction direction = ScrollView::Direction::VERTICAL)
    {
        View* view = View::create();
        view->setDirection(direction);
        view->setContentSize(Size(200, 200));
        view->setPosition(Vec2(100, 100));
        // Sizing the container puts its top at the view's top, so a vertical view starts at y =
        // 200 - 800 = -600, the figure the tests below count from.
        view->setInnerContainerSize(Size(200, 800));
        // Attached after the sizes are set, so the moves made during set-up are not recorded.
        view->addEventListener([this](Ref*, ScrollEvent event) { events.push_back(static_cast<int>(event)); });
        stage.scene->addChild(view);
        return view;
    }

    // The exchange hands over the list and leaves an empty one behind. Calling it without using
    // the result is how a test discards events it does not care about.
    Events takeEvents() { return std::exchange(events, {}); }

    Events events;
};

// The event values as plain integers, the form in which the listener stores them, so that an
// expected list can be compared directly.
constexpr int MOVED = static_cast<int>(ScrollEvent::CONTAINER_MOVED);
constexpr int BEGAN = static_cast<int>(ScrollEvent::SCROLLING_BEGAN);
constexpr int SCROLLING = static_cast<int>(ScrollEvent::SCROLLING);
constexpr int ENDED = static_cast<int>(ScrollEvent::SCROLLING_ENDED);
constexpr int AUTO_ENDED = static_cast<int>(ScrollEvent::AUTOSCROLL_ENDED);
constexpr int TO_BOTTOM = static_cast<int>(ScrollEvent::SCROLL_TO_BOTTOM);
constexpr int BOUNCE_TOP = static_cast<int>(ScrollEvent::BOUNCE_TOP);
constexpr int BOUNCE_BOTTOM = static_cast<int>(ScrollEvent::BOUNCE_BOTTOM);

TEST_F(ScrollViewTest, InnerContainerIsNeverSmallerThanTheViewAndKeepsItsTopAtTheViewsTop)
{
    ScrollView* view = ScrollView::create();
    view->setContentSize(Size(200, 300));
    // Each axis is raised to the view's size on its own: (0, 0) becomes the full view, and (100,
    // 1000) below gets its width raised to 200 while its height stays. The position is then 300 -
    // 1000 = -700.
    view->setInnerContainerSize(Size(0, 0));
    EXPECT_EQ(view->getInnerContainerSize(), Size(200, 300));
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(0, 0));
    view->setInnerContainerSize(Size(100, 1000));
    EXPECT_EQ(view->getInnerContainerSize(), Size(200, 1000));
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(0, -700));
    EXPECT_EQ(view->getDescription(), "ScrollView");

    // Children live in the inner container.
    Widget* child = sizedWidget(Size(10, 10));
    view->addChild(child);
    // addChild on the view passes the child on to the inner container, and getChildrenCount counts
    // there too, so the container itself does not show up in the count.
    EXPECT_EQ(child->getParent(), view->getInnerContainer());
    EXPECT_EQ(view->getChildrenCount(), 1);
}

TEST_F(ScrollViewTest, PlacingTheContainerRaisesBounceEventsOnlyWithBounce)
{
    OpenScrollView* view = viewOnStage();
    // Placing the container where it already is raises nothing.
    view->setInnerContainerPosition(view->getInnerContainerPosition());
    EXPECT_TRUE(takeEvents().empty());

    // The top edge is at -600, so this is 50 past it. Placing the container directly does not hold
    // it at the edge; without bounce it merely reports the move.
    view->setInnerContainerPosition(Vec2(0, -650));
    EXPECT_EQ(takeEvents(), (Events{MOVED}));
    view->setBounceEnabled(true);
    view->setInnerContainerPosition(Vec2(0, -660));
    // The bounce event comes before the move event.
    EXPECT_EQ(takeEvents(), (Events{BOUNCE_TOP, MOVED}));
    // Positive y lies past the bottom edge, which is at 0.
    view->setInnerContainerPosition(Vec2(0, 20));
    EXPECT_EQ(takeEvents(), (Events{BOUNCE_BOTTOM, MOVED}));
}

TEST_F(ScrollViewTest, DragEventOrderAndTheStopAtTheBottomWithoutBounce)
{
    OpenScrollView* view = viewOnStage();
    began(200, 150);
    // The container follows the finger one to one: 20 and then 30 points take it from -600 to
    // -550. It is placed before the scroll is announced, so MOVED precedes BEGAN, and BEGAN comes
    // with the first move of the drag only.
    moved(200, 170);
    moved(200, 200);
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(0, -550));
    EXPECT_EQ(takeEvents(), (Events{MOVED, BEGAN, SCROLLING, MOVED, SCROLLING}));

    // A horizontal move is held at the side edges: it changes nothing and
    // raises nothing.
    moved(260, 200);
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(0, -550));
    EXPECT_TRUE(takeEvents().empty());

    // The content stops exactly at its bottom edge.
    view->setInnerContainerPosition(Vec2(0, -5));
    takeEvents();
    moved(260, 250);
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(0, 0));
    // The move is cut to the 5 points left, and reaching the edge is reported last.
    EXPECT_EQ(takeEvents(), (Events{MOVED, SCROLLING, TO_BOTTOM}));

    // With inertia on, the release could start a glide and add events of its own; off, it raises
    // ENDED alone.
    view->setInertiaScrollEnabled(false);
    ended(260, 250);
    EXPECT_EQ(takeEvents(), (Events{ENDED}));
    EXPECT_FALSE(view->isScrolling());
}

TEST_F(ScrollViewTest, WithBounceADragPastAnEdgeMovesHalfAndTheReleaseReturnsInOneSecond)
{
    OpenScrollView* view = viewOnStage();
    view->setBounceEnabled(true);
    view->setInertiaScrollEnabled(false);
    // 10 points past the top edge already, so the drag below is damped from its first point: 20
    // points of finger give 10 of content, from -610 to -620.
    view->setInnerContainerPosition(Vec2(0, -610));
    began(200, 150);
    moved(200, 130);
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(0, -620));
    ended(200, 130);
    EXPECT_TRUE(view->isAutoScrolling());
    takeEvents();
    // The limit of 200 steps of 0.01 s, 2 s in all, ends the loop should the return never finish.
    for (int i = 0; i < 200 && view->isAutoScrolling(); ++i) {
        view->processAutoScrolling(0.01f);
    }
    EXPECT_FALSE(view->isAutoScrolling());
    // The return stops at the top edge exactly, not near it.
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(0, -600));
    // The last step lands exactly, so its move changes nothing after the
    // end is reported.
    const Events heard = takeEvents();
    ASSERT_GE(heard.size(), 2u);
    EXPECT_EQ(heard.back(), AUTO_ENDED);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), AUTO_ENDED), 1);
}

TEST_F(ScrollViewTest, AFlickOfFiveHundredPointsPerSecondGlidesThreeHundredFiftyInAboutThreeSeconds)
{
    OpenScrollView* view = viewOnStage();
    // With 5000 of content the glide starts at -4800 and ends at -4450, far from both edges, so
    // neither of them can shorten it.
    view->setInnerContainerSize(Size(200, 5000));
    const float start = view->getInnerContainerPosition().y;
    view->startInertiaScroll(Vec2(0, 500));
    takeEvents();
    float elapsed = 0.0f;
    // The 10 s limit keeps a glide that never ends from hanging the test.
    while (view->isAutoScrolling() && elapsed < 10.0f) {
        view->processAutoScrolling(0.001f);
        elapsed += 0.001f;
    }
    // The glide lasts sqrt(sqrt(100)) s; its eased progress comes within
    // float precision of the end a little before that, and the last step
    // lands exactly.
    EXPECT_GT(elapsed, 2.9f);
    // The upper bound is the full duration of about 3.1623 s, rounded up to the step size. The
    // distance is 0.7 of the velocity, 350 points.
    EXPECT_LE(elapsed, 3.163f);
    EXPECT_FLOAT_EQ(view->getInnerContainerPosition().y - start, 350.0f);
    EXPECT_EQ(takeEvents().back(), AUTO_ENDED);
}

TEST_F(ScrollViewTest, APressDuringAGlideStopsItSilently)
{
    OpenScrollView* view = viewOnStage();
    view->startInertiaScroll(Vec2(0, 500));
    // Takes the glide part of the way, so that there is still motion left for the press to stop.
    view->processAutoScrolling(0.1f);
    takeEvents();
    began(200, 150);
    EXPECT_FALSE(view->isAutoScrolling());
    // The press raises no AUTO_ENDED, unlike a glide that runs to its end.
    EXPECT_TRUE(takeEvents().empty());
}

TEST_F(ScrollViewTest, DirectionLimitsTheDestinations)
{
    OpenScrollView* view = viewOnStage();
    const Vec2 start = view->getInnerContainerPosition();
    // A corner needs both directions. On a view that scrolls vertically alone the call does
    // nothing at all, not even its vertical part, and the same goes for the jump to a corner
    // below.
    view->scrollToTopLeft(1.0f, true);
    EXPECT_FALSE(view->isAutoScrolling());
    view->jumpToBottomRight();
    EXPECT_EQ(view->getInnerContainerPosition(), start);

    OpenScrollView* horizontal = viewOnStage(ScrollView::Direction::HORIZONTAL);
    takeEvents();
    const Vec2 before = horizontal->getInnerContainerPosition();
    // Unlike the corner calls, this one does start, but its destination is held to the axis the
    // view can scroll. It runs for its time and ends where it began, so the end is reported and no
    // move is.
    horizontal->scrollToBottom(0.5f, true);
    EXPECT_TRUE(horizontal->isAutoScrolling());
    while (horizontal->isAutoScrolling()) {
        horizontal->processAutoScrolling(0.1f);
    }
    EXPECT_EQ(horizontal->getInnerContainerPosition(), before);
    EXPECT_EQ(takeEvents(), (Events{AUTO_ENDED}));

    view->jumpToPercentVertical(50);
    // The percentage is measured from the top: 50 of the 600 points of travel gives -600 + 300 =
    // -300.
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(0, -300));
    EXPECT_FLOAT_EQ(view->getScrolledPercentVertical(), 50.0f);
    view->jumpToTop();
    EXPECT_FLOAT_EQ(view->getScrolledPercentVertical(), 0.0f);
}

TEST_F(ScrollViewTest, APercentThatIsNotFiniteMovesNothing)
{
    OpenScrollView* view = viewOnStage();
    view->jumpToPercentVertical(50);
    // A second view that scrolls both ways, for the calls that take a percentage for each axis.
    OpenScrollView* both = viewOnStage(ScrollView::Direction::BOTH);
    const Vec2 bothStart = both->getInnerContainerPosition();
    takeEvents();
    for (const float percent : {std::nanf(""), std::numeric_limits<float>::infinity()}) {
        view->jumpToPercentVertical(percent);
        view->jumpToPercentHorizontal(percent);
        view->scrollToPercentVertical(percent, 1.0f, true);
        view->scrollToPercentHorizontal(percent, 1.0f, true);
        EXPECT_FALSE(view->isAutoScrolling()) << percent;
        EXPECT_EQ(view->getInnerContainerPosition(), Vec2(0, -300)) << percent;
        // One bad half spoils the whole vector: the valid 10 next to it is not applied either.
        both->jumpToPercentBothDirection(Vec2(10, percent));
        both->scrollToPercentBothDirection(Vec2(percent, 10), 1.0f, true);
        EXPECT_FALSE(both->isAutoScrolling()) << percent;
        EXPECT_EQ(both->getInnerContainerPosition(), bothStart) << percent;
    }
    // Neither view may have raised anything, so the calls have to return before placing the
    // container or starting a scroll.
    EXPECT_TRUE(takeEvents().empty());
}

// Content exactly as wide as the view cannot scroll across: its percent
// is 0, not a division by zero.
TEST_F(ScrollViewTest, PercentGettersOfAnAxisThatCannotScrollAreZero)
{
    ScrollView* view = ScrollView::create();
    view->setContentSize(Size(200, 200));
    view->setInnerContainerSize(Size(200, 200));
    EXPECT_EQ(view->getScrolledPercentHorizontal(), 0.0f);
    EXPECT_EQ(view->getScrolledPercentVertical(), 0.0f);
    EXPECT_EQ(view->getScrolledPercentBothDirection(), Vec2::ZERO);
}

TEST_F(ScrollViewTest, ABarlessViewAnswersTheDefaultsAndIgnoresCornerSetters)
{
    ScrollView* view = ScrollView::create();
    // Without bars the getters have nothing to ask and return fixed answers: full opacity, white
    // and a width of 0. A corner position given now is dropped, not kept for a bar made later.
    view->setScrollBarEnabled(false);
    EXPECT_EQ(view->getScrollBarOpacity(), 255);
    EXPECT_EQ(view->getScrollBarColor(), Color3B::WHITE);
    EXPECT_EQ(view->getScrollBarWidth(), 0.0f);
    view->setScrollBarPositionFromCornerForVertical(Vec2(5, 6));
    EXPECT_EQ(view->getScrollBarPositionFromCornerForVertical(), Vec2::ZERO);

    // A vertical view has no horizontal bar to set.
    view->setScrollBarEnabled(true);
    EXPECT_NE(view->getVerticalScrollBar(), nullptr);
    EXPECT_EQ(view->getHorizontalScrollBar(), nullptr);
    view->setScrollBarPositionFromCornerForHorizontal(Vec2(7, 8));
    EXPECT_EQ(view->getScrollBarPositionFromCornerForHorizontal(), Vec2::ZERO);
    // Changing the direction creates the bar that was missing, after which the corner setter
    // reaches both bars.
    view->setDirection(ScrollView::Direction::BOTH);
    EXPECT_NE(view->getHorizontalScrollBar(), nullptr);
    view->setScrollBarPositionFromCorner(Vec2(7, 8));
    EXPECT_EQ(view->getScrollBarPositionFromCornerForHorizontal(), Vec2(7, 8));
    EXPECT_EQ(view->getScrollBarPositionFromCornerForVertical(), Vec2(7, 8));
}

TEST_F(ScrollViewTest, TheVerticalBarShowsTheVisiblePartAndFadesAfterScrolling)
{
    OpenScrollView* view = viewOnStage();
    ScrollViewBar* bar = view->getVerticalScrollBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getColor(), ScrollViewBar::DEFAULT_COLOR);
    EXPECT_EQ(ScrollViewBar::create(view, ScrollView::Direction::VERTICAL)->getDisplayedOpacity(), 0)
        << "a new bar is hidden until the first scroll";
    // One point past the top, so that the move of 1 below really changes something and ends
    // exactly at the top edge.
    view->setInnerContainerPosition(Vec2(0, -601));
    view->moveInnerContainer(Vec2(0, 1), false);
    // x is the view's width of 200 less 20. y is the bar's top position, 20 + (160 - 40) = 140,
    // for 200 of view over 800 of content.
    EXPECT_EQ(bar->getPosition(), Vec2(180, 140));
    // A scroll shows the bar at its set opacity, 102. It then fades evenly over 0.2 s, so half of
    // it, 51, is left after 0.1 s.
    EXPECT_EQ(bar->getDisplayedOpacity(), 102);
    bar->update(0.1f);
    EXPECT_EQ(bar->getDisplayedOpacity(), 51);
    bar->update(0.1f);
    EXPECT_EQ(bar->getDisplayedOpacity(), 0);

    // Setting the opacity changes nothing until the next scroll.
    bar->setOpacity(255);
    EXPECT_EQ(bar->getDisplayedOpacity(), 0);
    EXPECT_EQ(bar->getOpacity(), 255);

    bar->setWidth(6);
    EXPECT_FLOAT_EQ(bar->getWidth(), 6.0f);
    // The horizontal bar lies on its side 20 above the bottom edge.
    OpenScrollView* horizontal = viewOnStage(ScrollView::Direction::HORIZONTAL);
    // The bar is turned by 90 degrees rather than drawn differently for the horizontal direction.
    EXPECT_EQ(horizontal->getHorizontalScrollBar()->getRotation(), 90.0f);
    EXPECT_EQ(horizontal->getHorizontalScrollBar()->getPosition().y, 20.0f);
}

TEST_F(ScrollViewTest, ADragOnAChildIsTakenOverBeyondTheCancelDistance)
{
    OpenScrollView* view = viewOnStage();
    view->setInertiaScrollEnabled(false);
    Widget* button = sizedWidget(Size(200, 100));
    button->setTouchEnabled(true);
    button->setPosition(Vec2(0, 650));
    Events buttonEvents;
    button->addTouchEventListener(
        [&buttonEvents](Ref*, Widget::TouchEventType type) { buttonEvents.push_back(static_cast<int>(type)); });
    view->addChild(button);
    // The view shows content y 600..800; the button covers 650..750, that
    // is GL y 150..250.
    const float threshold = view->getChildFocusCancelOffsetInInch() * 96.0f;

    began(200, 200);
    EXPECT_TRUE(button->isHighlighted());
    // The view is vertical, so 50 points sideways do not count towards the distance.
    moved(200 + 50, 200);
    moved(200, 200 + threshold - 0.5f);
    EXPECT_TRUE(button->isHighlighted()) << "a horizontal move and a short one keep the press";
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(0, -600));
    // The container moves by the step since the last touch position, from 0.5 below the threshold
    // to 1 above it, which is 1.5. The distance covered before the takeover is not made up, so the
    // content does not jump.
    moved(200, 200 + threshold + 1.0f);
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_FLOAT_EQ(view->getInnerContainerPosition().y, -600 + 1.5f);
    ended(200, 200 + threshold + 1.0f);
    // BEGAN, three MOVED, then CANCELED: no click.
    EXPECT_EQ(buttonEvents, (Events{0, 1, 1, 1, 3}));
}

TEST_F(ScrollViewTest, ACloneCarriesDirectionBounceBarsAndChildren)
{
    OpenScrollView* view = viewOnStage(ScrollView::Direction::BOTH);
    view->setBounceEnabled(true);
    // Setting a width other than the default shows that the clone copies the bar's settings and
    // does not merely create bars of its own.
    view->setScrollBarWidth(8);
    view->addChild(sizedWidget(Size(10, 10)));
    auto* copy = dynamic_cast<ScrollView*>(view->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getDirection(), ScrollView::Direction::BOTH);
    EXPECT_TRUE(copy->isBounceEnabled());
    EXPECT_FLOAT_EQ(copy->getScrollBarWidth(), 8.0f);
    EXPECT_EQ(copy->getInnerContainerSize(), Size(200, 800));
    // The copy has the one child that was added and no second entry for the container or the bars.
    EXPECT_EQ(copy->getChildrenCount(), 1);
}

// A notch of the wheel over the view moves the content the wheel step,
// down or up, never past either end; the view ends the wheel's event, and a
// wheel elsewhere, or over a hidden view, leaves it alone and goes on.
TEST_F(ScrollViewTest, TheWheelOverTheViewScrollsItWithinItsEnds)
{
    OpenScrollView* view = viewOnStage();
    // Counts the wheel events that get past the view. The listener has a positive fixed priority,
    // so it runs after those tied to scene nodes and hears nothing once the view has ended an
    // event.
    int heardBeyond = 0;
    auto* beyond = EventListenerMouse::create();
    beyond->onMouseScroll = [&heardBeyond](EventMouse*) { ++heardBeyond; };
    stage.dispatcher->addEventListenerWithPriority(beyond, 1);
    ASSERT_EQ(view->getInnerContainerPosition(), Vec2(0, -600));
    const float step = ScrollView::kDefaultWheelStep;

    // The rows run in turn on the same view, each starting where the one before stopped: the
    // second takes back the first's step, and the last expects y = 0 because the many notches
    // before it reached the bottom.
    const struct {
        const char* name;
        Vec2 at;
        float notches;
        float y;
        int heardBeyond;
    } turns[] = {
        {"a notch towards the user shows what lies below", {200, 200}, 1, -600 + step, 0},
        {"a notch back", {200, 200}, -1, -600, 0},
        {"at the top a notch up stays", {200, 200}, -1, -600, 0},
        {"many notches stop at the bottom", {150, 290}, 20, 0, 0},
        {"outside the view", {50, 50}, -1, 0, 1},
    };
    for (const auto& turn : turns) {
        SCOPED_TRACE(turn.name);
        // Both records are cleared for each row, so the counts do not add up across the table.
        heardBeyond = 0;
        takeEvents();
        stage.wheel(turn.at.x, turn.at.y, turn.notches);
        EXPECT_EQ(view->getInnerContainerPosition(), Vec2(0, turn.y));
        EXPECT_EQ(heardBeyond, turn.heardBeyond);
    }
    // The view is at the bottom, so this notch back takes it to -step, the position the hidden
    // view must still have below.
    stage.wheel(200, 200, -1);
    EXPECT_NE(std::count(events.begin(), events.end(), SCROLLING), 0) << "a wheel scroll reports as a drag does";

    view->setVisible(false);
    // The pointer is over the view's area and the view could still move up, so only its being
    // hidden can keep it in place.
    stage.wheel(200, 200, -1);
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(0, -step));
    view->setVisible(true);

    // A horizontal view goes right for a notch towards the user or a tilt.
    view->setDirection(ScrollView::Direction::HORIZONTAL);
    // The axes change places: 800 of content lies across a view 200 wide, x = 0 is the left end,
    // and scrolling right makes x negative.
    view->setInnerContainerSize(Size(800, 200));
    view->jumpToLeft();
    stage.wheel(200, 200, 1);
    EXPECT_EQ(view->getInnerContainerPosition().x, -step);
    // The fourth argument is the sideways tilt, given here without any vertical notch. A tilt of
    // -1 brings the content back to the left end.
    stage.wheel(200, 200, 0, -1);
    EXPECT_EQ(view->getInnerContainerPosition().x, 0);
}

// Of two views one over the other, the one drawn on top scrolls.
TEST_F(ScrollViewTest, TheWheelScrollsOnlyTheViewDrawnOnTop)
{
    // Both views cover the same area. The second is added later and so is drawn on top; it
    // receives the wheel first and ends the event, which leaves the first at its starting
    // position.
    OpenScrollView* below = viewOnStage();
    OpenScrollView* above = viewOnStage();
    stage.wheel(200, 200, 1);
    EXPECT_EQ(above->getInnerContainerPosition(), Vec2(0, -600 + ScrollView::kDefaultWheelStep));
    EXPECT_EQ(below->getInnerContainerPosition(), Vec2(0, -600));
}

} // namespace

} // namespace kite::test
