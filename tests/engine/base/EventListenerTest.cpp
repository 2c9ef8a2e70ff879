/*
 * Checks the listener classes by themselves, mostly by calling a listener's event function
 * directly with a hand-made event, without a dispatcher. The tests cover the ID and type of each
 * kind, which callbacks make it available, how an event is routed to a callback, and what a clone
 * takes over. Key code numbers and the mouse event's coordinates are checked as well; the latter
 * need a full stage, because converting to GL points goes through the director's view.
 */
#include "EventStage.h"

#include "base/EventFocus.h"
#include "base/EventKeyboard.h"
#include "base/EventListenerAcceleration.h"
#include "base/EventListenerController.h"
#include "base/EventListenerCustom.h"
#include "base/EventListenerFocus.h"
#include "base/EventListenerKeyboard.h"
#include "base/EventListenerMouse.h"
#include "base/EventListenerTouch.h"
#include "base/EventMouse.h"
#include "base/Touch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kite;

namespace {

// Supplies the pool that the listeners made by create() go to; no stage or director is set up.
class EventListenerTest : public ::testing::Test {
protected:
    AutoreleasePool pool;
};

TEST_F(EventListenerTest, ListenerIDsAndAvailability)
{
    auto* touch = EventListenerTouchOneByOne::create();
    auto* touches = EventListenerTouchAllAtOnce::create();
    auto* keyboard = EventListenerKeyboard::create();
    auto* focus = EventListenerFocus::create();
    auto* custom = EventListenerCustom::create("net", nullptr);
    // The last field is what checkAvailable() gives while no callback is set. Mouse, acceleration
    // and controller listeners are available even then; the others are not.
    struct Case {
        EventListener* listener;
        const char* id;
        EventListener::Type type;
        bool availableEmpty;
    } cases[] = {
        {touch, "__kite_touch_one_by_one", EventListener::Type::TOUCH_ONE_BY_ONE, false},
        {touches, "__kite_touch_all_at_once", EventListener::Type::TOUCH_ALL_AT_ONCE, false},
        {keyboard, "__kite_keyboard", EventListener::Type::KEYBOARD, false},
        {EventListenerMouse::create(), "__kite_mouse", EventListener::Type::MOUSE, true},
        {EventListenerAcceleration::create(nullptr), "__kite_acceleration", EventListener::Type::ACCELERATION, true},
        {focus, "__kite_focus_event", EventListener::Type::FOCUS, false},
        {EventListenerController::create(), "__kite_controller", EventListener::Type::GAME_CONTROLLER, true},
        {custom, "net", EventListener::Type::CUSTOM, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_NE(c.listener, nullptr);
        EXPECT_EQ(c.listener->getListenerID(), c.id);
        EXPECT_EQ(c.listener->getType(), c.type);
        EXPECT_EQ(c.listener->checkAvailable(), c.availableEmpty);
        EXPECT_TRUE(c.listener->isEnabled());
        EXPECT_FALSE(c.listener->isRegistered());
        EXPECT_FALSE(c.listener->isPaused());
    }
    // One callback is enough for each of these kinds. For touches it is the cancelled callback and
    // for keys the released one, so availability must not hang on the began or pressed callback
    // alone.
    touch->onTouchBegan = [](Touch*, Event*) { return true; };
    touches->onTouchesCancelled = [](const std::vector<Touch*>&, Event*) {};
    keyboard->onKeyReleased = [](EventKeyboard::KeyCode, Event*) {};
    focus->onFocusChanged = [](ui::Widget*, ui::Widget*) {};
    for (EventListener* l : {static_cast<EventListener*>(touch), static_cast<EventListener*>(touches),
                             static_cast<EventListener*>(keyboard), static_cast<EventListener*>(focus)}) {
        EXPECT_TRUE(l->checkAvailable());
    }
    EXPECT_TRUE(EventListenerCustom::create("net", [](EventCustom*) {})->checkAvailable());
}

// A press with no callback for it must do nothing, not call an empty function. The two events
// carry different keys, so the list shows that just the release, KEY_DOWN, got through.
TEST_F(EventListenerTest, KeyboardListenerWithOnlyReleaseIgnoresPresses)
{
    auto* listener = EventListenerKeyboard::create();
    std::vector<EventKeyboard::KeyCode> released;
    listener->onKeyReleased = [&](EventKeyboard::KeyCode code, Event*) { released.push_back(code); };
    EventKeyboard press(EventKeyboard::KeyCode::KEY_UP, true);
    EventKeyboard release(EventKeyboard::KeyCode::KEY_DOWN, false);
    listener->getOnEvent()(&press);
    listener->getOnEvent()(&release);
    EXPECT_EQ(released, std::vector<EventKeyboard::KeyCode>{EventKeyboard::KeyCode::KEY_DOWN});
}

// Five events are sent with all four callbacks set, yet four letters come out: MOUSE_NONE reaches
// no callback.
TEST_F(EventListenerTest, MouseListenerRoutesByKindAndIgnoresKindZero)
{
    auto* listener = EventListenerMouse::create();
    std::string heard;
    listener->onMouseDown = [&](EventMouse*) { heard += "d"; };
    listener->onMouseUp = [&](EventMouse*) { heard += "u"; };
    listener->onMouseMove = [&](EventMouse*) { heard += "m"; };
    listener->onMouseScroll = [&](EventMouse*) { heard += "s"; };
    for (auto kind : {EventMouse::MouseEventType::MOUSE_NONE, EventMouse::MouseEventType::MOUSE_DOWN,
                      EventMouse::MouseEventType::MOUSE_UP, EventMouse::MouseEventType::MOUSE_MOVE,
                      EventMouse::MouseEventType::MOUSE_SCROLL}) {
        EventMouse event(kind);
        listener->getOnEvent()(&event);
    }
    EXPECT_EQ(heard, "dums");
}

// A clone takes over the callbacks, the swallow flag and the claimed touches, but not its place in
// a dispatcher: paused, registered and fixed priority start afresh, so the copy can be registered
// by itself.
TEST_F(EventListenerTest, ClonesAreFreshCopies)
{
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [](Touch*, Event*) { return true; };
    listener->setSwallowTouches(true);
    Touch touch;
    listener->claimedTouches.push_back(&touch);
    // State that a dispatcher would normally set is set by hand, to differ from a new listener's
    // in each value checked below.
    listener->setPaused(true);
    listener->setRegistered(true);
    listener->setFixedPriority(4);

    auto* copy = listener->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isSwallowTouches());
    EXPECT_EQ(copy->claimedTouches, listener->claimedTouches);
    EXPECT_TRUE(copy->checkAvailable());
    EXPECT_FALSE(copy->isPaused());
    EXPECT_FALSE(copy->isRegistered());
    EXPECT_EQ(copy->getFixedPriority(), 0);

    // A controller listener cannot be cloned; callers must expect null.
    EXPECT_EQ(EventListenerController::create()->clone(), nullptr);

    int calls = 0;
    auto* custom = EventListenerCustom::create("net", [&](EventCustom*) { ++calls; });
    auto* customCopy = custom->clone();
    EventCustom event("net");
    // The copy runs the same callback as the original, so the call shows in the counter that the
    // original captured.
    customCopy->getOnEvent()(&event);
    EXPECT_EQ(customCopy->getListenerID(), "net");
    EXPECT_EQ(calls, 1);
}

TEST_F(EventListenerTest, FocusEventReportsLosingThenGaining)
{
    // Made-up addresses stand for two widgets. They are only carried and compared, so they must
    // not be dereferenced on the way.
    auto* a = reinterpret_cast<ui::Widget*>(0x10);
    auto* b = reinterpret_cast<ui::Widget*>(0x20);
    auto* listener = EventListenerFocus::create();
    ui::Widget* losing = nullptr;
    ui::Widget* gaining = nullptr;
    listener->onFocusChanged = [&](ui::Widget* l, ui::Widget* g) {
        losing = l;
        gaining = g;
    };
    EventFocus event(a, b);
    listener->getOnEvent()(&event);
    EXPECT_EQ(losing, a);
    EXPECT_EQ(gaining, b);
}

// What a button event means depends on the status before it as well as the new one. The statuses
// true, true, false, false give down, repeat, up and then nothing, as the button was already up.
// With the connection first, the log is "cdru".
TEST_F(EventListenerTest, ControllerButtonsGiveDownRepeatUp)
{
    auto* listener = EventListenerController::create();
    std::string heard;
    listener->onKeyDown = [&](Controller*, int, Event*) { heard += "d"; };
    listener->onKeyRepeat = [&](Controller*, int, Event*) { heard += "r"; };
    listener->onKeyUp = [&](Controller*, int, Event*) { heard += "u"; };
    listener->onConnected = [&](Controller*, Event*) { heard += "c"; };
    Controller controller;
    EventController connect(EventController::ControllerEventType::CONNECTION, &controller, 0, true);
    listener->getOnEvent()(&connect);
    for (bool pressed : {true, true, false, false}) {
        // The status must be set before the event is sent, since the event names just the key and
        // the listener reads the state from the controller.
        controller.setKeyStatus(7, pressed);
        EventController button(EventController::ControllerEventType::BUTTON_STATUS_CHANGED, &controller, 7);
        listener->getOnEvent()(&button);
    }
    EXPECT_EQ(heard, "cdru");
}

// Pins the numeric values of selected codes. An enumerator inserted in the middle shifts the ones
// after it, and the samples spread over the range would show that.
TEST_F(EventListenerTest, KeyCodesTheSystemRelies)
{
    using K = EventKeyboard::KeyCode;
    const std::pair<K, int> codes[] = {
        {K::KEY_ESCAPE, 6},
        {K::KEY_BACKSPACE, 7},
        {K::KEY_SUPER, 19},
        {K::KEY_HOME, 21},
        {K::KEY_DELETE, 23},
        {K::KEY_END, 24},
        {K::KEY_LEFT, 26},
        {K::KEY_RIGHT, 27},
        {K::KEY_UP, 28},
        {K::KEY_DOWN, 29},
        {K::KEY_KP_ENTER, 35},
        {K::KEY_F12, 58},
        {K::KEY_SPACE, 59},
        {K::KEY_9, 85},
        {K::KEY_EQUAL, 89},
        {K::KEY_CAPITAL_Z, 118},
        {K::KEY_GRAVE_ACCENT, 123},
        {K::KEY_Z, 149},
        {K::KEY_DPAD_LEFT, 159},
        {K::KEY_DPAD_DOWN, 162},
        {K::KEY_ENTER, 164},
    };
    for (auto [code, value] : codes) {
        EXPECT_EQ(static_cast<int>(code), value);
    }
}

// The first position also becomes the start and the previous one, so a new event has no jump from
// the origin. The second call moves just the current position on and leaves the start at (10, 20).
TEST(EventMouseTest, FirstCursorPositionFixesTheStart)
{
    EventStage stage;
    EventMouse event(EventMouse::MouseEventType::MOUSE_MOVE);
    // Until a button is set, the event reports -1.
    EXPECT_EQ(event.getMouseButton(), -1);
    event.setCursorPosition(10, 20);
    event.setCursorPosition(15, 50);
    EXPECT_EQ(event.getStartLocationInView(), Vec2(10, 20));
    EXPECT_EQ(event.getPreviousLocationInView(), Vec2(10, 20));
    EXPECT_EQ(event.getLocationInView(), Vec2(15, 50));
    // View y runs down and GL y runs up, so 50 becomes 600 - 50 = 550. The conversion goes through
    // the projection, hence the tolerance.
    EXPECT_TRUE(nearPoint(event.getLocation(), Vec2(15, EventStage::kViewHeight - 50)));
    // The delta is in GL direction: 15 - 10 = 5 across, and 20 - 50 = -30 for a move down the
    // view.
    EXPECT_EQ(event.getDelta(), Vec2(5, -30));
}

} // namespace
