/*
 * Checks ui::ListView in three areas: the margins and content size it derives from its items, its
 * selection, and scrolling by drag, fling and wheel, with and without magnetic snapping. Most
 * tests take a vertical list from listOnStage, lay it out, send touches in stage coordinates and
 * then read the inner container's position or the item at the view's centre. That position is 0 or
 * negative in these tests: the content's y at the view's bottom edge is its negation. Scrolling
 * that outlasts a touch is stepped by hand with settle, or by running the director's loop.
 */
#include "UiStage.h"

#include "ui/LayoutParameter.h"
#include "ui/ListView.h"

namespace kite::test {

namespace {

using ui::ListView;
using ui::Margin;
using ui::Widget;

// Makes two scrolling methods of ListView callable from the tests, so that a fling can be started
// with chosen values and advanced without waiting for real frames.
class OpenListView : public ListView {
public:
    static OpenListView* create()
    {
        auto* view = new OpenListView;
        view->init();
        // The new list goes to the autorelease pool, so callers have no reference of their own to
        // release; listOnStage adds it to the scene, which keeps it.
        view->autorelease();
        return view;
    }
    using ListView::processAutoScrolling;
    using ListView::startAttenuatingAutoScroll;
};

class ListViewTest : public UiStage {
protected:
    // A vertical list 300 high at (100, 100) on the scene, with items of
    // the given heights, 200 wide.
    OpenListView* listOnStage(std::initializer_list<float> heights, float itemsMargin = 0)
    {
        OpenListView* list = OpenListView::create();
        list->setContentSize(Size(200, 300));
        // The view covers x 100..300 and y 100..400 on the stage. The touch positions in the tests
        // are chosen to fall inside it.
        list->setPosition(Vec2(100, 100));
        list->setItemsMargin(itemsMargin);
        for (float height : heights) {
            list->pushBackCustomItem(sizedWidget(Size(200, height)));
        }
        stage.scene->addChild(list);
        return list;
    }

    static void settle(OpenListView* list)
    {
        // Advances in steps of 0.01 until the scrolling ends. The cap of 1000 steps keeps a scroll
        // that never ends from hanging the test; the expectations that follow would then fail
        // instead.
        for (int i = 0; i < 1000 && list->isAutoScrolling(); ++i) {
            list->processAutoScrolling(0.01f);
        }
    }

    // The item must already have a layout parameter, so call this after the list has been laid
    // out.
    static Margin marginOf(Widget* item) { return item->getLayoutParameter()->getMargin(); }
};

TEST_F(ListViewTest, VerticalListSizesItsContentAndGivesTheEndsTheInsets)
{
    OpenListView* list = listOnStage({100, 100, 100}, 10);
    list->setInsets(1, 2, 3, 4);
    list->doLayout();
    // Three items of 100, two gaps of 10 and the top and bottom insets 2 + 4 make 326. The gap is
    // carried as the top margin of every item but the first, and the bottom inset belongs to the
    // last item alone.
    EXPECT_EQ(list->getInnerContainerSize(), Size(200, 300 + 20 + 6));
    EXPECT_TRUE(marginOf(list->getItem(0)).equals(Margin(1, 2, 3, 0)));
    EXPECT_TRUE(marginOf(list->getItem(1)).equals(Margin(1, 10, 3, 0)));
    EXPECT_TRUE(marginOf(list->getItem(2)).equals(Margin(1, 10, 3, 4)));
    // The first item's top sits at the content's top, below the top inset.
    EXPECT_EQ(list->getItem(0)->getTopBoundary(), 326 - 2);
    EXPECT_EQ(list->getItem(2)->getBottomBoundary(), 4);

    ListView* empty = ListView::create();
    empty->setContentSize(Size(200, 300));
    empty->setInsets(5, 5, 5, 5);
    empty->doLayout();
    // Without items there is nothing to carry the insets, so the content stays as large as the
    // view.
    EXPECT_EQ(empty->getInnerContainerSize(), Size(200, 300));
}

TEST_F(ListViewTest, HorizontalListGivesItsFirstItemTheLeftInsetAndItsLastTheRight)
{
    ListView* list = ListView::create();
    list->setDirection(ui::ScrollView::Direction::HORIZONTAL);
    list->setContentSize(Size(100, 50));
    list->setInsets(7, 1, 9, 2);
    list->setItemsMargin(3);
    for (int i = 0; i < 3; ++i) {
        list->pushBackCustomItem(sizedWidget(Size(60, 20)));
    }
    list->doLayout();
    // Here the gap of 3 becomes the left margin of the later items. The top and bottom insets go
    // to all three, the left and right ones to the ends.
    EXPECT_TRUE(marginOf(list->getItem(0)).equals(Margin(7, 1, 0, 2)));
    EXPECT_TRUE(marginOf(list->getItem(1)).equals(Margin(3, 1, 0, 2)));
    EXPECT_TRUE(marginOf(list->getItem(2)).equals(Margin(3, 1, 9, 2)));
    // The width is 3 x 60, plus two gaps of 3, plus the insets 7 + 9, which makes 202. The height
    // stays that of the view.
    EXPECT_EQ(list->getInnerContainerSize(), Size(180 + 6 + 16, 50));
    // Centred vertically by the default gravity.
    EXPECT_EQ(list->getItem(1)->getPosition(), Vec2(7 + 60 + 3, 15 + 1 - 2 + 0));
}

TEST_F(ListViewTest, MagneticCenterSnapsTheNearestItemToTheMiddleAfterASlowDrag)
{
    OpenListView* list = listOnStage({100, 100, 100, 100, 100, 100});
    // With inertia off, the release has no fling of its own, so the scrolling that follows it is
    // the snap.
    list->setInertiaScrollEnabled(false);
    list->setBounceEnabled(true);
    list->doLayout();
    list->setMagneticType(ListView::MagneticType::CENTER);
    settle(list);
    // The content's top at the view's top puts item 1 (content y 400..500)
    // on the view's centre already.
    EXPECT_EQ(list->getInnerContainerPosition(), Vec2(0, -300));
    EXPECT_EQ(list->getCenterItemInCurrentView(), list->getItem(1));

    // Drag up by 70: the view's centre lies 30 from item 2's centre and 70
    // from item 1's; the release snaps item 2 onto it.
    began(200, 200);
    moved(200, 230);
    moved(200, 270);
    ended(200, 270);
    EXPECT_TRUE(list->isAutoScrolling());
    settle(list);
    // Item 2 spans content y 300..400. Its centre at 350 meets the view's centre at 150 when the
    // content stands at 150 - 350 = -200.
    EXPECT_EQ(list->getInnerContainerPosition(), Vec2(0, -200));
    EXPECT_EQ(list->getCenterItemInCurrentView(), list->getItem(2));

    // With the first item centred the list counts as in bounds.
    list->jumpToItem(0, Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f));
    // Item 0's centre is at 550, so the content goes to 150 - 550 = -400. That is 100 past the
    // usual top limit of -300 and leaves a gap above the item, which a list that snaps to centres
    // has to allow.
    EXPECT_EQ(list->getInnerContainerPosition(), Vec2(0, -400));
    EXPECT_FALSE(list->isOutOfBoundary());
}

TEST_F(ListViewTest, AFlingEndsWithAnItemOnTheMagneticAnchor)
{
    OpenListView* list = listOnStage({100, 100, 100, 100, 100, 100, 100, 100});
    list->doLayout();
    list->setMagneticType(ListView::MagneticType::CENTER);
    settle(list);
    // The view's centre lies at content y 650 (item 1's centre); a fling
    // that would carry it to 520 ends with item 2's centre, 550, there.
    list->startAttenuatingAutoScroll(Vec2(0, 130), Vec2(0, 500));
    settle(list);
    // From 520, item 2's centre is 30 away and item 3's, at 450, is 70 away. The fling is
    // therefore shortened from 130 to 100 before it ends.
    EXPECT_EQ(list->getInnerContainerPosition(), Vec2(0, -500 + 100));
}

TEST_F(ListViewTest, FindsTheClosestItemByBisection)
{
    OpenListView* list = listOnStage({50, 50, 50, 50, 50, 50, 50});
    list->doLayout();
    // Items from the top: item i spans content y 300 - 50 (i + 1) .. 350 - 50 (i + 1) + 50.
    const float top = list->getInnerContainerSize().height;
    for (int i = 0; i < 7; ++i) {
        const float centre = top - 25 - 50 * i;
        // Each probe lies 10 above an item's centre, so it is off the exact match but far nearer
        // to that item than to the one above, 40 away. Going through all seven covers both ends of
        // the bisection.
        EXPECT_EQ(list->getClosestItemToPosition(Vec2(100, centre + 10), Vec2(0.5f, 0.5f)), list->getItem(i)) << i;
    }
    // A vertical list has no leftmost item, and a list without items has no centre item; both
    // answer null.
    EXPECT_EQ(list->getLeftmostItemInCurrentView(), nullptr);
    EXPECT_EQ(list->getTopmostItemInCurrentView(), list->getItem(0));
    EXPECT_EQ(ListView::create()->getCenterItemInCurrentView(), nullptr);
}

TEST_F(ListViewTest, SelectionFollowsInsertionsAndRemovals)
{
    OpenListView* list = listOnStage({10, 10, 10});
    std::vector<int> heard;
    list->addEventListener([&heard](Ref*, ListView::EventType type) { heard.push_back(static_cast<int>(type)); });
    list->setCurSelectedIndex(1);
    EXPECT_EQ(heard, (std::vector<int>{1}));
    // Index 7 is past the last of three items, so the selection stays where it was.
    list->setCurSelectedIndex(7);
    EXPECT_EQ(list->getCurSelectedIndex(), 1);

    Widget* selected = list->getItem(1);
    list->insertCustomItem(sizedWidget(Size(200, 10)), 0);
    // The index moves so that it keeps naming the same widget: up by one for an insertion before
    // it, down by one for a removal before it. Removing the selected item itself gives -1.
    EXPECT_EQ(list->getCurSelectedIndex(), 2);
    EXPECT_EQ(list->getItem(2), selected);
    list->removeItem(0);
    EXPECT_EQ(list->getCurSelectedIndex(), 1);
    list->removeItem(1);
    EXPECT_EQ(list->getCurSelectedIndex(), -1);
    list->setCurSelectedIndex(0);
    list->clearItems();
    EXPECT_EQ(list->getCurSelectedIndex(), -1);
    EXPECT_TRUE(list->getItems().empty());
    // Both removals run on a list that is already empty and have to return without doing anything.
    list->removeItem(0);
    list->removeLastItem();
}

TEST_F(ListViewTest, ATapOnAButtonInAnItemSelectsItAndADragRaisesOnlyTheStart)
{
    OpenListView* list = listOnStage({100, 100, 100, 100, 100});
    list->setInertiaScrollEnabled(false);
    list->doLayout();
    Widget* button = sizedWidget(Size(50, 50));
    button->setTouchEnabled(true);
    button->setPosition(Vec2(10, 10));
    list->getItem(1)->addChild(button);
    std::vector<int> heard;
    list->addEventListener([&heard](Ref*, ListView::EventType type) { heard.push_back(static_cast<int>(type)); });
    // Item 1 spans content 300..400, shown at GL 200..300; the button at
    // GL x 110..160, y 210..260.
    began(130, 230);
    ended(130, 230);
    // The tap lands on the button, not on the item, yet the list hears of it: 0 when the touch
    // starts and 1 when it ends with the selection made.
    EXPECT_EQ(heard, (std::vector<int>{0, 1}));
    EXPECT_EQ(list->getCurSelectedIndex(), 1);

    heard.clear();
    began(130, 230);
    moved(130, 240);
    moved(130, 250);
    // The drag ends at y 250, within the 210..260 the button covered at the press. It is the
    // movement, not leaving the button, that withholds the second event.
    ended(130, 250);
    EXPECT_EQ(heard, (std::vector<int>{0}));
}

TEST_F(ListViewTest, SettersIgnoreWhatTheyCannotUse)
{
    ListView* list = ListView::create();
    list->setScrollDuration(-1);
    EXPECT_EQ(list->getScrollDuration(), 1.0f);
    // The value 7 is no direction, so both the direction and the layout type tied to it stay
    // vertical.
    list->setDirection(static_cast<ui::ScrollView::Direction>(7));
    EXPECT_EQ(list->getDirection(), ui::ScrollView::Direction::VERTICAL);
    EXPECT_EQ(list->getLayoutType(), ui::Layout::Type::VERTICAL);
    list->setItemModel(nullptr);
    // With no model there is nothing to make an item from, so the list stays empty. Once a model
    // is set, one model serves for any number of items, here two.
    list->pushBackDefaultItem();
    EXPECT_TRUE(list->getItems().empty());

    list->setItemModel(sizedWidget(Size(30, 40)));
    list->pushBackDefaultItem();
    list->insertDefaultItem(0);
    ASSERT_EQ(list->getItems().size(), 2);
    EXPECT_EQ(list->getItem(0)->getContentSize(), Size(30, 40));
}

TEST_F(ListViewTest, AScriptedDragScrollsTheListInARunningFrame)
{
    OpenListView* list = listOnStage({100, 100, 100, 100, 100});
    // The background gives the list something to draw, which the check on the last command buffer
    // needs.
    list->setBackgroundColorType(ui::Layout::BackgroundColorType::SOLID);
    stage.director->mainLoop();
    const Vec2 start = list->getInnerContainerPosition();
    EXPECT_EQ(start, Vec2(0, -200));
    began(200, 150);
    moved(200, 180);
    moved(200, 220);
    ended(200, 220);
    for (int i = 0; i < 10; ++i) {
        stage.director->mainLoop();
    }
    // The finger travels 70. Inertia is on and may carry the content farther, so the check is a
    // lower bound, with one point of slack.
    EXPECT_GT(list->getInnerContainerPosition().y, start.y + 69.0f);
    EXPECT_FALSE(gpu.device->lastCommandBuffer->draws.empty());
}

// A list that snaps to its items steps one item a notch, to either end and
// no farther; a touchpad's half notches add up to one.
TEST_F(ListViewTest, AWheelNotchStepsASnappingListOneItem)
{
    OpenListView* list = listOnStage({100, 100, 100, 100, 100, 100});
    list->doLayout();
    list->setMagneticType(ListView::MagneticType::CENTER);
    list->jumpToItem(1, Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f));
    const struct {
        float notches;
        ssize_t centred;
    } turns[] = {{1, 2}, {1, 3}, {-1, 2}, {-5, 0}, {0.5f, 0}, {0.5f, 1}, {9, 5}, {1, 5}};
    // The list starts with item 1 centred, and each row gives the notches and the item expected
    // after them. Five notches back from item 2 stop at 0, and the three left over are dropped,
    // since the two halves that follow already reach item 1. Nine forward stop at item 5, the last
    // of six, and one more changes nothing.
    for (const auto& turn : turns) {
        stage.wheel(200, 250, turn.notches);
        EXPECT_EQ(list->getCenterItemInCurrentView(), list->getItem(turn.centred)) << turn.notches;
    }
    EXPECT_FALSE(list->isAutoScrolling());
}

} // namespace

} // namespace kite::test
