// A user's session with the label input menu in a real window under a
// virtual X server: the Spectrum button opens its menu, the label input
// menu is pushed over it with its edit box editing, the caret after its
// text, and keys type into it; Return, a touch outside it, a toolbar press (handed on by
// the button: the backdrop covers the toolbar) and the menus leaving the
// scene each close it and hand the typed text to the delegate once, while
// Escape closes it and hands nothing; no more than 100 characters can be
// typed.
// Then the connection popover lies over the toolbar, and a press of the
// Spectrum button under it opens nothing. Each step waits for the state
// it leads to, within a bound on the whole session. Without a display the
// test runs itself again inside xvfb-run.

#include "../../../support/MenusOnScene.h"
#include "2d/LayerColor.h"
#include "2d/Scene.h"
#include "base/Director.h"
#include "base/Scheduler.h"
#include "platform/Application.h"
#include "platform/FileUtils.h"
#include "platform/GLViewImpl.h"
#include "state/AppState.h"
#include "ui/Button.h"
#include "ui/EditBox.h"
#include "ui/EditBoxImpl.h"
#include "ui/connection/ConnectionPopoverLayer.h"
#include "ui/dialogs/LabelInputMenu.h"
#include "ui/dialogs/LabelInputMenuDelegate.h"
#include "ui/dialogs/MenuController.h"
#include "ui/scene/toolbar/MenuBar.h"

#include "../../../support/RunWindowSession.h"
#include "../../../support/SavePNG.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

// Last: the X11 headers define macros that clash with other headers.
#include "../../../support/VirtualDisplay.h"
#include <X11/keysym.h>

using namespace kite;

namespace {

constexpr const char* kSessionVariable = "SCOUT_LABEL_INPUT_SESSION";
constexpr int kWidth = 960;
constexpr int kHeight = 640;
// The bound on the whole session, in frames.
constexpr int kMaxFrames = 60 * 60;

struct Key {
    KeySym symbol;
    unsigned state;
};

struct Step {
    std::function<void()> start;
    std::function<bool()> done;
};

class SessionApplication : public Application, public LabelInputMenuDelegate {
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
        FileUtils::getInstance()->addSearchPath(std::string(SCOUT_RESOURCE_ROOT) + "/desktop/sd");
        FileUtils::getInstance()->addSearchPath(SCOUT_RESOURCE_ROOT);
        AppState::getInstance()->displayClass = 3;
        _scene = Scene::create();
        director->runWithScene(_scene);
        kite::test::showMenusOn(_scene);
        buildSteps();
        director->getScheduler()->schedule([this](float) { frame(); }, this, 0.0f, false, "session");
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}

    void labelInputMenuDidClose(LabelInputMenu* menu) override
    {
        closes.push_back(menu->getText());
        belowOffTree.push_back(_below && !_below->getParent());
    }

    std::vector<std::string> closes;
    std::vector<bool> belowOffTree;
    size_t closesAfterEscape = 99;
    std::string textAtLimit;
    size_t menusUnderPopover = 99;
    size_t menusAfterPopover = 0;
    int finishedSteps = 0;
    int stepCount = 0;
    std::vector<unsigned char> typingShot;
    std::vector<unsigned char> popoverShot;

private:
    MenuController* controller() const { return MenuController::getInstance(); }

    // A node's centre in the window's coordinates (from the top).
    void clickCentreOf(const Node* node)
    {
        const Size size = node->getContentSize();
        const Vec2 world = node->convertToWorldSpace(Vec2(size.width / 2, size.height / 2));
        test::clickAt(_view->getWindow(), static_cast<int>(world.x), kHeight - static_cast<int>(world.y));
    }
    static Rect boxOf(const Node* node) { return Rect(node->convertToWorldSpace(Vec2::ZERO), node->getContentSize()); }
    void pressSpectrum() { clickCentreOf(kite::test::shownToolbar()->spectrumButton()); }
    bool settled(const Node* node) const { return node->getNumberOfRunningActions() == 0; }
    bool spectrumMenuShown() const
    {
        const auto& menus = controller()->getMenus();
        return menus.size() == 1 && menus[0]->getParent() && menus[0]->getOpacity() == 255 &&
               settled(controller()->getBackdrop()) && settled(menus[0]);
    }
    void pushLabelMenu(const std::string& text)
    {
        _below = controller()->getMenus().front();
        _menu = LabelInputMenu::create();
        _menu->setLabelText("NAME: ");
        _menu->setText(text);
        _menu->setPlaceholder("Capture name");
        _menu->setDelegate(this);
        controller()->addMenu(_menu, Rect::ZERO);
    }
    bool labelMenuShown() const
    {
        return controller()->getMenus().back() == _menu && !_below->getParent() && _menu->getOpacity() == 255 &&
               settled(_menu);
    }
    bool editing() const { return _menu->getEditBox()->getImpl()->isEditing(); }
    void type(const std::string& text)
    {
        for (char c : text) {
            if (c == ' ') {
                _keys.push_back({XK_space, 0});
            } else if (c >= 'A' && c <= 'Z') {
                _keys.push_back({static_cast<KeySym>(XK_a + (c - 'A')), ShiftMask});
            } else {
                _keys.push_back({static_cast<KeySym>(c), 0});
            }
        }
    }
    Step waitFrames(int frames)
    {
        return {[this] { _stepStart = _frames; }, [this, frames] { return _frames - _stepStart >= frames; }};
    }

    void buildSteps()
    {
        _steps = {
            {[this] { pressSpectrum(); }, [this] { return spectrumMenuShown(); }},
            {[this] { pushLabelMenu(""); }, [this] { return labelMenuShown(); }},
            // The field has the keyboard as the menu opens: nothing is clicked.
            {[] {}, [this] { return editing(); }},
            {[this] { type("Lab 1"); }, [this] { return _menu->getText() == "Lab 1"; }},
            {[this] { typingShot = test::windowPixels(_view->getWindow(), kWidth, kHeight); }, [] { return true; }},
            {[this] {
                 _keys.push_back({XK_Return, 0});
             },
             [this] { return closes.size() == 1 && spectrumMenuShown(); }},

            {[this] { pushLabelMenu(""); }, [this] { return labelMenuShown(); }},
            {[] {}, [this] { return editing(); }},
            {[this] { type("Gone"); }, [this] { return _menu->getText() == "Gone"; }},
            {[this] {
                 _keys.push_back({XK_Escape, 0});
             },
             [this] { return spectrumMenuShown(); }},
            waitFrames(10),
            {[this] { closesAfterEscape = closes.size(); }, [] { return true; }},

            // A touch outside the menu, above it.
            {[this] { pushLabelMenu("Lab 2"); }, [this] { return labelMenuShown(); }},
            {[this] { test::clickAt(_view->getWindow(), 20, 20); },
             [this] { return closes.size() == 2 && spectrumMenuShown(); }},

            {[this] { pushLabelMenu(std::string(95, 'x')); }, [this] { return labelMenuShown(); }},
            {[] {}, [this] { return editing(); }},
            {[this] { type("abcdefg"); }, [this] { return _menu->getText().size() >= 100 && _keys.empty(); }},
            // The last two keys had their time to land.
            waitFrames(20),
            {[this] { textAtLimit = _menu->getText(); }, [] { return true; }},
            // The backdrop lies over the toolbar, so the press goes in as the
            // button's handler hands it on.
            {[this] { controller()->showMenu(0, boxOf(kite::test::shownToolbar()->spectrumButton())); },
             [this] { return closes.size() == 3 && controller()->getMenus().empty(); }},

            {[this] { pressSpectrum(); }, [this] { return spectrumMenuShown(); }},
            {[this] { pushLabelMenu(""); }, [this] { return labelMenuShown(); }},
            {[] {}, [this] { return editing(); }},
            {[this] { type("Z"); }, [this] { return _menu->getText() == "Z"; }},
            {[] { kite::test::hideMenus(); },
             [this] { return closes.size() == 4 && controller()->getMenus().empty(); }},

            {[this] {
                 kite::test::showMenusOn(_scene);
                 _popover = ConnectionPopoverLayer::create();
                 _popover->setContentSize(Size(kWidth, kHeight));
                 _scene->addChild(_popover, 99);
             },
             [] { return true; }},
            waitFrames(5),
            {[this] {
                 popoverShot = test::windowPixels(_view->getWindow(), kWidth, kHeight);
                 pressSpectrum();
                 _stepStart = _frames;
             },
             [this] { return _frames - _stepStart >= 40; }},
            {[this] {
                 menusUnderPopover = controller()->getMenus().size();
                 _popover->removeFromParentAndCleanup(true);
                 pressSpectrum();
             },
             [this] { return spectrumMenuShown(); }},
            {[this] { menusAfterPopover = controller()->getMenus().size(); }, [] { return true; }},
        };
        stepCount = static_cast<int>(_steps.size());
    }

    void finish()
    {
        controller()->removeAllMenus();
        kite::test::hideMenus();
        glfwSetWindowShouldClose(_view->getWindow(), GLFW_TRUE);
    }

    void frame()
    {
        ++_frames;
        if (_frames < 10) {
            return;
        }
        // One key every other frame, as a person types.
        if (!_keys.empty() && _frames % 2 == 0) {
            test::sendKeyEvent(_view->getWindow(), _keys.front().symbol, _keys.front().state);
            _keys.pop_front();
        }
        if (_frames > kMaxFrames || finishedSteps == stepCount) {
            finish();
            return;
        }
        Step& step = _steps[static_cast<size_t>(finishedSteps)];
        if (!_started) {
            _started = true;
            step.start();
        }
        if (step.done()) {
            ++finishedSteps;
            _started = false;
        }
    }

    GLViewImpl* _view = nullptr;
    Scene* _scene = nullptr;
    LabelInputMenu* _menu = nullptr;
    MenuLayer* _below = nullptr;
    ConnectionPopoverLayer* _popover = nullptr;
    std::vector<Step> _steps;
    std::deque<Key> _keys;
    bool _started = false;
    int _frames = 0;
    int _stepStart = 0;
};

TEST(LabelInputMenuSession, TypedTextReachesTheDelegateOnceHoweverTheMenuCloses)
{
    if (!test::inWindowSession(kSessionVariable)) {
        EXPECT_EQ(test::runUnderVirtualDisplay(kSessionVariable, "LabelInputMenuSession.*"), 0)
            << "the label input session under xvfb-run failed";
        return;
    }
    SessionApplication application;
    ASSERT_EQ(test::runWindowSession(application), 0);
    ASSERT_EQ(application.finishedSteps, application.stepCount) << "the session stopped at this step";
    EXPECT_EQ(application.closesAfterEscape, 1u) << "Escape gives the typed text up";
    EXPECT_EQ(application.textAtLimit, std::string(95, 'x') + "abcde");
    EXPECT_EQ(application.closes, (std::vector<std::string>{"Lab 1", "Lab 2", std::string(95, 'x') + "abcde", "Z"}))
        << "Return, a touch outside, a toolbar press, the menus leaving the scene";
    EXPECT_EQ(application.belowOffTree, (std::vector<bool>{true, true, true, true}));
    EXPECT_EQ(application.menusUnderPopover, 0u) << "the toolbar under the popover does nothing";
    EXPECT_EQ(application.menusAfterPopover, 1u);
    ASSERT_EQ(application.typingShot.size(), static_cast<size_t>(kWidth) * kHeight * 4);
    ASSERT_EQ(application.popoverShot.size(), application.typingShot.size());
    test::savePNG("label_input_session_typing", application.typingShot.data(), kWidth, kHeight);
    test::savePNG("label_input_session_popover", application.popoverShot.data(), kWidth, kHeight);
}

} // namespace
