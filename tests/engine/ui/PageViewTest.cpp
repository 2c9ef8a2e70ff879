/*
 * Drives a page view by touches, by direct calls and by hand-fed time steps, and checks the
 * current page, the container's position and the number of turns. Pages are as wide as the 300
 * point view, so page n rests at a container x of -300 x n. A drag uses real pauses because its
 * speed decides between snapping back and turning; settle then plays the automatic scroll to its
 * end, and resting positions are read after that. The listener set by viewWithPages counts into
 * the fixture's turnings, also for a clone.
 */
#include "UiStage.h"

#include "2d/Sprite.h"
#include "ui/PageView.h"
#include "ui/PageViewIndicator.h"

#include <chrono>
#include <thread>

namespace kite::test {

namespace {

using ui::PageView;
using ui::PageViewIndicator;

// Makes the protected processAutoScrolling callable, so that settle can advance a scroll by chosen
// time steps without running the scene.
class OpenPageView : public PageView {
public:
    static OpenPageView* create()
    {
        auto* view = new OpenPageView;
        view->init();
        // The reference from new goes to the autorelease pool. Whoever needs the view beyond that
        // must hold it, as the scene does in viewWithPages.
        view->autorelease();
        return view;
    }
    using PageView::processAutoScrolling;
};

class PageViewTest : public UiStage {
protected:
    // A view of 300 x 200 at (100, 100) with pages on the scene.
    OpenPageView* viewWithPages(int pages)
    {
        OpenPageView* view = OpenPageView::create();
        view->setContentSize(Size(300, 200));
        view->setPosition(Vec2(100, 100));
        for (int i = 0; i < pages; ++i) {
            // The pages come in at 10 x 10 on purpose: the layout has to stretch them to the
            // view's size.
            view->addPage(sizedWidget(Size(10, 10)));
        }
        // Counts every event whatever its type. The lambda captures the fixture, so a copy of the
        // listener still adds to the same counter.
        view->addEventListener([this](Ref*, PageView::EventType) { ++turnings; });
        stage.scene->addChild(view);
        // Laid out now, so that the pages have their sizes and places before the first touch or
        // scroll.
        view->forceDoLayout();
        return view;
    }

    static void settle(OpenPageView* view)
    {
        // At most 1000 steps of 0.01, ten seconds of scrolling, so a scroll that does not end
        // fails a check instead of hanging the test.
        for (int i = 0; i < 1000 && view->isAutoScrolling(); ++i) {
            view->processAutoScrolling(0.01f);
        }
    }

    // A horizontal drag from x at GL y 200 in steps of dx, step milliseconds
    // apart.
    void drag(float x, float dx, int steps, int stepMilliseconds)
    {
        began(x, 200);
        for (int i = 1; i <= steps; ++i) {
            // A sleep may last longer than asked, which makes the drag slower. The slow drag stays
            // slow then, and the fast one has room: 40 points in 5 ms stay above 500 per second
            // until a step takes 80 ms.
            std::this_thread::sleep_for(std::chrono::milliseconds(stepMilliseconds));
            moved(x + dx * static_cast<float>(i), 200);
        }
        // Ends at the last moved point, so the release itself adds no distance.
        ended(x + dx * static_cast<float>(steps), 200);
    }

    int turnings = 0;
};

TEST_F(PageViewTest, ANewPageViewIsHorizontalMagneticAndBarlessWithPagesTheViewsSize)
{
    OpenPageView* view = viewWithPages(2);
    EXPECT_EQ(view->getDirection(), ui::ScrollView::Direction::HORIZONTAL);
    EXPECT_EQ(view->getMagneticType(), ui::ListView::MagneticType::CENTER);
    EXPECT_FALSE(view->isScrollBarEnabled());
    EXPECT_EQ(view->getItem(1)->getContentSize(), Size(300, 200));
    EXPECT_EQ(view->getItem(1)->getPosition(), Vec2(300, 0));
    EXPECT_EQ(view->getDescription(), "PageView");
    // No page is current until a move, a press or an indicated layout
    // finds the centre page.
    EXPECT_EQ(view->getCurrentPageIndex(), -1);
    view->setCurrentPageIndex(1);
    EXPECT_EQ(view->getCurrentPageIndex(), 1);
}

TEST_F(PageViewTest, ASlowDragSnapsBackAndAFastSwipeTurnsWithTurningAtTheEnd)
{
    OpenPageView* view = viewWithPages(3);
    // 8 points every 20 ms: at most 400 points per second.
    drag(300, -8, 5, 20);
    // The 40 points dragged are too slow for a turn, so the release starts a scroll back to page
    // 0.
    EXPECT_TRUE(view->isAutoScrolling());
    settle(view);
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(0, 0));
    EXPECT_EQ(turnings, 0);

    // 40 points every 5 ms: far above 500 points per second, leftwards.
    drag(300, -40, 2, 5);
    // The index is already 1 at the release, while the container reaches -300 only once the scroll
    // has settled.
    EXPECT_EQ(view->getCurrentPageIndex(), 1);
    settle(view);
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(-300, 0));
    EXPECT_EQ(turnings, 1);

    // On the last page a further swipe to the left stays and raises nothing.
    view->scrollToPage(2);
    settle(view);
    // A turn made by scrollToPage counts like one made by a swipe.
    EXPECT_EQ(turnings, 2);
    drag(300, -40, 2, 5);
    settle(view);
    EXPECT_EQ(view->getCurrentPageIndex(), 2);
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(-600, 0));
    EXPECT_EQ(turnings, 2);
}

TEST_F(PageViewTest, TheIndicatorFollowsThePagesWithTheHighlightOverTheCurrentOne)
{
    OpenPageView* view = viewWithPages(3);
    view->setIndicatorEnabled(true);
    PageViewIndicator* indicator = view->getIndicator();
    ASSERT_NE(indicator, nullptr);
    // Half the width of 300 and a tenth of the height of 200.
    EXPECT_EQ(indicator->getPosition(), Vec2(150, 20));
    EXPECT_EQ(indicator->getIndexNodes().size(), 3) << "the pages there get their dots at once";
    EXPECT_EQ(indicator->getCurrentOverlappingIndexNode()->getPosition(),
              indicator->getIndexNodes().at(0)->getPosition());
    view->addPage(sizedWidget(Size(10, 10)));
    view->forceDoLayout();
    const Vector<Sprite*>& dots = indicator->getIndexNodes();
    ASSERT_EQ(dots.size(), 4);
    for (int i = 1; i < 4; ++i) {
        // 55 is a dot's width of 32 plus the default space of 23.
        EXPECT_FLOAT_EQ(dots.at(i)->getPositionX() - dots.at(i - 1)->getPositionX(), 55.0f);
    }
    // Four dots 55 apart lie at -82.5, -27.5, 27.5 and 82.5, so the first and last add up to 0.
    EXPECT_FLOAT_EQ(dots.at(0)->getPositionX() + dots.at(3)->getPositionX(), 0.0f) << "centred on the origin";
    Sprite* highlight = indicator->getCurrentOverlappingIndexNode();
    EXPECT_TRUE(highlight->isVisible());
    EXPECT_EQ(highlight->getColor(), Color3B(100, 100, 255));
    EXPECT_EQ(highlight->getPosition(), dots.at(0)->getPosition());
    // The dot under the highlight is hidden, and it shows again when the highlight moves on.
    EXPECT_FALSE(dots.at(0)->isVisible());

    view->setCurrentPageIndex(2);
    EXPECT_EQ(highlight->getPosition(), dots.at(2)->getPosition());
    EXPECT_TRUE(dots.at(0)->isVisible());
    EXPECT_FALSE(dots.at(2)->isVisible());

    // Doubling the dots keeps the spacing taken from their unscaled size.
    view->setIndicatorIndexNodesScale(2);
    EXPECT_FLOAT_EQ(dots.at(1)->getPositionX() - dots.at(0)->getPositionX(), 55.0f);
    // Twice 32 is 64, more than the spacing of 55, so neighbouring dots now overlap.
    EXPECT_FLOAT_EQ(dots.at(0)->getBoundingBox().size.width, 64.0f);

    // Fewer pages drop the first dot, not the last.
    Sprite* last = dots.at(3);
    // Keeps the dot alive through the reset, so the pointer compared below is valid even if that
    // dot were dropped.
    last->retain();
    indicator->reset(3);
    EXPECT_EQ(indicator->getIndexNodes().back(), last);
    last->release();
    indicator->clear();
    EXPECT_FALSE(highlight->isVisible());
}

TEST_F(PageViewTest, IndicatorGettersWithoutAnIndicatorAnswerANewOnesValues)
{
    PageView* view = PageView::create();
    view->setContentSize(Size(300, 200));
    EXPECT_EQ(view->getIndicatorSpaceBetweenIndexNodes(), 23.0f);
    EXPECT_EQ(view->getIndicatorSelectedIndexColor(), Color3B(100, 100, 255));
    EXPECT_EQ(view->getIndicatorIndexNodesColor(), Color3B::WHITE);
    EXPECT_EQ(view->getIndicatorIndexNodesOpacity(), 76);
    EXPECT_EQ(view->getIndicatorSelectedIndexOpacity(), 255);
    EXPECT_EQ(view->getIndicatorIndexNodesScale(), 1.0f);
    EXPECT_EQ(view->getIndicatorPosition(), Vec2(150, 20));
    view->setIndicatorSpaceBetweenIndexNodes(5);
    view->setIndicatorPosition(Vec2(1, 2));
    // Still (0.5, 0.1), the default place as a share of 300 x 200: without an indicator the
    // position (1, 2) set above is not kept.
    EXPECT_EQ(view->getIndicatorPositionAsAnchorPoint(), Vec2(0.5f, 0.1f));
    view->setDirection(ui::ScrollView::Direction::VERTICAL);
    // A vertical view swaps the two shares, which puts the default place near the left edge.
    EXPECT_EQ(view->getIndicatorPositionAsAnchorPoint(), Vec2(0.1f, 0.5f));
}

TEST_F(PageViewTest, ACloneReportsItsOwnTurns)
{
    OpenPageView* view = viewWithPages(2);
    auto* page = dynamic_cast<PageView*>(view->clone());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->getItems().size(), 2);
    // Holds the clone, which has no parent yet, until the matching release at the end.
    page->retain();
    page->setContentSize(Size(300, 200));
    page->forceDoLayout();
    page->scrollToPage(1, 0.5f);
    stage.scene->addChild(page);
    for (int i = 0; i < 10; ++i) {
        // Ten steps of 0.1 make one second, twice the 0.5 the scroll takes. The clone is held as a
        // plain PageView, so it is driven by update instead of settle.
        page->update(0.1f);
    }
    EXPECT_EQ(page->getCurrentPageIndex(), 1);
    // The clone carries the source's listener, so its turn lands in the same counter.
    EXPECT_EQ(turnings, 1);
    EXPECT_EQ(view->getCurrentPageIndex(), -1) << "the source did not move";
    page->release();
}

} // namespace

} // namespace kite::test
