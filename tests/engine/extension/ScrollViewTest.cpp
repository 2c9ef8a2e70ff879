/*
 * Drives a scroll view with touches, offsets and zoom calls, and checks where its content ends up
 * and how often its delegate hears of it. For a content taller than the view, the vertical offset
 * runs from view height minus content height, with the content's top showing, up to 0, with its
 * bottom showing. Glides and animated moves advance through frames stepped by hand, so their
 * progress can be checked frame by frame. The clipping test records the scissor state from
 * commands that the renderer runs among the view's own.
 */
#include "ScrollStage.h"

#include "platform/GLView.h"
#include "renderer/CallbackCommand.h"
#include "renderer/Renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

using namespace kite;
using namespace kite::test;
using extension::ScrollView;

namespace {

// A 200 x 120 vertical view at (100, 100) over a content of the given
// height, its top at the top of the view.
class ScrollViewTest : public ScrollStage {
protected:
    // Starts at the content's top: a 400 high content gets the offset 120 - 400 = -280. `view`
    // points at the latest view made.
    ScrollView* makeView(float contentHeight, bool bounceable = true)
    {
        view = ScrollView::create(Size(200, 120));
        view->setDirection(ScrollView::Direction::VERTICAL);
        view->setPosition(Vec2(100, 100));
        view->setContentSize(Size(200, contentHeight));
        view->setBounceable(bounceable);
        view->setContentOffset(Vec2(0, 120 - contentHeight));
        view->setDelegate(&reports);
        stage.scene->addChild(view);
        return view;
    }
    float offsetY() const { return view->getContentOffset().y; }

    // A drag from (150, 150) that passes the threshold (6 points) without
    // moving anything, then moves by `dy` more.
    void dragBy(float dy)
    {
        // The finger is left down at y = 156 + dy, so the caller has to end or cancel the touch
        // there.
        began(150, 150);
        moved(150, 156);
        moved(150, 156 + dy);
    }

    ScrollView* view = nullptr;
    ScrollReports reports;
};

// A 1000 high content may lie from 120 - 1000 = -880 to 0, so without bouncing -900 becomes -880
// and 50 becomes 0. Content and view are both 200 wide, which leaves the asked x of 30 no room
// either.
TEST_F(ScrollViewTest, OffsetsOutsideTheLimitsAreClampedOnlyWhenNotBounceable)
{
    struct Case {
        float contentHeight;
        bool bounceable;
        float asked;
        float placed;
    };
    const Case cases[] = {
        // A content shorter than the view sits at the top: 300 - 100 for
        // a 300 high view, here 120 - 100.
        {100, false, -50, 20},     {100, false, 500, 20}, {1000, false, 50, 0},
        {1000, false, -900, -880}, {1000, true, 50, 50},  {1000, true, -900, -900},
    };
    for (const Case& c : cases) {
        makeView(c.contentHeight, c.bounceable);
        reports.scrolls = 0;
        view->setContentOffset(Vec2(30, c.asked));
        EXPECT_EQ(offsetY(), c.placed) << c.contentHeight << " asked " << c.asked;
        EXPECT_EQ(view->getContentOffset().x, c.bounceable ? 30.0f : 0.0f);
        EXPECT_EQ(reports.scrolls, 1);
        view->removeFromParent();
    }
}

TEST_F(ScrollViewTest, TheContainerSpaceMatchesTheContentAndTheLimits)
{
    makeView(400);
    EXPECT_EQ(view->getContentSize(), Size(200, 400));
    EXPECT_EQ(view->getContainer()->getContentSize(), Size(200, 400));
    EXPECT_EQ(view->minContainerOffset(), Vec2(0, -280));
    EXPECT_EQ(view->maxContainerOffset(), Vec2(0, 0));
    EXPECT_EQ(view->getViewRect(), Rect(100, 100, 200, 120));
    EXPECT_EQ(view->getBoundingBox().size, Size(200, 120)) << "the layer itself keeps the view's size";
}

TEST_F(ScrollViewTest, ADragMovesNothingUntilItPassesTheThresholdThenFollowsTheFingerVertically)
{
    makeView(400);
    view->setContentOffset(Vec2(0, -200));
    began(150, 150);
    moved(150, 153);
    EXPECT_EQ(offsetY(), -200) << "3 points are under the 4.2-point threshold";
    EXPECT_FALSE(view->isTouchMoved());
    moved(152, 156);
    EXPECT_EQ(offsetY(), -200) << "the move that passes the threshold moves nothing";
    EXPECT_TRUE(view->isTouchMoved());
    // The 10 points since the last move count, from 156 to 166, so -200 becomes -190; the 18
    // points sideways are dropped.
    moved(170, 166);
    EXPECT_TRUE(nearPoint(view->getContentOffset(), Vec2(0, -190))) << "a vertical view never moves sideways";
    ended(170, 166);
}

TEST_F(ScrollViewTest, AShortTouchNeitherMovesNorGlides)
{
    makeView(400);
    view->setContentOffset(Vec2(0, -200));
    began(150, 150);
    moved(150, 152);
    ended(150, 152);
    frames(5);
    EXPECT_EQ(offsetY(), -200);
    EXPECT_FALSE(view->isDragging());
}

TEST_F(ScrollViewTest, DraggingBeyondALimitMovesAThirdOfTheFinger)
{
    makeView(400);
    view->setContentOffset(Vec2(0, 10));
    // The content starts 10 beyond its limit of 0, where 10 points of finger move it 3.5, to 13.5.
    dragBy(10);
    EXPECT_NEAR(offsetY(), 13.5f, 1e-3f);
    const float dragged = offsetY();
    cancelled(150, 166);
    frames(20);
    EXPECT_EQ(offsetY(), dragged) << "a cancelled touch starts no gliding";
}

TEST_F(ScrollViewTest, GlidingSlowsByFivePercentAFrameAndStopsAtOnePoint)
{
    makeView(5000);
    // Far from both limits, -4880 and 0: the drag and a glide of about 180 points end near -1810,
    // so no limit cuts the glide short.
    view->setContentOffset(Vec2(0, -2000));
    dragBy(10);
    ended(150, 166);
    // The glide starts with the first frame after the release.
    frames(1);
    std::vector<float> steps;
    for (int i = 0; i < 60; ++i) {
        const float before = offsetY();
        frames(1);
        steps.push_back(offsetY() - before);
    }
    for (size_t i = 0; i < steps.size(); ++i) {
        // The last drag step of 10 points is also the first glide step. Step 44 is 10 * 0.95^44,
        // about 1.05 points; the next would be 0.99, so 45 steps move and the rest are zero.
        const float want = i < 45 ? 10.0f * std::pow(0.95f, static_cast<float>(i)) : 0.0f;
        EXPECT_NEAR(steps[i], want, 1e-3f) << "frame " << i;
    }
}

TEST_F(ScrollViewTest, AViewReleasedBeyondItsLimitSpringsBackIn015Seconds)
{
    makeView(400);
    view->setContentOffset(Vec2(0, 20));
    // Beyond the limit the drag moves 3.5 points, to 23.5. After the release the first frame
    // starts the glide and the second moves it another 3.5, to 27.
    dragBy(10);
    ended(150, 166);
    EXPECT_NEAR(offsetY(), 23.5f, 1e-3f);
    frames(2);
    EXPECT_NEAR(offsetY(), 27.0f, 1e-3f) << "the glide passed the 24-point inset and stopped";
    reports.scrolls = 0;
    // The spring-back lasts 9 frames of 1/60 s: after 5 it is under way, after 10 it has arrived
    // within rounding, and one more frame leaves it at exactly 0.
    frames(5);
    EXPECT_GT(offsetY(), 0.0f);
    EXPECT_LT(offsetY(), 27.0f);
    frames(5);
    EXPECT_NEAR(offsetY(), 0.0f, 0.01f) << "back at the top 0.15 s after the spring-back began";
    frames(1);
    EXPECT_EQ(offsetY(), 0.0f);
    EXPECT_GE(reports.scrolls, 10) << "every frame of the move is reported";
    const int reported = reports.scrolls;
    frames(3);
    EXPECT_EQ(reports.scrolls, reported) << "a finished move reports nothing more";
}

TEST_F(ScrollViewTest, AnAnimatedOffsetCanBeStoppedHalfWay)
{
    makeView(400);
    view->setContentOffset(Vec2(0, -200), true);
    frames(4);
    const float halfway = offsetY();
    EXPECT_GT(halfway, -280.0f);
    EXPECT_LT(halfway, -200.0f);
    reports.scrolls = 0;
    // Stopping leaves the content where it is and reports that once; the frames after it must
    // neither move nor report.
    view->stopAnimatedContentOffset();
    EXPECT_EQ(reports.scrolls, 1);
    frames(10);
    EXPECT_EQ(offsetY(), halfway);
    EXPECT_EQ(reports.scrolls, 1);

    view->setContentOffset(Vec2(0, -100), true);
    // Asked for before a frame has run. If the first move were still alive, it could pull the
    // content towards -100.
    view->setContentOffset(Vec2(0, -50), true);
    frames(11);
    EXPECT_EQ(offsetY(), -50.0f) << "a new move replaces the running one";
}

TEST_F(ScrollViewTest, ZoomingReportsOnlyAChangeAgainstTheUnclampedScale)
{
    makeView(400);
    reports.scrolls = 0;
    // The clamped scale stays 1, but the asked 3 differs from the current scale, so one zoom and
    // one scroll are reported. Asking for 1 afterwards is no change, animated or not.
    view->setZoomScale(3.0f);
    EXPECT_EQ(view->getZoomScale(), 1.0f);
    EXPECT_EQ(reports.zooms, 1);
    EXPECT_EQ(reports.scrolls, 1);
    view->setZoomScale(1.0f);
    view->setZoomScale(1.0f, true);
    frames(12);
    EXPECT_EQ(reports.zooms, 1);
    EXPECT_EQ(reports.scrolls, 1);
}

TEST_F(ScrollViewTest, APinchOfTwoTouchesOnOnePointLeavesTheScaleAlone)
{
    makeView(400);
    began(150, 150, 0);
    began(150, 150, 1);
    EXPECT_FALSE(view->isDragging()) << "two touches pinch";
    // This move leaves both fingers on one point, a pinch length of 0; the next opens it to 30
    // points. Neither may disturb the scale or the offset.
    moved(150, 150, 1);
    moved(180, 150, 1);
    EXPECT_EQ(view->getZoomScale(), 1.0f) << "no pinch length to divide by, and the scale limits are 1";
    EXPECT_EQ(view->getContentOffset(), Vec2(0, -280));
    ended(180, 150, 1);
    ended(150, 150, 0);
}

TEST_F(ScrollViewTest, ChildrenGoIntoTheContainerAndAContainerMayComeFromInsideTheOldOne)
{
    makeView(400);
    Node* old = view->getContainer();
    Node* row = Node::create();
    view->addChild(row);
    EXPECT_EQ(row->getParent(), old);
    view->setContainer(old);
    EXPECT_EQ(view->getContainer(), old);
    EXPECT_EQ(row->getParent(), old) << "setting the same container again keeps its children";

    // The new container is a child of the old one, so it has to change parents as the old one
    // leaves. It ends up as the view's single child.
    view->setContainer(row);
    EXPECT_EQ(view->getContainer(), row);
    EXPECT_EQ(row->getParent(), view);
    EXPECT_EQ(view->getChildrenCount(), 1);
    EXPECT_EQ(row->getAnchorPoint(), Vec2::ZERO);
    view->removeChild(row);
    EXPECT_EQ(row->getParent(), nullptr);
}

// Records, when the renderer reaches it, whether the scissor test is on
// and the scissor rectangle.
struct Clip {
    bool on;
    Rect rect;
};

class ScissorProbe : public Node {
public:
    static ScissorProbe* create(std::vector<Clip>* log)
    {
        auto* probe = Node::createNode<ScissorProbe>();
        probe->_log = log;
        return probe;
    }
    void draw(Renderer* renderer, const Mat4&, uint32_t) override
    {
        _command.init(getGlobalZOrder());
        // The state is read when the command runs, in the renderer's order, and not while the
        // scene is being visited.
        _command.func = [this] {
            GLView* view = Director::getInstance()->getOpenGLView();
            _log->push_back({view->isScissorEnabled(), view->getScissorRect()});
        };
        renderer->addCommand(&_command);
    }

private:
    std::vector<Clip>* _log = nullptr;
    // A member because the renderer is given its address and runs it after draw() has returned.
    CallbackCommand _command;
};

// Clips its children to a rectangle of its own, as an outer clipping
// node would.
class OuterClip : public Node {
public:
    static OuterClip* create(const Rect& rect)
    {
        auto* clip = Node::createNode<OuterClip>();
        clip->_rect = rect;
        return clip;
    }
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override
    {
        // The begin and end commands are added around the children's, so that the scissor is on
        // while those run.
        _begin.init(0);
        _begin.func = [this, renderer] {
            renderer->setScissorTest(true);
            Director::getInstance()->getOpenGLView()->setScissorInPoints(_rect.origin.x, _rect.origin.y,
                                                                         _rect.size.width, _rect.size.height);
        };
        renderer->addCommand(&_begin);
        Node::visit(renderer, parentTransform, parentFlags);
        _end.init(0);
        _end.func = [renderer] { renderer->setScissorTest(false); };
        renderer->addCommand(&_end);
    }

private:
    Rect _rect;
    CallbackCommand _begin;
    CallbackCommand _end;
};

TEST_F(ScrollViewTest, ClippingIntersectsAnOuterScissorAndRestoresIt)
{
    struct Case {
        const char* name;
        bool outer;
        Rect outerRect;
        float parentScaleX;
        Rect inside;
    };
    const Rect viewRect(100, 100, 200, 150);
    // Overlapping: the outer clip spans x 150 to 450 and y 50 to 150, the view x 100 to 300 and y
    // 100 to 250, so they share Rect(150, 100, 150, 50). Where they share nothing, the outer
    // rectangle stays in force. Flipped, x becomes 400 - x, so the edges 100 and 300 swap places
    // and the rectangle must still come out with a positive width.
    const Case cases[] = {
        {"alone", false, Rect::ZERO, 1, viewRect},
        {"overlapping", true, Rect(150, 50, 300, 100), 1, Rect(150, 100, 150, 50)},
        {"disjoint", true, Rect(500, 400, 50, 50), 1, Rect(500, 400, 50, 50)},
        {"flipped", false, Rect::ZERO, -1, viewRect},
    };
    for (const Case& c : cases) {
        std::vector<Clip> log;
        Node* holder = c.outer ? OuterClip::create(c.outerRect) : Node::create();
        // A flip about x = 200 leaves the view over the same screen area.
        holder->setScaleX(c.parentScaleX);
        holder->setPosition(Vec2(c.parentScaleX < 0 ? 400.0f : 0.0f, 0));
        auto* clipped = ScrollView::create(Size(200, 150));
        clipped->setPosition(Vec2(100, 100));
        clipped->addChild(ScissorProbe::create(&log));
        holder->addChild(clipped);
        // The higher local order draws this probe after the view, so it logs second and sees the
        // state the view left behind.
        holder->addChild(ScissorProbe::create(&log), 1);
        stage.scene->addChild(holder);
        frames(1);
        ASSERT_EQ(log.size(), 2u) << c.name;
        EXPECT_TRUE(log[0].on) << c.name;
        EXPECT_EQ(log[0].rect, c.inside) << c.name;
        EXPECT_EQ(log[1].on, c.outer) << c.name << ": the outer state comes back after the view";
        if (c.outer) {
            EXPECT_EQ(log[1].rect, c.outerRect) << c.name;
        }
        // The probes point at this round's `log`, so they leave the scene before it is destroyed.
        holder->removeFromParent();
    }
}

TEST_F(ScrollViewTest, TouchesOutsideTheViewOrOnAHiddenViewAreRefused)
{
    makeView(400);
    began(50, 50);
    EXPECT_FALSE(view->isDragging());
    view->setVisible(false);
    began(150, 150);
    EXPECT_FALSE(view->isDragging());
    view->setVisible(true);
    // The view covers 100 to 300 by 100 to 220, so this is half a point inside its top right
    // corner.
    began(299.5f, 219.5f);
    EXPECT_TRUE(view->isDragging());
    ended(299.5f, 219.5f);
    EXPECT_FALSE(view->isDragging());
}

} // namespace
