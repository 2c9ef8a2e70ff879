/*
 * Feeds GLFW callbacks by hand into a GLViewImpl that has no window and checks the engine events
 * that come out. Input runs from an onGLFW call through the view to the Director's shared event
 * dispatcher, where the fixture's listeners write events as text lines into one list, so tests can
 * compare kind, order and count at once. Editing keys and characters also go a second way, to the
 * attached IME delegate. Frame size, zoom and design resolution must be set before pointer
 * positions are fed, because they define the conversion to design points. The key code table is
 * checked separately, without a view.
 */
#include "2d/Camera.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventKeyboard.h"
#include "base/EventListenerCustom.h"
#include "base/EventListenerKeyboard.h"
#include "base/EventListenerMouse.h"
#include "base/EventListenerTouch.h"
#include "base/EventMouse.h"
#include "base/IMEDelegate.h"
#include "base/IMEDispatcher.h"
#include "base/Scheduler.h"
#include "base/Touch.h"
#include "platform/GLViewImpl.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace kite;
using KeyCode = EventKeyboard::KeyCode;

namespace {

TEST(GLViewImplKeyCodesTest, TableMatchesTheWindowLibrarysKeys)
{
    GLFWKeyCodeTable table;
    table.rebuild();
    // One expected mapping: the header's constant, the same constant written out as a number, and
    // the engine code it must give.
    struct Row {
        int glfw;
        int glfwNumber;
        KeyCode code;
    };
    // The mapping loses detail and cannot be reversed: keypad digits and the keypad decimal share
    // codes with the main keys, both super keys give KEY_SUPER, and WORLD_1 gives the grave
    // accent. Keys without a counterpart, such as F13 or the menu key, give KEY_NONE.
    const Row rows[] = {
        {GLFW_KEY_UNKNOWN, -1, KeyCode::KEY_NONE},
        {GLFW_KEY_SPACE, 32, KeyCode::KEY_SPACE},
        {GLFW_KEY_APOSTROPHE, 39, KeyCode::KEY_APOSTROPHE},
        {GLFW_KEY_COMMA, 44, KeyCode::KEY_COMMA},
        {GLFW_KEY_SLASH, 47, KeyCode::KEY_SLASH},
        {GLFW_KEY_0, 48, KeyCode::KEY_0},
        {GLFW_KEY_9, 57, KeyCode::KEY_9},
        {GLFW_KEY_SEMICOLON, 59, KeyCode::KEY_SEMICOLON},
        {GLFW_KEY_EQUAL, 61, KeyCode::KEY_EQUAL},
        {GLFW_KEY_A, 65, KeyCode::KEY_A},
        {GLFW_KEY_Z, 90, KeyCode::KEY_Z},
        {GLFW_KEY_LEFT_BRACKET, 91, KeyCode::KEY_LEFT_BRACKET},
        {GLFW_KEY_BACKSLASH, 92, KeyCode::KEY_BACKSLASH},
        {GLFW_KEY_RIGHT_BRACKET, 93, KeyCode::KEY_RIGHT_BRACKET},
        {GLFW_KEY_GRAVE_ACCENT, 96, KeyCode::KEY_GRAVE_ACCENT},
        {GLFW_KEY_WORLD_1, 161, KeyCode::KEY_GRAVE_ACCENT},
        {GLFW_KEY_WORLD_2, 162, KeyCode::KEY_NONE},
        {GLFW_KEY_ESCAPE, 256, KeyCode::KEY_ESCAPE},
        {GLFW_KEY_ENTER, 257, KeyCode::KEY_ENTER},
        {GLFW_KEY_TAB, 258, KeyCode::KEY_TAB},
        {GLFW_KEY_BACKSPACE, 259, KeyCode::KEY_BACKSPACE},
        {GLFW_KEY_INSERT, 260, KeyCode::KEY_INSERT},
        {GLFW_KEY_DELETE, 261, KeyCode::KEY_DELETE},
        {GLFW_KEY_RIGHT, 262, KeyCode::KEY_RIGHT},
        {GLFW_KEY_LEFT, 263, KeyCode::KEY_LEFT},
        {GLFW_KEY_DOWN, 264, KeyCode::KEY_DOWN},
        {GLFW_KEY_UP, 265, KeyCode::KEY_UP},
        {GLFW_KEY_PAGE_UP, 266, KeyCode::KEY_PAGE_UP},
        {GLFW_KEY_PAGE_DOWN, 267, KeyCode::KEY_PAGE_DOWN},
        {GLFW_KEY_HOME, 268, KeyCode::KEY_HOME},
        {GLFW_KEY_END, 269, KeyCode::KEY_END},
        {GLFW_KEY_CAPS_LOCK, 280, KeyCode::KEY_CAPS_LOCK},
        {GLFW_KEY_SCROLL_LOCK, 281, KeyCode::KEY_SCROLL_LOCK},
        {GLFW_KEY_NUM_LOCK, 282, KeyCode::KEY_NUM_LOCK},
        {GLFW_KEY_PRINT_SCREEN, 283, KeyCode::KEY_PRINT_SCREEN},
        {GLFW_KEY_PAUSE, 284, KeyCode::KEY_PAUSE},
        {GLFW_KEY_F1, 290, KeyCode::KEY_F1},
        {GLFW_KEY_F12, 301, KeyCode::KEY_F12},
        {GLFW_KEY_F13, 302, KeyCode::KEY_NONE},
        {GLFW_KEY_F25, 314, KeyCode::KEY_NONE},
        {GLFW_KEY_KP_0, 320, KeyCode::KEY_0},
        {GLFW_KEY_KP_9, 329, KeyCode::KEY_9},
        {GLFW_KEY_KP_DECIMAL, 330, KeyCode::KEY_PERIOD},
        {GLFW_KEY_KP_DIVIDE, 331, KeyCode::KEY_KP_DIVIDE},
        {GLFW_KEY_KP_MULTIPLY, 332, KeyCode::KEY_KP_MULTIPLY},
        {GLFW_KEY_KP_SUBTRACT, 333, KeyCode::KEY_KP_SUBTRACT},
        {GLFW_KEY_KP_ADD, 334, KeyCode::KEY_KP_ADD},
        {GLFW_KEY_KP_ENTER, 335, KeyCode::KEY_KP_ENTER},
        {GLFW_KEY_KP_EQUAL, 336, KeyCode::KEY_EQUAL},
        {GLFW_KEY_LEFT_SHIFT, 340, KeyCode::KEY_LEFT_SHIFT},
        {GLFW_KEY_LEFT_CONTROL, 341, KeyCode::KEY_LEFT_CONTROL},
        {GLFW_KEY_LEFT_ALT, 342, KeyCode::KEY_LEFT_ALT},
        {GLFW_KEY_LEFT_SUPER, 343, KeyCode::KEY_SUPER},
        {GLFW_KEY_RIGHT_SHIFT, 344, KeyCode::KEY_RIGHT_SHIFT},
        {GLFW_KEY_RIGHT_CONTROL, 345, KeyCode::KEY_RIGHT_CONTROL},
        {GLFW_KEY_RIGHT_ALT, 346, KeyCode::KEY_RIGHT_ALT},
        {GLFW_KEY_RIGHT_SUPER, 347, KeyCode::KEY_SUPER},
        {GLFW_KEY_MENU, 348, KeyCode::KEY_NONE},
    };
    for (const Row& row : rows) {
        // Tests the header and not the table: a GLFW release that renumbered a key would show up
        // here.
        EXPECT_EQ(row.glfw, row.glfwNumber);
        EXPECT_EQ(table.lookup(row.glfw), row.code) << row.glfwNumber;
    }
    EXPECT_EQ(table.lookup(GLFW_KEY_M), KeyCode::KEY_M);
    EXPECT_EQ(table.lookup(GLFW_KEY_KP_5), KeyCode::KEY_5);
    // 999 lies beyond GLFW's last key, 348, and 40 falls in the gap between the apostrophe, 39,
    // and the comma, 44. Both must give KEY_NONE, so callers can pass any number they are handed.
    EXPECT_EQ(table.lookup(999), KeyCode::KEY_NONE);
    EXPECT_EQ(table.lookup(40), KeyCode::KEY_NONE);
}

// An IME delegate that writes down the edits it is asked to make. It attaches itself when built
// and detaches when destroyed, so a test has only to keep a local one alive while it feeds keys.
class Typist : public IMEDelegate {
public:
    Typist() { attachWithIME(); }
    ~Typist() override { detachWithIME(); }
    std::vector<std::string> log;

protected:
    bool canAttachWithIME() override { return true; }
    bool canDetachWithIME() override { return true; }
    // Built from pointer and length, so the log holds exactly the bytes passed and does not depend
    // on a terminator.
    void insertText(const char* text, size_t length) override { log.push_back("text " + std::string(text, length)); }
    void deleteBackward() override { log.push_back("back"); }
    // Logged as the enum's number, the same form the fixture uses for key events, so "key 26" and
    // "down 26" name the same key.
    void controlKey(KeyCode code) override { log.push_back("key " + std::to_string(static_cast<int>(code))); }
};

// A view without a window, fed with the window library's callbacks; the
// events it dispatches are logged.
class WindowInputTest : public ::testing::Test {
protected:
    WindowInputTest()
    {
        view = new GLViewImpl(false);
        // The frame comes before the design resolution, as a new frame size resets the design
        // size. With both at 960 by 640 and no zoom, window points and design points are the same
        // until a test changes them.
        view->setFrameSize(960, 640);
        view->setDesignResolutionSize(960, 640, ResolutionPolicy::NO_BORDER);
        dispatcher = Director::getInstance()->getEventDispatcher();
        // This is the Director's dispatcher, shared by the tests in this process, so whatever is
        // switched on or added here has to be undone in the destructor.
        dispatcher->setEnabled(true);
        auto* keys = EventListenerKeyboard::create();
        keys->onKeyPressed = [this](KeyCode code, Event*) { heard.push_back("down " + std::to_string(int(code))); };
        keys->onKeyReleased = [this](KeyCode code, Event*) { heard.push_back("up " + std::to_string(int(code))); };
        // Lower priority values are called first. The 1 leaves room for a test to put a listener
        // in front, as the wheel test does with -1.
        dispatcher->addEventListenerWithPriority(keys, 1);
        auto* mouse = EventListenerMouse::create();
        mouse->onMouseScroll = [this](EventMouse* e) {
            // Values are cut to whole numbers to keep the lines short, so a scroll of half a notch
            // is logged as 0.
            heard.push_back("scroll " + std::to_string(int(e->getScrollX())) + "," +
                            std::to_string(int(e->getScrollY())));
        };
        mouse->onMouseDown = [this](EventMouse* e) {
            heard.push_back("mouse down " + std::to_string(e->getMouseButton()) + " at " +
                            std::to_string(int(e->getCursorX())) + "," + std::to_string(int(e->getCursorY())));
        };
        dispatcher->addEventListenerWithPriority(mouse, 1);
    }
    ~WindowInputTest() override
    {
        // The listeners capture this fixture; left in the shared dispatcher, they would be called
        // after it is gone.
        dispatcher->removeAllEventListeners();
        dispatcher->setEnabled(false);
        // The view was made with new, so the fixture owns one reference and gives it back here
        // instead of deleting the object.
        view->release();
        pool.clear();
    }

    // Members are built before the constructor's body runs, so the pool is already there when the
    // create() calls make their autoreleased listeners.
    AutoreleasePool pool;
    GLViewImpl* view = nullptr;
    EventDispatcher* dispatcher = nullptr;
    // One line for each logged event, in the order of dispatch. Tests clear it between steps to
    // look at one step alone.
    std::vector<std::string> heard;
};

TEST_F(WindowInputTest, ScrollUpIsNegativeScrollData)
{
    // GLFW reports a turn away from the user as positive y, and the engine's scroll data has the
    // opposite sign, so 1.0 arrives as -1.
    view->onGLFWMouseScrollCallback(nullptr, 0.0, 1.0);
    EXPECT_EQ(heard, (std::vector<std::string>{"scroll 0,-1"}));
}

// With Control held the wheel pinches around the pointer as two fingers
// do, along the wheel's axis (Shift turns a mouse's one wheel sideways):
// apart for a turn away, together for one towards, each notch the same
// travel either way in design points. The fingers stay down while the wheel
// turns and lift once it rests or Control is let go; a pinch that would
// close past its smallest gap begins again. The wheel's scroll goes out
// first, and one that something takes (an open menu) makes no pinch.
class WheelPinchTest : public WindowInputTest {
protected:
    WheelPinchTest()
    {
        auto* fingers = EventListenerTouchAllAtOnce::create();
        // Gives the gap between the two fingers as "horizontal,vertical" in whole points, before
        // or after the move. The absolute value makes the order of the fingers irrelevant. It
        // reads touches 0 and 1 unchecked, so both fingers must come in the same event.
        const auto span = [](const std::vector<Touch*>& touches, bool previous) {
            const Vec2 a = previous ? touches[0]->getPreviousLocationInView() : touches[0]->getLocationInView();
            const Vec2 b = previous ? touches[1]->getPreviousLocationInView() : touches[1]->getLocationInView();
            return std::to_string(std::lround(std::fabs(b.x - a.x))) + "," +
                   std::to_string(std::lround(std::fabs(b.y - a.y)));
        };
        fingers->onTouchesBegan = [this, span](const std::vector<Touch*>& touches, Event*) {
            // The midpoint shows what the pinch is centred on, which should be the pointer.
            const Vec2 middle = (touches[0]->getLocationInView() + touches[1]->getLocationInView()) * 0.5f;
            heard.push_back("began " + span(touches, false) + " around " + std::to_string(std::lround(middle.x)) + "," +
                            std::to_string(std::lround(middle.y)));
        };
        fingers->onTouchesMoved = [this, span](const std::vector<Touch*>& touches, Event*) {
            heard.push_back("moved " + span(touches, true) + " to " + span(touches, false));
        };
        fingers->onTouchesEnded = [this](const std::vector<Touch*>& touches, Event*) {
            heard.push_back("ended " + std::to_string(touches.size()));
        };
        dispatcher->addEventListenerWithPriority(fingers, 1);
    }
    // What the wheel made, key and button events left out.
    std::vector<std::string> wheel(bool control, bool shift, double x, double y)
    {
        // Both modifiers are sent on every call, so a call does not depend on what the one before
        // left held. It also means that Control is pressed again during a running pinch, which
        // must not restart it.
        view->onGLFWKeyCallback(nullptr, GLFW_KEY_LEFT_CONTROL, 0, control ? GLFW_PRESS : GLFW_RELEASE, 0);
        view->onGLFWKeyCallback(nullptr, GLFW_KEY_LEFT_SHIFT, 0, shift ? GLFW_PRESS : GLFW_RELEASE, 0);
        // Cleared after the keys and before the wheel: letting go of Control can lift the fingers,
        // and that "ended" line does not belong to this turn.
        heard.clear();
        view->onGLFWMouseScrollCallback(nullptr, x, y);
        std::vector<std::string> lines = touchLines();
        // Every turn scrolls first; with Control it then pinches.
        if (control && !lines.empty() && lines.front().rfind("scroll", 0) == 0) {
            // Takes away a scroll line at the front and no other, so a scroll sent after the pinch
            // would stay in the list and fail the comparison.
            lines.erase(lines.begin());
        }
        return lines;
    }
    std::vector<std::string> touchLines() const
    {
        std::vector<std::string> lines;
        for (const std::string& line : heard) {
            // rfind with position 0 can match only at the start of the line, so these are prefix
            // tests. Scroll, began, moved and ended lines pass.
            if (line.rfind("down", 0) != 0 && line.rfind("up", 0) != 0 && line.rfind("mouse", 0) != 0) {
                lines.push_back(line);
            }
        }
        return lines;
    }
    // The scheduler's time passing, as frames do.
    void rest(float seconds)
    {
        heard.clear();
        // Time is handed over in steps of 0.05 s, so rest(0.2f) makes about four updates and a
        // timer sees it pass as it would over several frames.
        for (float t = 0.0f; t < seconds; t += 0.05f) {
            Director::getInstance()->getScheduler()->update(0.05f);
        }
    }
};

TEST_F(WheelPinchTest, EachNotchMovesTheFingersTheSameTravelEitherWay)
{
    using Lines = std::vector<std::string>;
    // Window points per design point, and window points per frame point:
    // the fingers' travel is the same in design points.
    const struct {
        const char* name;
        float zoom;
        Size frame;
    } densities[] = {
        {"one to one", 1.0f, Size(960, 640)},
        {"frame zoomed twice", 2.0f, Size(960, 640)},
        {"design half the frame", 1.0f, Size(1920, 1280)},
    };
    // Each round ends with no finger down, so the next can expect a fresh "began" under its own
    // density.
    for (const auto& d : densities) {
        SCOPED_TRACE(d.name);
        view->setFrameZoomFactor(d.zoom);
        // Has to come before the design resolution, which it would otherwise reset to the frame's
        // own size.
        view->setFrameSize(d.frame.width, d.frame.height);
        view->setDesignResolutionSize(960, 640, ResolutionPolicy::NO_BORDER);
        // Gives 1, 2 and 2 for the three rows. With 2 the pointer is sent to 960,480 in window
        // points, which is 480,240 in design points again, so the same expected lines hold for all
        // rows.
        const float window = d.frame.width / 960.0f * d.zoom;
        view->onGLFWMouseMoveCallBack(nullptr, 480 * window, 240 * window);

        EXPECT_EQ(wheel(false, false, 0.0, 1.0), Lines{"scroll 0,-1"});
        // The fingers go down 20 apart and one notch adds 75: 20, 95, 170. The first notch both
        // puts them down and moves them.
        EXPECT_EQ(wheel(true, false, 0.0, 1.0), (Lines{"began 0,20 around 480,240", "moved 0,20 to 0,95"}));
        EXPECT_EQ(wheel(true, false, 0.0, 1.0), Lines{"moved 0,95 to 0,170"});
        EXPECT_EQ(wheel(true, false, 0.0, -1.0), Lines{"moved 0,170 to 0,95"});
        EXPECT_EQ(wheel(true, false, 0.0, -1.0), Lines{"moved 0,95 to 0,20"});
        // Closer than the smallest gap, the fingers are lifted and put
        // down again.
        EXPECT_EQ(wheel(true, false, 0.0, -1.0), (Lines{"ended 2", "began 0,95 around 480,240", "moved 0,95 to 0,20"}));
        EXPECT_EQ(view->getAllTouches().size(), 2u) << "down while the wheel turns";
        // Brackets the waiting time: 0.2 s is too short for the fingers to lift, while about 0.7 s
        // in all is enough.
        rest(0.2f);
        EXPECT_TRUE(heard.empty());
        rest(0.5f);
        EXPECT_EQ(touchLines(), Lines{"ended 2"}) << "lifted once the wheel rests";
        EXPECT_TRUE(view->getAllTouches().empty());

        // Shift turns the vertical wheel sideways, so the fingers now lie side by side and the gap
        // grows in x.
        EXPECT_EQ(wheel(true, true, 0.0, 1.0), (Lines{"began 20,0 around 480,240", "moved 20,0 to 95,0"}));
        // Shift is let go here but the turn itself is horizontal, so the same pinch goes on from
        // 95. Two notches give two moves of 75 and not one of 150.
        EXPECT_EQ(wheel(true, false, 2.0, 0.0), (Lines{"moved 95,0 to 170,0", "moved 170,0 to 245,0"}))
            << "each notch of a turn its own step";
        heard.clear();
        // Sent directly and not through wheel(), which would clear the "ended" line before it
        // could be checked.
        view->onGLFWKeyCallback(nullptr, GLFW_KEY_LEFT_CONTROL, 0, GLFW_RELEASE, 0);
        EXPECT_EQ(touchLines(), Lines{"ended 2"}) << "lifted with Control";
        EXPECT_EQ(wheel(false, false, 0.0, 1.0), Lines{"scroll 0,-1"});

        // A touchpad's small turns add up to notches.
        EXPECT_TRUE(wheel(true, false, 0.0, 0.5).empty());
        // Half a notch puts no finger down. The second half completes 0.5 + 0.5 = 1, and the
        // remainder survives the Control and Shift events that wheel() sends in between.
        EXPECT_EQ(wheel(true, false, 0.0, 0.5), (Lines{"began 0,20 around 480,240", "moved 0,20 to 0,95"}));
        heard.clear();
        view->onGLFWMouseCallBack(nullptr, GLFW_MOUSE_BUTTON_RIGHT, GLFW_PRESS, 0);
        EXPECT_EQ(touchLines(), Lines{"ended 2"}) << "lifted by a button";
        view->onGLFWMouseCallBack(nullptr, GLFW_MOUSE_BUTTON_RIGHT, GLFW_RELEASE, 0);
        EXPECT_TRUE(view->getAllTouches().empty());
    }
    // A wheel something takes pinches nothing.
    auto* taker = EventListenerMouse::create();
    // Called before the fixture's own mouse listener, which therefore hears no scroll either. That
    // is why the list is completely empty below and not just free of touch lines.
    taker->onMouseScroll = [](EventMouse* event) { event->stopPropagation(); };
    dispatcher->addEventListenerWithPriority(taker, -1);
    EXPECT_TRUE(wheel(true, false, 0.0, 1.0).empty());
    EXPECT_TRUE(view->getAllTouches().empty());
    // Removed again, as it would otherwise swallow the plain scroll expected at the end.
    dispatcher->removeEventListener(taker);

    // Focus lost with Control down: no release comes, the wheel scrolls.
    view->onGLFWKeyCallback(nullptr, GLFW_KEY_LEFT_CONTROL, 0, GLFW_PRESS, 0);
    // The view has to forget the held Control by itself at this point, or the next scroll would
    // still pinch.
    view->onGLFWWindowFocusCallback(nullptr, GLFW_FALSE);
    heard.clear();
    view->onGLFWMouseScrollCallback(nullptr, 0.0, 1.0);
    EXPECT_EQ(touchLines(), Lines{"scroll 0,-1"});
}

// A free-spinning wheel or a flung touchpad sends many notches in one turn:
// the pinch takes at most four steps of it, so one flick cannot zoom the
// view from one end of its range to the other.
TEST_F(WheelPinchTest, OneTurnStepsAtMostFourNotches)
{
    view->setFrameSize(960, 640);
    view->setDesignResolutionSize(960, 640, ResolutionPolicy::NO_BORDER);
    view->onGLFWMouseMoveCallBack(nullptr, 480, 240);
    // Both directions are tried because closing behaves differently: the gap soon reaches its
    // minimum and the pinch begins again within the same turn.
    for (const double notches : {40.0, -40.0}) {
        SCOPED_TRACE(notches);
        const std::vector<std::string> lines = wheel(true, false, 0.0, notches);
        // Counts the moves alone, since "ended" and "began" lines may stand between them when the
        // pinch starts over.
        const auto moves = std::count_if(lines.begin(), lines.end(),
                                         [](const std::string& line) { return line.rfind("moved", 0) == 0; });
        EXPECT_EQ(moves, 4) << ::testing::PrintToString(lines);
        // Lifts the fingers, so the second direction does not continue from the gap the first one
        // reached.
        view->onGLFWKeyCallback(nullptr, GLFW_KEY_LEFT_CONTROL, 0, GLFW_RELEASE, 0);
    }
}

TEST_F(WindowInputTest, HeldKeySendsOnePressRepeatedEditsAndOneRelease)
{
    Typist typist;
    view->onGLFWKeyCallback(nullptr, GLFW_KEY_BACKSPACE, 0, GLFW_PRESS, 0);
    view->onGLFWKeyCallback(nullptr, GLFW_KEY_BACKSPACE, 0, GLFW_REPEAT, 0);
    view->onGLFWKeyCallback(nullptr, GLFW_KEY_BACKSPACE, 0, GLFW_RELEASE, 0);
    view->onGLFWKeyCallback(nullptr, GLFW_KEY_LEFT, 0, GLFW_PRESS, 0);
    view->onGLFWKeyCallback(nullptr, GLFW_KEY_A, 0, GLFW_PRESS, 0);
    // The repeat adds no key event: backspace shows one "down 7" and one "up 7". The other two
    // keys are not released here, so they show a press alone.
    EXPECT_EQ(heard, (std::vector<std::string>{"down 7", "up 7", "down 26", "down 124"}));
    // The press and the repeat each delete once. The A key leaves nothing here, because letters
    // reach the delegate through the character callback and not through the key callback.
    EXPECT_EQ(typist.log, (std::vector<std::string>{"back", "back", "key 26"}));
}

TEST_F(WindowInputTest, CharactersArriveWholeAndFunctionKeysAreNotText)
{
    Typist typist;
    // Seven code points go in and four texts come out. The zero and the two private-use codes for
    // function keys, 0xF702 and 0xF739, are dropped. The others become one UTF-8 string each: 0x61
    // takes one byte, 0x89E3 three, and 0x1F600 and 0x10437 four, each sent in a single call.
    for (unsigned int character : {0x61u, 0xF702u, 0x1F600u, 0x89E3u, 0xF739u, 0u, 0x10437u}) {
        view->onGLFWCharCallback(nullptr, character);
    }
    EXPECT_EQ(typist.log, (std::vector<std::string>{"text a", "text \xF0\x9F\x98\x80", "text \xE8\xA7\xA3",
                                                    "text \xF0\x90\x90\xB7"}));
}

TEST_F(WindowInputTest, PressOutsideTheViewportGivesMouseEventsOnly)
{
    view->setDesignResolutionSize(960, 640, ResolutionPolicy::SHOW_ALL);
    view->setFrameSize(1200, 640);
    // Set again because the new frame size has just replaced the design size with 1200 by 640.
    view->setDesignResolutionSize(960, 640, ResolutionPolicy::SHOW_ALL);
    // SHOW_ALL takes the smaller of 1200/960 = 1.25 and 640/640 = 1. At scale 1 the width leaves
    // 240 over, which makes a bar of 120 on either side.
    ASSERT_EQ(view->getViewPortRect(), Rect(120, 0, 960, 640));
    // 50 lies within the left bar. Less the bar's 120 it becomes -70, which the mouse event
    // reports while no touch is made.
    view->onGLFWMouseMoveCallBack(nullptr, 50, 100);
    view->onGLFWMouseCallBack(nullptr, GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
    EXPECT_TRUE(view->getAllTouches().empty());
    view->onGLFWMouseCallBack(nullptr, GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0);

    view->onGLFWMouseMoveCallBack(nullptr, 320, 100);
    view->onGLFWMouseCallBack(nullptr, GLFW_MOUSE_BUTTON_RIGHT, GLFW_PRESS, 0);
    // The right button is already down and has made no touch; the left one makes the single touch
    // counted next.
    view->onGLFWMouseCallBack(nullptr, GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
    ASSERT_EQ(view->getAllTouches().size(), 1u);
    // 320 - 120 = 200 across. The touch's y counts from the top, 100, while the mouse lines below
    // count from the bottom, 640 - 100 = 540.
    EXPECT_EQ(view->getAllTouches()[0]->getLocationInView(), Vec2(200, 100));
    view->onGLFWMouseCallBack(nullptr, GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0);
    EXPECT_TRUE(view->getAllTouches().empty());
    EXPECT_EQ(heard, (std::vector<std::string>{"mouse down 0 at -70,540", "mouse down 1 at 200,540",
                                               "mouse down 0 at 200,540"}));
}

TEST_F(WindowInputTest, ResizeMakesTheDesignFollowTheWindowWithItsPolicy)
{
    std::vector<std::string> custom;
    dispatcher->addCustomEventListener(GLViewImpl::EVENT_WINDOW_RESIZED,
                                       [&custom](EventCustom*) { custom.push_back("resized"); });
    view->setDesignResolutionSize(960, 640, ResolutionPolicy::SHOW_ALL);
    // The design size becomes the window's own 800 by 500, whatever it was before, while the
    // policy set above is kept.
    view->onGLFWWindowSizeFunCallback(nullptr, 800, 500);
    EXPECT_EQ(view->getFrameSize(), Size(800, 500));
    EXPECT_EQ(view->getDesignResolutionSize(), Size(800, 500));
    EXPECT_EQ(view->getResolutionPolicy(), ResolutionPolicy::SHOW_ALL);
    EXPECT_EQ(custom, (std::vector<std::string>{"resized"}));
}

TEST_F(WindowInputTest, ZoomScalesViewportAndCursor)
{
    view->setFrameZoomFactor(2.0f);
    // 1e-8 is far below the spacing of floats near 2, about 2.4e-7, so the sum is exactly 2.0f and
    // this call repeats the same factor.
    view->setFrameZoomFactor(2.0f + 1e-8f);
    EXPECT_FLOAT_EQ(view->getFrameZoomFactor(), 2.0f);
    view->setViewPortInPoints(0, 0, 960, 640);
    // 960 points at design scale 1 and zoom 2 make 1920 pixels; the height goes from 640 to 1280
    // in the same way.
    EXPECT_EQ(Camera::getDefaultViewport().width, 1920);
    EXPECT_EQ(Camera::getDefaultViewport().height, 1280);
    view->setScissorInPoints(10, 20, 30, 40);
    // The getter answers in design points, so it has to undo the setter's conversion, zoom
    // included.
    EXPECT_EQ(view->getScissorRect(), Rect(10, 20, 30, 40));

    // Window points are halved into frame points.
    view->onGLFWMouseMoveCallBack(nullptr, 200, 100);
    view->onGLFWMouseCallBack(nullptr, GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
    ASSERT_EQ(view->getAllTouches().size(), 1u);
    EXPECT_EQ(view->getAllTouches()[0]->getLocationInView(), Vec2(100, 50));
    view->onGLFWMouseCallBack(nullptr, GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0);
}

TEST_F(WindowInputTest, FocusAndErrorsBeforeTheWindow)
{
    std::vector<std::string> custom;
    for (const char* name : {GLViewImpl::EVENT_WINDOW_FOCUSED, GLViewImpl::EVENT_WINDOW_UNFOCUSED}) {
        // The name is captured by value because the loop variable is gone by the time the listener
        // runs.
        dispatcher->addCustomEventListener(name, [&custom, name](EventCustom*) { custom.push_back(name); });
    }
    view->onGLFWWindowFocusCallback(nullptr, 1);
    view->onGLFWWindowFocusCallback(nullptr, 0);
    EXPECT_EQ(custom, (std::vector<std::string>{"glview_window_focused", "glview_window_unfocused"}));

    view->onGLFWError(65544, "X11: no display");
    view->onGLFWError(65537, "not initialised");
    // Errors are appended, one line each, so a later message does not hide the earlier one that
    // may have caused it.
    EXPECT_EQ(view->getGLFWError(),
              "GLFWError #65544 Happen, X11: no display\nGLFWError #65537 Happen, not initialised\n");
}

} // namespace
