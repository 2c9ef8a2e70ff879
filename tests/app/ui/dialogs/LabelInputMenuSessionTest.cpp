// A user's session with the label input menu in a real window under a
// virtual X server: the Spectrum button opens its menu, the label input
// menu is pushed over it with its edit box editing, the caret after its
// text, and keys type into it; Return, a touch outside it, a toolbar press (handed on by
// the button: the backdrop covers the toolbar) and the menus leaving the
// scene each close it and hand the typed text to the delegate once, while
// Escape closes it and hands nothing; no more than 100 characters can be
// typed.
// Then the connection popover lies over the toolbar, and a press of the
// Spectrum button under it opens nothing. Then, in a field again: Tab keeps
// the keyboard in the one field; a paste drops its control characters; an
// alert over the open field takes the keys typed and its Return, the field
// none, until the alert has gone. Then the account form: Tab moves from the
// name to the address and round to the name again, Shift-Tab back, and its
// Return keeps both. Last, a held arrow key steps at the key
// repeat while a held Return answers a dialog once. Each step waits for the state
// it leads to, within a bound on the whole session. Without a display the
// test runs itself again inside xvfb-run.

#include "../../../support/MenusOnScene.h"
#include "2d/LayerColor.h"
#include "2d/Scene.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerKeyboard.h"
#include "base/Scheduler.h"
#include "platform/Application.h"
#include "platform/FileUtils.h"
#include "platform/GLViewImpl.h"
#include "state/AppState.h"
#include "ui/Button.h"
#include "ui/EditBox.h"
#include "ui/EditBoxImpl.h"
#include "ui/connection/ConnectionPopoverLayer.h"
#include "ui/dialogs/AlertViewLayer.h"
#include "ui/dialogs/LabelInputMenu.h"
#include "ui/dialogs/LabelInputMenuDelegate.h"
#include "ui/dialogs/MenuController.h"
#include "ui/dialogs/ModalInput.h"
#include "ui/menus/AccountMenu.h"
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

// What the server sends for a key: a press and release, or one half of a
// held key's stroke.
enum class Stroke { whole, press, release };

struct Key {
    KeySym symbol;
    unsigned state;
    Stroke stroke = Stroke::whole;
};

// A paste with a line break, a tab, an escape sequence, DEL, the C1
// control CSI, a right-to-left override (U+202E, which would show
// "gpj.exe" as "exe.jpg") and a left-to-right mark (U+200E): the field keeps
// only what it can show.
const char* const kPastedName = "ab\ncd\tef\x1b[31m\x7F\xC2\x9Bg\xE2\x80\xAEgpj.exe\xE2\x80\x8E";
const char* const kShownName = "tatbabcdef[31mggpj.exe";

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
    std::vector<unsigned char> alertShot;
    std::vector<unsigned char> formShot;
    bool editingAfterTab = false;
    std::string textAfterTab;
    std::string textAfterPaste;
    std::string textUnderAlert;
    size_t closesUnderAlert = 99;
    bool alertAnswered = false;
    std::string accountNameAfterTabs;
    std::string accountAddressAfterTabs;
    std::string accountNameAfterBacktab;
    std::string accountAddressAfterBacktab;
    int downPresses = 0;
    int downRepeats = 0;
    int dialogAnswers = 0;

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
    // The account form on top, its field the one typed into.
    LabelInputMenu* accountForm() const
    {
        auto* form = dynamic_cast<LabelInputMenu*>(controller()->getMenus().back());
        return form && form->fieldCount() == 2 && form->getOpacity() == 255 && settled(form) ? form : nullptr;
    }
    bool accountFieldEditing(size_t field) const
    {
        LabelInputMenu* form = accountForm();
        return form && form->getEditBox(field)->getImpl()->isEditing() &&
               !form->getEditBox(1 - field)->getImpl()->isEditing();
    }
    bool accountMenuShown() const
    {
        const auto& menus = controller()->getMenus();
        return !menus.empty() && menus.back() == _account && _account->getOpacity() == 255 && settled(_account);
    }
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
    // A key held down for that many presses, then let go.
    void holdKey(KeySym symbol, int presses)
    {
        for (int i = 0; i < presses; ++i)
            _keys.push_back({symbol, 0, Stroke::press});
        _keys.push_back({symbol, 0, Stroke::release});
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

            // Tab in the one field keeps the keyboard there.
            {[this] { pushLabelMenu(""); }, [this] { return labelMenuShown(); }},
            {[] {}, [this] { return editing(); }},
            {[this] {
                 type("ta");
                 _keys.push_back({XK_Tab, 0});
                 type("tb");
             },
             [this] { return _keys.empty(); }},
            waitFrames(10),
            {[this] {
                 editingAfterTab = editing();
                 textAfterTab = _menu->getText();
             },
             [] { return true; }},
            {[this] {
                 glfwSetClipboardString(_view->getWindow(), kPastedName);
                 _keys.push_back({XK_v, ControlMask});
             },
             [this] { return _keys.empty(); }},
            waitFrames(10),
            {[this] { textAfterPaste = _menu->getText(); }, [] { return true; }},

            // An alert comes over the open field, as the demo's does.
            {[this] {
                 _alert = AlertViewLayer::create("", "You are running the demo", "OK", {});
                 _alert->retain();
                 _alert->show();
             },
             [this] { return _alert->getParent() && settled(_alert); }},
            {[this] { type("qq"); }, [this] { return _keys.empty(); }},
            waitFrames(10),
            {[this] {
                 alertShot = test::windowPixels(_view->getWindow(), kWidth, kHeight);
                 _keys.push_back({XK_Return, 0});
             },
             [this] { return _keys.empty() && _alert->isDismissed(); }},
            waitFrames(10),
            {[this] {
                 alertAnswered = _alert->isDismissed();
                 textUnderAlert = _menu->getText();
                 closesUnderAlert = closes.size();
             },
             [this] { return !_alert->getParent(); }},
            // On top again, the field types and Return saves it.
            {[this] { type("z"); }, [this] { return _keys.empty(); }},
            {[this] {
                 _keys.push_back({XK_Return, 0});
             },
             [this] { return closes.size() == 5 && spectrumMenuShown(); }},

            // The account form: "abc", Tab, "def", Tab round to the name, "g".
            {[this] {
                 _account = AccountMenu::create();
                 controller()->addMenu(_account, Rect::ZERO);
             },
             [this] { return accountMenuShown(); }},
            {[this] { clickCentreOf(_account->nameButton()); }, [this] { return accountFieldEditing(0); }},
            {[this] {
                 type("abc");
                 _keys.push_back({XK_Tab, 0});
             },
             [this] { return _keys.empty() && accountFieldEditing(1); }},
            {[this] {
                 type("def");
                 _keys.push_back({XK_Tab, 0});
             },
             [this] { return _keys.empty() && accountFieldEditing(0); }},
            {[this] {
                 formShot = test::windowPixels(_view->getWindow(), kWidth, kHeight);
                 type("g");
                 _keys.push_back({XK_Return, 0});
             },
             [this] { return _keys.empty() && accountMenuShown(); }},
            {[this] {
                 accountNameAfterTabs = AppState::getInstance()->accountName;
                 accountAddressAfterTabs = AppState::getInstance()->accountAddress;
             },
             [] { return true; }},
            // Opened at the address: "h", Shift-Tab back to the name, "i".
            {[this] { clickCentreOf(_account->addressButton()); }, [this] { return accountFieldEditing(1); }},
            {[this] {
                 type("h");
                 _keys.push_back({XK_Tab, ShiftMask});
             },
             [this] { return _keys.empty() && accountFieldEditing(0); }},
            {[this] {
                 type("i");
                 _keys.push_back({XK_Return, 0});
             },
             [this] { return _keys.empty() && accountMenuShown(); }},
            {[this] {
                 accountNameAfterBacktab = AppState::getInstance()->accountName;
                 accountAddressAfterBacktab = AppState::getInstance()->accountAddress;
             },
             [] { return true; }},

            // A held Down steps at each repeat.
            {[this] {
                 controller()->removeAllMenus();
                 _counter = Node::create();
                 _scene->addChild(_counter, 50);
                 auto* keys = EventListenerKeyboard::create();
                 keys->onKeyPressed = [this](EventKeyboard::KeyCode code, Event* event) {
                     if (code != EventKeyboard::KeyCode::KEY_DOWN)
                         return;
                     ++downPresses;
                     downRepeats += static_cast<EventKeyboard*>(event)->isRepeat() ? 1 : 0;
                 };
                 _counter->getEventDispatcher()->addEventListenerForNode(keys, _counter);
                 holdKey(XK_Down, 6);
             },
             [this] { return _keys.empty() && controller()->getMenus().empty(); }},
            waitFrames(10),
            // A held Return over a dialog answers it once.
            {[this] {
                 _counter->removeFromParentAndCleanup(true);
                 _dialog = Node::create();
                 _scene->addChild(_dialog, 60);
                 holdKeys(_dialog, [this](DialogKey key) { dialogAnswers += key == DialogKey::confirm ? 1 : 0; });
                 holdKey(XK_Return, 4);
             },
             [this] { return _keys.empty(); }},
            waitFrames(10),
            {[this] { _dialog->removeFromParentAndCleanup(true); }, [] { return true; }},
        };
        stepCount = static_cast<int>(_steps.size());
    }

    void finish()
    {
        controller()->removeAllMenus();
        kite::test::hideMenus();
        if (_alert)
            _alert->release();
        _alert = nullptr;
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
            const Key& key = _keys.front();
            if (key.stroke == Stroke::whole)
                test::sendKeyEvent(_view->getWindow(), key.symbol, key.state);
            else
                test::sendKeyHalf(_view->getWindow(), key.symbol, key.stroke == Stroke::press ? KeyPress : KeyRelease,
                                  key.state);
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
    AccountMenu* _account = nullptr;
    ConnectionPopoverLayer* _popover = nullptr;
    AlertViewLayer* _alert = nullptr;
    Node* _counter = nullptr;
    Node* _dialog = nullptr;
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
    EXPECT_EQ(application.closes, (std::vector<std::string>{"Lab 1", "Lab 2", std::string(95, 'x') + "abcde", "Z",
                                                            std::string(kShownName) + "z"}))
        << "Return, a touch outside, a toolbar press, the menus leaving the scene, Return after the alert";
    EXPECT_EQ(application.belowOffTree, (std::vector<bool>{true, true, true, true, true}));
    EXPECT_TRUE(application.editingAfterTab) << "Tab keeps the keyboard in the one field";
    EXPECT_EQ(application.textAfterTab, "tatb");
    EXPECT_EQ(application.textAfterPaste, kShownName) << "the field shows the name it saves";
    EXPECT_TRUE(application.alertAnswered) << "the alert took Return";
    EXPECT_EQ(application.textUnderAlert, kShownName) << "the field under the alert heard nothing";
    EXPECT_EQ(application.closesUnderAlert, 4u) << "the Return meant for the alert saved nothing";
    EXPECT_EQ(application.accountNameAfterTabs, "abcg") << "Tab from the address goes round to the name";
    EXPECT_EQ(application.accountAddressAfterTabs, "def") << "Tab moves from the name to the address";
    EXPECT_EQ(application.accountNameAfterBacktab, "abcgi") << "Shift-Tab moves back to the name";
    EXPECT_EQ(application.accountAddressAfterBacktab, "defh");
    EXPECT_EQ(application.downPresses, 6) << "a held Down steps at each repeat";
    EXPECT_EQ(application.downRepeats, 5);
    EXPECT_EQ(application.dialogAnswers, 1) << "a held Return answers once";
    EXPECT_EQ(application.menusUnderPopover, 0u) << "the toolbar under the popover does nothing";
    EXPECT_EQ(application.menusAfterPopover, 1u);
    ASSERT_EQ(application.typingShot.size(), static_cast<size_t>(kWidth) * kHeight * 4);
    ASSERT_EQ(application.popoverShot.size(), application.typingShot.size());
    test::savePNG("label_input_session_typing", application.typingShot.data(), kWidth, kHeight);
    test::savePNG("label_input_session_popover", application.popoverShot.data(), kWidth, kHeight);
    ASSERT_EQ(application.alertShot.size(), application.typingShot.size());
    test::savePNG("label_input_session_alert", application.alertShot.data(), kWidth, kHeight);
    ASSERT_EQ(application.formShot.size(), application.typingShot.size());
    test::savePNG("label_input_session_account_form", application.formShot.data(), kWidth, kHeight);
}

} // namespace
