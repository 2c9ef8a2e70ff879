// A user's session with an edit box in a real window under a virtual X
// server: a click opens its text control; typed characters, a backspace, a
// Control-V paste of the clipboard and Return arrive as the X server
// delivers them; the delegate hears each step; and the window's own pixels
// show the typed text over the scene, first drawn by the control and then,
// after Return, by the box's label. Without a display the test runs itself
// again inside xvfb-run.

#include "2d/LayerColor.h"
#include "2d/Scene.h"
#include "base/Director.h"
#include "base/Scheduler.h"
#include "platform/Application.h"
#include "platform/GLViewImpl.h"
#include "ui/EditBox.h"
#include "ui/EditBoxImpl.h"

#include "../../support/RunWindowSession.h"
#include "../../support/SavePNG.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Last: the X11 headers define macros that clash with other headers.
#include "../../support/VirtualDisplay.h"
#include <X11/keysym.h>

using namespace kite;

namespace {

constexpr const char* kSessionVariable = "KITE_EDIT_BOX_SESSION";
constexpr int kWidth = 960;
constexpr int kHeight = 640;
// The box: 400 x 50 points centred at (480, 320), so its frame spans
// x 280..680 and y 295..345 from the top.
constexpr int kBoxLeft = 280;
constexpr int kBoxTop = 295;
constexpr int kBoxWidth = 400;
constexpr int kBoxHeight = 50;
const Color4B kSceneColor(20, 40, 90, 255);
const Color4B kPanelColor(45, 75, 140, 255);
const Color4B kTextColor(255, 220, 0, 255);

// Pixels of the text colour (near enough) inside the box.
int textPixelsInBox(const std::vector<unsigned char>& rgba)
{
    int count = 0;
    for (int y = kBoxTop; y < kBoxTop + kBoxHeight; ++y) {
        for (int x = kBoxLeft; x < kBoxLeft + kBoxWidth; ++x) {
            const unsigned char* p = &rgba[(static_cast<size_t>(y) * kWidth + x) * 4];
            if (p[0] > 200 && p[1] > 170 && p[2] < 80) {
                ++count;
            }
        }
    }
    return count;
}

class Listener : public ui::EditBoxDelegate {
public:
    void editBoxEditingDidBegin(ui::EditBox*) override { heard.push_back("began"); }
    void editBoxTextChanged(ui::EditBox*, const std::string& text) override { heard.push_back("changed " + text); }
    void editBoxReturn(ui::EditBox*) override { heard.push_back("return"); }
    void editBoxEditingDidEndWithAction(ui::EditBox*, EditBoxEndAction action) override
    {
        heard.push_back("ended " + std::to_string(static_cast<int>(action)));
    }
    std::vector<std::string> heard;
};

class TypingApplication : public Application {
public:
    bool applicationDidFinishLaunching() override
    {
        _view = GLViewImpl::createWithRect("Morvane Scout", Rect(0, 0, kWidth, kHeight), 1.0f, false);
        if (!_view) {
            return false;
        }
        Director* director = Director::getInstance();
        director->setOpenGLView(_view);
        _view->setDesignResolutionSize(kWidth, kHeight, ResolutionPolicy::NO_BORDER);
        director->setAnimationInterval(1.0f / 60);

        Scene* scene = Scene::create();
        scene->addChild(LayerColor::create(kSceneColor));
        // A panel behind the box, which has no background image of its own.
        LayerColor* panel = LayerColor::create(kPanelColor, kBoxWidth + 20, kBoxHeight + 20);
        panel->setPosition(Vec2(kBoxLeft - 10, kHeight - kBoxTop - kBoxHeight - 10));
        scene->addChild(panel);
        _box = ui::EditBox::create(Size(kBoxWidth, kBoxHeight), "");
        _box->setPosition(Vec2(kWidth / 2.0f, kHeight / 2.0f));
        _box->setInputMode(ui::EditBox::InputMode::SINGLE_LINE);
        _box->setFontColor(kTextColor);
        _box->setFont("", 30);
        _box->setMaxLength(100);
        _box->setPlaceHolder("Network name");
        _box->setDelegate(&listener);
        scene->addChild(_box);
        director->runWithScene(scene);
        director->getScheduler()->schedule([this](float) { frame(); }, this, 0.0f, false, "typing");
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}

    Listener listener;
    std::vector<unsigned char> whileEditing;
    std::vector<unsigned char> afterReturn;
    std::vector<unsigned char> beforeClick;
    std::string finalText;
    bool editingAfterClick = false;

private:
    void frame()
    {
        ++_frames;
        GLFWwindow* window = _view->getWindow();
        const int x = kBoxLeft + kBoxWidth / 2;
        const int y = kBoxTop + kBoxHeight / 2;
        static const KeySym typed[] = {XK_S, XK_c, XK_o, XK_u, XK_t, XK_x, XK_BackSpace, XK_space, XK_5};
        constexpr int kTypingStart = 30;
        constexpr int kTyped = static_cast<int>(std::size(typed));
        if (_frames == 15) {
            beforeClick = test::windowPixels(window, kWidth, kHeight);
            test::clickAt(window, x, y);
        } else if (_frames == 25) {
            editingAfterClick = _box->getImpl()->isEditing();
        } else if (_frames >= kTypingStart && _frames < kTypingStart + 2 * kTyped &&
                   (_frames - kTypingStart) % 2 == 0) {
            const int index = (_frames - kTypingStart) / 2;
            if (typed[index] == XK_S) {
                // A capital: the letter's key with Shift held.
                test::sendKeyEvent(window, XK_s, ShiftMask);
            } else {
                test::sendKeyEvent(window, typed[index]);
            }
        } else if (_frames == 50) {
            glfwSetClipboardString(window, "-5G");
        } else if (_frames == 52) {
            test::sendKeyEvent(window, XK_v, ControlMask);
        } else if (_frames == 60) {
            whileEditing = test::windowPixels(window, kWidth, kHeight);
            test::sendKeyEvent(window, XK_Return);
        } else if (_frames == 75) {
            afterReturn = test::windowPixels(window, kWidth, kHeight);
            finalText = _box->getText();
            glfwSetWindowShouldClose(window, GLFW_TRUE);
        }
    }

    GLViewImpl* _view = nullptr;
    ui::EditBox* _box = nullptr;
    int _frames = 0;
};

TEST(EditBoxTypingSession, TypedTextShowsOverTheSceneAndReachesTheDelegate)
{
    if (!test::inWindowSession(kSessionVariable)) {
        EXPECT_EQ(test::runUnderVirtualDisplay(kSessionVariable, "EditBoxTypingSession.*"), 0)
            << "the typing session under xvfb-run failed";
        return;
    }
    TypingApplication application;
    ASSERT_EQ(test::runWindowSession(application), 0);
    EXPECT_TRUE(application.editingAfterClick);
    const std::vector<std::string> expected = {
        "began",          "changed S",     "changed Sc",     "changed Sco",     "changed Scou",       "changed Scout",
        "changed Scoutx", "changed Scout", "changed Scout ", "changed Scout 5", "changed Scout 5-5G", "ended 3",
        "return"};
    EXPECT_EQ(application.listener.heard, expected);
    EXPECT_EQ(application.finalText, "Scout 5-5G");

    ASSERT_EQ(application.whileEditing.size(), static_cast<size_t>(kWidth) * kHeight * 4);
    ASSERT_EQ(application.afterReturn.size(), application.whileEditing.size());
    test::savePNG("edit_box_session_before_click", application.beforeClick.data(), kWidth, kHeight);
    test::savePNG("edit_box_session_typing", application.whileEditing.data(), kWidth, kHeight);
    test::savePNG("edit_box_session_after_return", application.afterReturn.data(), kWidth, kHeight);
    EXPECT_EQ(textPixelsInBox(application.beforeClick), 0) << "nothing typed yet";
    EXPECT_GT(textPixelsInBox(application.whileEditing), 200) << "the control draws the typed text";
    EXPECT_GT(textPixelsInBox(application.afterReturn), 200) << "the label shows the final text";
    // The scene shows around the box.
    const unsigned char* corner = &application.whileEditing[(10 * kWidth + 10) * 4];
    EXPECT_EQ((std::vector<int>{corner[0], corner[1], corner[2]}), (std::vector<int>{20, 40, 90}));
}

} // namespace
