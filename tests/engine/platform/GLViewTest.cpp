/*
 * Checks the part of the view that needs no window: fitting a design resolution to a frame,
 * turning design points into pixels, and turning touch ids into Touch objects held in a limited
 * number of slots. A new frame size resets the design size, and setting the design resolution then
 * derives the scales and the viewport that the conversions and touch positions use, so the calls
 * are made in that order. Touches go through the view's handleTouches calls to the Director's
 * shared dispatcher, where a listener records what it hears. The touch fixture cancels its ids and
 * removes its listener on the way out.
 */
#include "platform/GLView.h"
#include "2d/Camera.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerTouch.h"
#include "base/EventTouch.h"
#include "base/Touch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kite;

namespace {

// The smallest concrete view: no window behind it.
class BareView : public GLView {
public:
    BareView() = default;
    void end() override {}
    bool isReady() override { return true; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}
    void* getCocoaWindow() override { return nullptr; }
    void* getNSGLContext() override { return nullptr; }
};

// What one policy must give for a 960 by 640 design in a 1920 by 1080 frame. The viewport is in
// frame units; the design size and the visible area are in design points.
struct PolicyCase {
    ResolutionPolicy policy;
    float scaleX, scaleY;
    Rect viewport;
    Size design;
    Size visibleSize;
    Vec2 visibleOrigin;
};

TEST(GLViewTest, DesignResolutionFitsTheFrameByPolicy)
{
    // The two ratios are 1920/960 = 2 and 1080/640 = 1.6875. EXACT_FIT uses both, NO_BORDER the
    // larger and SHOW_ALL the smaller. FIXED_HEIGHT scales by 1.6875 and changes the design width
    // to 1920/1.6875 = 1137.8, rounded up to 1138; FIXED_WIDTH scales by 2 and changes the height
    // to 1080/2 = 540.
    const PolicyCase cases[] = {
        {ResolutionPolicy::EXACT_FIT, 2.0f, 1.6875f, {0, 0, 1920, 1080}, {960, 640}, {960, 640}, {0, 0}},
        {ResolutionPolicy::NO_BORDER, 2.0f, 2.0f, {0, -100, 1920, 1280}, {960, 640}, {960, 540}, {0, 50}},
        {ResolutionPolicy::SHOW_ALL, 1.6875f, 1.6875f, {150, 0, 1620, 1080}, {960, 640}, {960, 640}, {0, 0}},
        {ResolutionPolicy::FIXED_HEIGHT,
         1.6875f,
         1.6875f,
         {-0.1875f, 0, 1920.375f, 1080},
         {1138, 640},
         {1138, 640},
         {0, 0}},
        {ResolutionPolicy::FIXED_WIDTH, 2.0f, 2.0f, {0, 0, 1920, 1080}, {960, 540}, {960, 540}, {0, 0}},
    };
    for (const PolicyCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.policy));
        BareView view;
        view.setFrameSize(1920, 1080);
        view.setDesignResolutionSize(960, 640, c.policy);
        EXPECT_FLOAT_EQ(view.getScaleX(), c.scaleX);
        EXPECT_FLOAT_EQ(view.getScaleY(), c.scaleY);
        // The viewport is centred and may stick out of the frame. NO_BORDER is 640 * 2 = 1280
        // high, 200 too much, so it starts at -100 and the visible part starts 100/2 = 50 points
        // up. FIXED_HEIGHT is 1138 * 1.6875 = 1920.375 wide, so the rounding shows as -0.1875.
        EXPECT_EQ(view.getViewPortRect(), c.viewport);
        EXPECT_EQ(view.getDesignResolutionSize(), c.design);
        EXPECT_EQ(view.getVisibleSize(), c.visibleSize);
        EXPECT_EQ(view.getVisibleOrigin(), c.visibleOrigin);
        EXPECT_EQ(view.getVisibleRect(), Rect(c.visibleOrigin, c.visibleSize));
    }
}

TEST(GLViewTest, InvalidSizesLeaveTheFitAlone)
{
    BareView view;
    view.setFrameSize(1920, 1080);
    view.setDesignResolutionSize(960, 640, ResolutionPolicy::NO_BORDER);

    // A zero width rejects the call as a whole: the policy passed with it is not taken over
    // either.
    view.setDesignResolutionSize(0, 480, ResolutionPolicy::SHOW_ALL);
    EXPECT_EQ(view.getResolutionPolicy(), ResolutionPolicy::NO_BORDER);
    EXPECT_EQ(view.getDesignResolutionSize(), Size(960, 640));
    EXPECT_EQ(view.getViewPortRect(), Rect(0, -100, 1920, 1280));

    // A zero-width frame keeps the previous scales and viewport; the frame
    // size itself resets the design size.
    view.setFrameSize(0, 1080);
    // Fitting to this frame would give a scale of 0/960 = 0, and turning window positions into
    // design points divides by the scale.
    view.setDesignResolutionSize(960, 640, ResolutionPolicy::SHOW_ALL);
    EXPECT_FLOAT_EQ(view.getScaleX(), 2.0f);
    EXPECT_EQ(view.getViewPortRect(), Rect(0, -100, 1920, 1280));

    view.setFrameSize(800, 600);
    EXPECT_EQ(view.getDesignResolutionSize(), Size(800, 600));
}

TEST(GLViewTest, ViewportAndScissorConvertDesignPointsToPixels)
{
    BareView view;
    view.setFrameSize(1920, 1080);
    view.setDesignResolutionSize(960, 640, ResolutionPolicy::NO_BORDER);

    view.setViewPortInPoints(0, 0, 960, 640);
    const Camera::Viewport& vp = Camera::getDefaultViewport();
    EXPECT_EQ(vp.x, 0);
    // Pixels are points times the scale plus the viewport's origin: 0 * 2 - 100 = -100.
    EXPECT_EQ(vp.y, -100);
    EXPECT_EQ(vp.width, 1920);
    EXPECT_EQ(vp.height, 1280);

    // Pixels are whole numbers and fractions are cut: 10.3 * 2 = 20.6 becomes 20 and 100.4 * 2 =
    // 200.8 becomes 200. Converted back they read 10 and 100, so the getter need not return what
    // was set.
    view.setScissorInPoints(10.3f, 20.0f, 100.4f, 50.0f);
    const Rect points = view.getScissorRect();
    EXPECT_FLOAT_EQ(points.origin.x, 10.0f);
    EXPECT_FLOAT_EQ(points.origin.y, 20.0f);
    EXPECT_FLOAT_EQ(points.size.width, 100.0f);
    EXPECT_FLOAT_EQ(points.size.height, 50.0f);
}

// Records every touch event the view dispatches: code and the touches' ids
// and slots as seen during the dispatch.
class TouchRoutingTest : public ::testing::Test {
protected:
    TouchRoutingTest()
    {
        dispatcher = Director::getInstance()->getEventDispatcher();
        dispatcher->setEnabled(true);
        auto* listener = EventListenerTouchAllAtOnce::create();
        // Makes one handler for each phase; they share the same lists and differ in the word that
        // starts the line.
        auto record = [this](const char* phase) {
            return [this, phase](const std::vector<Touch*>& touches, Event*) {
                std::string line = phase;
                for (Touch* touch : touches) {
                    // This is the slot number the view assigned, not the id passed to begin().
                    line += " " + std::to_string(touch->getID());
                    refsDuringDispatch.push_back(touch->getReferenceCount());
                }
                heard.push_back(line);
                // Read while the dispatch is still running, to show whether the view has already
                // given up the slots.
                activeDuringDispatch = view.getAllTouches().size();
            };
        };
        listener->onTouchesBegan = record("began");
        listener->onTouchesMoved = record("moved");
        listener->onTouchesEnded = record("ended");
        listener->onTouchesCancelled = record("cancelled");
        dispatcher->addEventListenerWithPriority(listener, 1);
        view.setFrameSize(960, 640);
        view.setDesignResolutionSize(960, 640, ResolutionPolicy::NO_BORDER);
    }
    ~TouchRoutingTest() override
    {
        // Comes first, while the dispatcher is still enabled and the listener is in place; the
        // listener captures this fixture and must be gone before the members are destroyed.
        endAll();
        dispatcher->removeAllEventListeners();
        dispatcher->setEnabled(false);
        pool.clear();
    }

    void begin(intptr_t id, float x = 1, float y = 2)
    {
        // Ids are noted even if the view ignores the touch or it ends later, so endAll() may
        // cancel ids that are unknown by then, or the same id twice.
        begun.push_back(id);
        view.handleTouchesBegin(1, &id, &x, &y);
    }
    void move(intptr_t id, float x, float y) { view.handleTouchesMove(1, &id, &x, &y); }
    void endTouch(intptr_t id, float x = 0, float y = 0) { view.handleTouchesEnd(1, &id, &x, &y); }
    void endAll()
    {
        std::vector<float> zeros(begun.size(), 0.0f);
        view.handleTouchesCancel(static_cast<int>(begun.size()), begun.data(), zeros.data(), zeros.data());
    }

    AutoreleasePool pool;
    EventDispatcher* dispatcher = nullptr;
    BareView view;
    std::vector<intptr_t> begun;
    std::vector<std::string> heard;
    std::vector<uint32_t> refsDuringDispatch;
    size_t activeDuringDispatch = 0;
};

TEST_F(TouchRoutingTest, SixteenthTouchIsIgnoredAndFreedSlotIsReusedFirst)
{
    for (intptr_t id = 0; id < 15; ++id) {
        // Ids 100 to 114 fill the slots 0 to 14, so id 103 sits in slot 3.
        begin(100 + id);
    }
    ASSERT_EQ(view.getAllTouches().size(), 15u);
    heard.clear();

    begin(200);
    EXPECT_TRUE(heard.empty()) << "a touch with no free slot dispatches nothing";

    endTouch(103);
    EXPECT_EQ(heard, (std::vector<std::string>{"ended 3"}));
    // 201 takes the slot that 103 has just freed. After that all fifteen are in use again and 202
    // is dropped without an event.
    begin(201);
    begin(202);
    EXPECT_EQ(heard, (std::vector<std::string>{"ended 3", "began 3"}));
    EXPECT_EQ(view.getAllTouches()[3]->getID(), 3);
}

TEST_F(TouchRoutingTest, RepeatedBeganKeepsTheStartAndMovesFollowTheViewport)
{
    // 480 by 320 in a 960 by 640 frame gives scale 2 and no bars, so positions are halved: 100,200
    // becomes 50,100 and 400,500 becomes 200,250.
    view.setDesignResolutionSize(480, 320, ResolutionPolicy::SHOW_ALL);
    begin(7, 100, 200);
    // The id is already down, so this neither sends an event nor moves the start to 150,150.
    begin(7, 300, 300);
    EXPECT_EQ(heard, (std::vector<std::string>{"began 0"}));

    move(7, 400, 500);
    // Id 8 was not begun, so its move is dropped and no "moved" line follows.
    move(8, 1, 1);
    Touch* touch = view.getAllTouches().at(0);
    EXPECT_EQ(touch->getStartLocationInView(), Vec2(50, 100));
    EXPECT_EQ(touch->getPreviousLocationInView(), Vec2(50, 100));
    EXPECT_EQ(touch->getLocationInView(), Vec2(200, 250));
    EXPECT_EQ(heard, (std::vector<std::string>{"began 0", "moved 0"}));
}

TEST_F(TouchRoutingTest, EndedTouchesAreFreedBeforeDispatchAndReleasedAfter)
{
    begin(1);
    begin(2);
    // The unknown 99 in the middle must be skipped without stopping the loop. The others keep the
    // order given here: id 2 has slot 1 and id 1 has slot 0, hence "ended 1 0".
    intptr_t ids[] = {2, 99, 1};
    float xs[] = {5, 5, 5};
    float ys[] = {6, 6, 6};
    view.handleTouchesEnd(3, ids, xs, ys);
    // Two begins and a single end event that carries both touches.
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard.back(), "ended 1 0");
    EXPECT_EQ(activeDuringDispatch, 0u);
    // Two counts come from the begins and two from the end. The ended touches have left their
    // slots but still have one reference during the dispatch, so listeners can use them; one that
    // needs a touch for longer must retain it.
    EXPECT_EQ(refsDuringDispatch, (std::vector<uint32_t>{1, 1, 1, 1}));
    EXPECT_TRUE(view.getAllTouches().empty());

    heard.clear();
    endTouch(1);
    EXPECT_TRUE(heard.empty()) << "an ended id is no longer known";
}

} // namespace
