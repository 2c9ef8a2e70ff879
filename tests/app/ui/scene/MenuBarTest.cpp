#include "ui/scene/toolbar/MenuBar.h"
#include "ui/scene/main/MainScene.h"
#include "ui/scene/replay/PlayMenuBar.h"
#include "ui/scene/toolbar/ToolbarLayout.h"

#include "../../../support/EnglishTexts.h"
#include "../../../support/KeptSearchPaths.h"
#include "../../../support/TempFolder.h"
#include "../views/ViewResources.h"

#include "2d/ActionManager.h"
#include "2d/Sprite.h"
#include "base/Director.h"
#include "platform/Application.h"
#include "platform/FileUtils.h"
#include "records/Time.h"
#include "services/Localization.h"
#include "services/UsageCounters.h"
#include "state/AppState.h"
#include "ui/Button.h"
#include "ui/Layout.h"
#include "ui/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using kite::test::ViewLayerStage;

// Records what the toolbar asks of the menus and the application.
class RecordingToolbarHost : public ToolbarHost {
public:
    void showMenu(int menuType, const kite::Rect&) override { menus.push_back(menuType); }
    void showAlert(const std::string&, const std::string& message, const std::string&) override
    {
        alerts.push_back(message);
    }
    void pauseStreaming() override { calls.push_back("pause"); }
    void resumeStreaming(bool restart, bool clear, bool) override
    {
        calls.push_back(std::string("resume") + (restart ? " restart" : "") + (clear ? " clear" : ""));
    }
    void requestSettingsChange(bool withSsidScan, bool, bool, bool) override
    {
        calls.push_back(withSsidScan ? "settings+scan" : "settings");
    }
    std::string deviceDescription() const override { return "test instrument"; }

    std::vector<int> menus;
    std::vector<std::string> alerts;
    std::vector<std::string> calls;
};

class MenuBarTest : public ViewLayerStage {
protected:
    MenuBarTest()
    {
        state.commonSettings.displayMode = DisplayMode::spectrum;
        state.deviceConnected = false;
        state.runState = RunState::running;
        state.captureReplayMode = false;
        state.displayClass = 3;
        usage::clear(state);
    }
    ~MenuBarTest() override
    {
        state.commonSettings.displayMode = DisplayMode::spectrum;
        state.deviceConnected = false;
        state.instrumentAwaited = false;
        state.runState = RunState::running;
        state.displayClass = 0;
        usage::clear(state);
    }

    // A bar as the menu controller makes it: created, then sized to the
    // visible width and rebuilt.
    MenuBar* makeBar(float width, float height = 75.0f)
    {
        MenuBar* bar = MenuBar::create(3);
        bar->setContentSize({width, height});
        bar->recreateMenuBar();
        bar->setHost(&host);
        stage.scene->addChild(bar, 70);
        return bar;
    }

    void frames(int n)
    {
        for (int i = 0; i < n; ++i)
            stage.director->mainLoop();
    }

    static std::string normalImage(const kite::ui::Button* button) { return button->getNormalFile().file; }

    AppState& state = *AppState::getInstance();
    RecordingToolbarHost host;
};

TEST_F(MenuBarTest, WideAndNarrowBuilds)
{
    MenuBar* wide = makeBar(960.0f);
    EXPECT_TRUE(wide->isWide());
    ASSERT_NE(wide->spacerButton(), nullptr);
    ASSERT_NE(wide->settingsButton(), nullptr);
    // The groups stand side by side from the handle on.
    const float handle = wide->getHandleWidth();
    EXPECT_GT(handle, 0.0f);
    EXPECT_FLOAT_EQ(wide->leftGroup()->getPositionX(), handle);
    EXPECT_FLOAT_EQ(wide->middleGroup()->getPositionX(), handle + wide->leftGroup()->getContentSize().width);
    EXPECT_FLOAT_EQ(wide->rightGroup()->getPositionX(),
                    wide->middleGroup()->getPositionX() + wide->pauseButton()->getBoundingBox().size.width);
    // The time bar takes the left group's width.
    EXPECT_FLOAT_EQ(wide->playMenuBar()->getContentSize().width, wide->leftGroup()->getContentSize().width);
    // The whole strip is filled: left + Pause + right = width - handle.
    EXPECT_NEAR(wide->rightGroup()->getPositionX() + wide->rightGroup()->getContentSize().width, 960.0f, 0.01f);

    MenuBar* narrow = makeBar(500.0f);
    EXPECT_FALSE(narrow->isWide());
    EXPECT_EQ(narrow->spacerButton(), nullptr);
    EXPECT_EQ(narrow->settingsButton(), nullptr);
    // Rebuilt wider, it turns wide; rebuilt narrow again it stays so.
    narrow->setContentSize({960.0f, 75.0f});
    narrow->recreateMenuBar();
    EXPECT_TRUE(narrow->isWide());
    narrow->setContentSize({500.0f, 75.0f});
    narrow->recreateMenuBar();
    EXPECT_TRUE(narrow->isWide());
    // Too narrow for its spacer and its status area, which then take no
    // room at all.
    ASSERT_NE(narrow->spacerButton(), nullptr);
    EXPECT_EQ(narrow->spacerButton()->getContentSize().width, 0.0f);
    EXPECT_EQ(narrow->statusButton()->getContentSize().width, 0.0f);
    EXPECT_GE(narrow->liveText()->getScaleX(), 0.0f);
}

// Every part stands where the toolbar's layout puts it, wide and narrow,
// at the width where the bar turns wide and for a bar kept wide when
// rebuilt narrower: the tools and the program runs press the buttons at
// the points they read from that layout.
TEST_F(MenuBarTest, ThePartsStandWhereTheToolbarLayoutPutsThem)
{
    using Accessor = kite::ui::Button* (MenuBar::*)() const;
    const std::pair<ToolbarPart, Accessor> parts[] = {
        {ToolbarPart::handle, &MenuBar::handleButton},   {ToolbarPart::spectrum, &MenuBar::spectrumButton},
        {ToolbarPart::cursors, &MenuBar::cursorsButton}, {ToolbarPart::measure, &MenuBar::measureButton},
        {ToolbarPart::trigger, &MenuBar::triggerButton}, {ToolbarPart::spacer, &MenuBar::spacerButton},
        {ToolbarPart::demo, &MenuBar::demoButton},       {ToolbarPart::settings, &MenuBar::settingsButton},
        {ToolbarPart::pause, &MenuBar::pauseButton},     {ToolbarPart::switchButton, &MenuBar::switchButton},
        {ToolbarPart::status, &MenuBar::statusButton}};
    struct Case {
        float builtWidth; // the width the bar had before, 0: none
        float width;
        bool wide;
    };
    // 858.125: the handle, eight buttons and half again the connection icon.
    const Case cases[] = {{0.0f, 960.0f, true},  {0.0f, 858.125f, true}, {0.0f, 858.0f, false},
                          {0.0f, 730.0f, false}, {0.0f, 500.0f, false},  {960.0f, 500.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.builtWidth) + " then " + std::to_string(c.width));
        MenuBar* bar = makeBar(c.builtWidth > 0.0f ? c.builtWidth : c.width);
        if (c.builtWidth > 0.0f) {
            bar->setContentSize({c.width, 75.0f});
            bar->recreateMenuBar();
        }
        kite::Director::getInstance()->setNeedsDraw();
        frames(1);
        const ToolbarLayout layout =
            layoutToolbar({c.width, 75.0f}, listedToolbarImages(), c.builtWidth > 0.0f, TriggerPlace::empty);
        EXPECT_EQ(layout.wide, c.wide);
        EXPECT_EQ(bar->isWide(), c.wide);
        for (const auto& [part, accessor] : parts) {
            SCOPED_TRACE(toolbarPartName(part));
            kite::ui::Button* button = (bar->*accessor)();
            ASSERT_EQ(button != nullptr, layout.has(part));
            if (!button)
                continue;
            const kite::Vec2 corner = bar->convertToNodeSpace(button->convertToWorldSpace({0.0f, 0.0f}));
            const kite::Rect& rect = layout.rect(part);
            EXPECT_NEAR(corner.x, rect.getMinX(), 0.01f);
            EXPECT_NEAR(corner.y, rect.getMinY(), 0.01f);
            EXPECT_NEAR(button->getContentSize().width, rect.size.width, 0.01f);
            EXPECT_NEAR(button->getContentSize().height, rect.size.height, 0.01f);
        }
        bar->removeFromParentAndCleanup(true);
    }
}

TEST_F(MenuBarTest, ANarrowWindowTakesTheEmptyPlacesBeforeTheStatusArea)
{
    // The status area (LIVE and the connection icon) at the normal width.
    const float status = makeBar(960.0f)->statusButton()->getContentSize().width;
    ASSERT_GT(status, 0.0f);
    const float button = makeBar(960.0f)->spectrumButton()->getBoundingBox().size.width;
    // Down to the narrowest window, in each view, the status area keeps its
    // width and the bar ends at the window's edge. In the spectrum view the
    // Trigger place has no face and gives what the status area lacks; in
    // the power view it is a button, and every button gives a little of
    // its blank sides instead, none more than a tenth.
    const struct {
        DisplayMode view;
        bool triggerGives;
    } views[] = {{DisplayMode::spectrum, true}, {DisplayMode::power, false}};
    for (const auto& view : views) {
        for (const float width : {760.0f, 730.0f}) {
            SCOPED_TRACE(std::to_string(width) + (view.triggerGives ? " spectrum" : " power"));
            MenuBar* narrow = makeBar(width);
            ASSERT_FALSE(narrow->isWide());
            // The bar is built anew for a switch of view, after it.
            state.commonSettings.displayMode = view.view;
            narrow->updateMenuBar();
            frames(2);
            EXPECT_GE(narrow->statusButton()->getContentSize().width, status - 0.01f);
            EXPECT_NEAR(narrow->rightGroup()->getPositionX() + narrow->rightGroup()->getContentSize().width, width,
                        0.01f)
                << "the bar ends at the window's edge";
            for (kite::ui::Button* part : {narrow->spectrumButton(), narrow->cursorsButton(), narrow->measureButton(),
                                           narrow->demoButton(), narrow->pauseButton(), narrow->switchButton()})
                EXPECT_GE(part->getContentSize().width, 0.9f * button - 0.01f);
            const float trigger = narrow->triggerButton()->getContentSize().width;
            if (view.triggerGives && width == 730.0f)
                EXPECT_LT(trigger, 0.9f * button) << "the empty place gives first";
            else
                EXPECT_GE(trigger, 0.9f * button - 0.01f);
            narrow->removeFromParentAndCleanup(true);
        }
    }
    state.commonSettings.displayMode = DisplayMode::spectrum;
}

// One toolbar image cut to half its bytes (a damaged install): the button
// keeps the image's listed size, so the bar is laid out as with every image
// whole, wide, with its last buttons inside the window.
TEST_F(MenuBarTest, ADamagedButtonImageKeepsItsListedSizeAndTheBarItsLayout)
{
    MenuBar* whole = makeBar(960.0f);
    const float spectrumWidth = whole->spectrumButton()->getBoundingBox().size.width;
    const float switchX = whole->rightGroup()->getPositionX() + whole->switchButton()->getPositionX();

    kite::test::TempFolder damaged;
    const std::string image =
        kite::test::TempFolder::read(kite::FileUtils::getInstance()->fullPathForFilename("SpectrumIconUnselected.png"));
    ASSERT_GT(image.size(), 100u);
    damaged.write("SpectrumIconUnselected.png", image.substr(0, image.size() / 2));
    MenuBar* bar = nullptr;
    {
        const kite::test::KeptSearchPaths kept;
        kite::FileUtils::getInstance()->addSearchPath(damaged.path(), true);
        kite::FileUtils::getInstance()->purgeCachedEntries();
        bar = makeBar(960.0f);
    }

    EXPECT_TRUE(bar->isWide());
    EXPECT_FLOAT_EQ(bar->spectrumButton()->getBoundingBox().size.width, spectrumWidth);
    ASSERT_NE(bar->settingsButton(), nullptr);
    EXPECT_FLOAT_EQ(bar->rightGroup()->getPositionX() + bar->switchButton()->getPositionX(), switchX);
    EXPECT_NEAR(bar->rightGroup()->getPositionX() + bar->rightGroup()->getContentSize().width, 960.0f, 0.01f);
}

// With the localisation file damaged (or missing) every lookup gives its
// key: the toolbar still reads in English, before and after a refresh, in
// both views.
TEST_F(MenuBarTest, WithoutTheLocalisationFileTheToolbarReadsInEnglish)
{
    std::vector<std::string> titles;
    {
        const kite::test::KeptSearchPaths kept;
        const kite::test::TempFolder damaged;
        damaged.write("localization/en.json", "{\"MENU_BAR_SETTINGS_BUTTON\": \"Sett");
        kite::FileUtils::getInstance()->addSearchPath(damaged.path(), true);
        kite::test::loadEnglishTexts();
        ASSERT_EQ(localize("MENU_BAR_SETTINGS_BUTTON"), "MENU_BAR_SETTINGS_BUTTON") << "the texts are gone";
        MenuBar* bar = makeBar(960.0f);
        const auto read = [&] {
            for (const kite::ui::Button* button : {bar->spectrumButton(), bar->cursorsButton(), bar->measureButton(),
                                                   bar->demoButton(), bar->switchButton()})
                titles.push_back(button->getTitleText());
            titles.push_back(bar->liveText()->getString());
        };
        bar->updateMenuBar();
        read();
        state.commonSettings.displayMode = DisplayMode::power;
        bar->updateMenuBar();
        titles.push_back(bar->triggerButton()->getTitleText());
        titles.push_back(bar->pauseButton()->getTitleText());
    }
    kite::test::loadEnglishTexts();
    EXPECT_EQ(titles, (std::vector<std::string>{"Spectrum", "Cursors", "Measure", "Demo", "Switch", "LIVE", "Trigger",
                                                "Pause"}));
}

TEST_F(MenuBarTest, RefreshFollowsTheModeAndTheConnection)
{
    MenuBar* bar = makeBar(500.0f);
    EXPECT_EQ(normalImage(bar->demoButton()), "DemoIconUnselected.png");
    EXPECT_EQ(normalImage(bar->pauseButton()), "CaptureFlyOutUnselected.png");
    EXPECT_EQ(bar->connectionImage(), "disconnectedIcon.png");

    // On a narrow bar a connected instrument turns Demo into Settings; the
    // icon is tinted by the battery level, white at level 0.
    bar->setConnected(true);
    EXPECT_EQ(normalImage(bar->demoButton()), "SettingsIconUnselected.png");
    EXPECT_EQ(bar->connectionImage(), "connectedIcon.png");
    EXPECT_EQ(bar->connectionIcon()->getColor(), kite::Color3B(255, 255, 255));
    bar->setBatteryLevel(2);
    EXPECT_EQ(bar->connectionIcon()->getColor(), kite::Color3B(255, 0, 0));
    bar->setBatteryLevel(4);
    EXPECT_EQ(bar->connectionIcon()->getColor(), kite::Color3B(0, 255, 0));

    // The power view forces the panel closed and shows its run state.
    state.commonSettings.displayMode = DisplayMode::power;
    state.runState = RunState::paused;
    bar->updateMenuBar();
    EXPECT_EQ(normalImage(bar->pauseButton()), "PlayIconUnselected.png");
    EXPECT_EQ(normalImage(bar->switchButton()), "SpectrumIconUnselected.png");
    EXPECT_EQ(normalImage(bar->spectrumButton()), "QuenlowIconUnselected.png");
    EXPECT_FALSE(bar->isCapturePanelOpen());
}

TEST_F(MenuBarTest, IndicatorsAndSlides)
{
    MenuBar* bar = makeBar(960.0f);
    EXPECT_FLOAT_EQ(bar->getFlyPercent(), 100.0f);
    EXPECT_EQ(bar->liveText()->getOpacity(), 255);
    bar->hideLiveIndicator();
    EXPECT_EQ(bar->liveText()->getOpacity(), 0);
    bar->hideBusyIndicator();
    EXPECT_EQ(bar->outerWheel()->getOpacity(), 0);

    bar->flyIn(false);
    EXPECT_FLOAT_EQ(bar->getPositionX(), 960.0f - bar->getHandleWidth());
    EXPECT_FLOAT_EQ(bar->getFlyPercent(), 0.0f);
    // The refresh that follows (a timer's first tick only starts it) shows
    // the fly-out handle.
    frames(2);
    EXPECT_EQ(bar->handleImage(), "FlyoutUnselected.png");
    bar->flyOut(false);
    frames(2);
    EXPECT_EQ(bar->handleImage(), "FlyinUnselected.png");
    // Exactly at the centre counts as closed.
    bar->setPositionX(480.0f);
    bar->updateMenuBar();
    EXPECT_EQ(bar->handleImage(), "FlyoutUnselected.png");
}

TEST_F(MenuBarTest, HandleTapsBounceAndLongTouchesSettle)
{
    MenuBar* bar = makeBar(960.0f);
    const kite::Vec2 onHandle{bar->getHandleWidth() / 2.0f, 30.0f};
    ASSERT_TRUE(bar->onHandleTouchBegan(onHandle, 1000));
    bar->onHandleTouchMoved(600.0f);
    EXPECT_FLOAT_EQ(bar->getPositionX(), 600.0f);
    // A drag past the middle released after 1000 ms flies in.
    bar->onHandleTouchEnded({1000, 2000, onHandle.x, 30.0f, onHandle.x + 600.0f, 30.0f});
    EXPECT_GT(bar->getNumberOfRunningActions(), 0);
    // While the slide runs, a new touch is refused.
    EXPECT_FALSE(bar->onHandleTouchBegan(onHandle, 2100));
    bar->stopAllActions();

    // The same drag released at 999 ms is a swipe to the right: also in.
    bar->setPositionX(0.0f);
    bar->onHandleTouchEnded({1000, 1999, 10.0f, 30.0f, 50.0f, 30.0f});
    EXPECT_GT(bar->getNumberOfRunningActions(), 0);
    bar->stopAllActions();
    // A tap bounces and comes home.
    bar->setPositionX(0.0f);
    bar->onHandleTouchEnded({1000, 1100, 10.0f, 30.0f, 10.0f, 30.0f});
    EXPECT_EQ(bar->getNumberOfRunningActions(), 1);
    bar->stopAllActions();
}

TEST_F(MenuBarTest, PowerViewPauseButtonPressAndHold)
{
    state.commonSettings.displayMode = DisplayMode::power;
    MenuBar* bar = makeBar(960.0f);
    const kite::Rect box = bar->pauseButton()->getBoundingBox();
    const kite::Vec2 onPause = bar->middleGroup()->convertToWorldSpace(box.origin) + kite::Vec2(5.0f, 5.0f);
    ASSERT_TRUE(bar->onPauseTouchBegan(onPause, 1000));
    bar->onPauseTouchEnded({1000, 1100, onPause.x, onPause.y, onPause.x, onPause.y});
    EXPECT_EQ(state.runState, RunState::paused);
    ASSERT_TRUE(bar->onPauseTouchBegan(onPause, 2000));
    bar->onPauseTouchEnded({2000, 2100, onPause.x, onPause.y, onPause.x, onPause.y});
    EXPECT_EQ(state.runState, RunState::running);

    // Held a second: single-trace mode at once, and the release asks for
    // the trace with restart and clearing.
    ASSERT_TRUE(bar->onPauseTouchBegan(onPause, 3000));
    bar->onPauseHold(1.0f);
    EXPECT_EQ(state.runState, RunState::singleArmed);
    EXPECT_EQ(normalImage(bar->pauseButton()), "SingleShotIconUnselected.png");
    bar->onPauseTouchEnded({3000, 4100, onPause.x, onPause.y, onPause.x, onPause.y});
    EXPECT_EQ(state.runState, RunState::singleArmed);
    // A short press in single-trace mode asks for the next trace.
    ASSERT_TRUE(bar->onPauseTouchBegan(onPause, 5000));
    bar->onPauseTouchEnded({5000, 5100, onPause.x, onPause.y, onPause.x, onPause.y});
    EXPECT_EQ(state.runState, RunState::singleArmed);
    const std::vector<std::string> expected{"pause", "resume", "resume restart clear", "resume restart clear"};
    EXPECT_EQ(host.calls, expected);
    // Every release is a press; the hold into single-trace mode and the
    // press asking for the next trace are single shots.
    EXPECT_EQ(usage::value(state, usage::buttonPresses), 4u);
    EXPECT_EQ(usage::value(state, usage::singleShots), 2u);
}

TEST_F(MenuBarTest, ButtonsReachTheMenusAndTheSwitchChecksTheInstrument)
{
    MenuBar* bar = makeBar(960.0f);
    bar->onMenuButton(bar->cursorsButton(), bar->leftGroup(), ToolbarHost::SpectrumCursors);
    EXPECT_EQ(usage::value(state, usage::buttonPresses), 1u);
    EXPECT_TRUE(bar->cursorsButton()->isHighlighted());
    bar->clearButtonHighlights();
    EXPECT_FALSE(bar->cursorsButton()->isHighlighted());

    // An instrument without power measurement refuses the power view.
    state.deviceConnected = true;
    state.hardware.supportsPower = 0;
    bar->onSwitchButton();
    EXPECT_EQ(state.commonSettings.displayMode, DisplayMode::spectrum);
    ASSERT_EQ(host.alerts.size(), 1u);
    EXPECT_EQ(host.alerts[0], localize("MENU_BAR_NO_POWER_MODE_ALERT_MSG"));
    state.deviceConnected = false;
    bar->onSwitchButton();
    EXPECT_EQ(state.commonSettings.displayMode, DisplayMode::power);

    // Back to the spectrum: a fresh five-minute live window.
    state.displaySpanMs = 60'000;
    bar->onSwitchButton();
    EXPECT_EQ(state.commonSettings.displayMode, DisplayMode::spectrum);
    EXPECT_EQ(state.displaySpanMs, 300'000);
    EXPECT_EQ(state.windowStart, state.windowEnd);
    EXPECT_EQ(host.menus, std::vector<int>{ToolbarHost::SpectrumCursors});
    // The refused switch counts as a press too.
    EXPECT_EQ(usage::value(state, usage::buttonPresses), 4u);
    state.hardware = HardwareInfo{};
}

// The demo plays one model: once its discover reply filled the hardware
// record, a model without a power mode is refused the power view as its
// instrument would be, instead of showing a view nothing ever fills.
TEST_F(MenuBarTest, DemoModelWithoutPowerModeIsRefusedThePowerView)
{
    MenuBar* bar = makeBar(960.0f);
    state.deviceConnected = false;
    const uint8_t model = state.demoSettings.demoModel;
    const struct {
        uint8_t demoModel;
        uint8_t family;
        uint8_t supportsPower;
        DisplayMode displayModeAfter;
    } cases[] = {
        {5, 10, 0, DisplayMode::spectrum}, // Sondu Kelp
        {3, 11, 0, DisplayMode::spectrum}, // Sondu Marl
        {0, 2, 1, DisplayMode::power},     // Sondu: its power view
        {5, 0, 0, DisplayMode::power},     // not identified yet: the view is offered, as with no demo
        {7, 10, 0, DisplayMode::power},    // no demo plays: an earlier instrument's record decides nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.demoModel));
        host.alerts.clear();
        state.commonSettings.displayMode = DisplayMode::spectrum;
        state.demoSettings.demoModel = c.demoModel;
        state.hardware.product = c.family;
        state.hardware.supportsPower = c.supportsPower;
        bar->onSwitchButton();
        EXPECT_EQ(state.commonSettings.displayMode, c.displayModeAfter);
        EXPECT_EQ(host.alerts.size(), c.displayModeAfter == DisplayMode::spectrum ? 1u : 0u);
    }
    state.commonSettings.displayMode = DisplayMode::spectrum;
    state.demoSettings.demoModel = model;
    state.hardware = HardwareInfo{};
}

TEST_F(MenuBarTest, NarrowDemoButtonTurnsIntoSettingsWhenHeldAndAlwaysWithAnInstrument)
{
    MenuBar* bar = makeBar(500.0f);
    using Type = kite::ui::Widget::TouchEventType;
    bar->onDemoSettingsTouch(static_cast<int>(Type::BEGAN));
    bar->toggleSettings(1.0f); // the one-second timer fires while held
    EXPECT_EQ(normalImage(bar->demoButton()), "SettingsIconUnselected.png");
    bar->onDemoSettingsTouch(static_cast<int>(Type::ENDED));
    bar->toggleSettings(1.0f); // flipped back by the next long press
    bar->onDemoSettingsTouch(static_cast<int>(Type::ENDED));
    state.deviceConnected = true;
    bar->onDemoSettingsTouch(static_cast<int>(Type::ENDED));
    const std::vector<int> expected{ToolbarHost::SettingsMenu, ToolbarHost::DemoMenu, ToolbarHost::SettingsMenu};
    EXPECT_EQ(host.menus, expected);

    // The status area says what is connected, and nothing without it.
    bar->onStatusButton();
    state.deviceConnected = false;
    bar->onStatusButton();
    EXPECT_EQ(host.alerts.size(), kite::Application::getInstance() ? 1u : 0u);
    EXPECT_EQ(usage::value(state, usage::buttonPresses), 4u);
}

// An instrument that left the bus keeps its place as connected while the
// program waits for it, and no demo runs: the toolbar offers the Demo menu
// meanwhile, on a narrow bar in the Settings button's place and on a wide
// one beside Settings, and the instrument's Settings again once the wait
// is over.
TEST_F(MenuBarTest, WhileAnInstrumentIsAwaitedTheDemoIsOffered)
{
    for (const float width : {500.0f, 960.0f}) {
        SCOPED_TRACE(width);
        host.menus.clear();
        MenuBar* bar = makeBar(width);
        const bool wide = bar->isWide();
        const auto tapDemo = [&] {
            if (wide)
                bar->onDemoButton();
            else
                bar->onDemoSettingsTouch(static_cast<int>(kite::ui::Widget::TouchEventType::ENDED));
        };
        const char* const instrumentFace = wide ? "BlankIcon.png" : "SettingsIconUnselected.png";
        state.deviceConnected = true;
        bar->setConnected(!MenuBar::offersDemo(state));
        EXPECT_EQ(normalImage(bar->demoButton()), instrumentFace);
        tapDemo();

        state.instrumentAwaited = true;
        EXPECT_TRUE(MenuBar::offersDemo(state));
        bar->setConnected(!MenuBar::offersDemo(state));
        EXPECT_EQ(normalImage(bar->demoButton()), "DemoIconUnselected.png");
        tapDemo();

        state.instrumentAwaited = false;
        bar->setConnected(!MenuBar::offersDemo(state));
        EXPECT_EQ(normalImage(bar->demoButton()), instrumentFace);
        tapDemo();
        state.deviceConnected = false;
        const std::vector<int> narrow{ToolbarHost::SettingsMenu, ToolbarHost::DemoMenu, ToolbarHost::SettingsMenu};
        EXPECT_EQ(host.menus, wide ? std::vector<int>{ToolbarHost::DemoMenu} : narrow);
        bar->removeFromParentAndCleanup(true);
    }
    state.instrumentAwaited = false;
}

TEST_F(MenuBarTest, AnOpenCapturePanelDisablesTheLeftButtonsAndClosingItEnablesThemAll)
{
    MenuBar* bar = makeBar(960.0f);
    const std::vector<kite::ui::Button*> left{bar->spectrumButton(), bar->cursorsButton(), bar->measureButton(),
                                              bar->triggerButton(),  bar->spacerButton(),  bar->demoButton(),
                                              bar->settingsButton()};
    bar->openCapturePanel(false);
    frames(2); // the slide runs as an action
    bar->updateMenuBar();
    ASSERT_TRUE(bar->isCapturePanelOpen());
    for (kite::ui::Button* button : left) {
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(button->isEnabled());
    }
    bar->closeCapturePanel(false);
    frames(2);
    bar->updateMenuBar();
    for (kite::ui::Button* button : left)
        EXPECT_TRUE(button->isEnabled());
}

TEST_F(MenuBarTest, TouchesAreRefusedWhileTheCapturePanelSlides)
{
    MenuBar* bar = makeBar(960.0f);
    const kite::Rect box = bar->pauseButton()->getBoundingBox();
    const kite::Vec2 onPause = bar->middleGroup()->convertToWorldSpace(box.origin) + kite::Vec2(5.0f, 5.0f);
    const kite::Vec2 onHandle = bar->convertToWorldSpace(kite::Vec2(5.0f, 5.0f));
    bar->bounceClosedCapturePanel(); // out and back to where it is now
    EXPECT_TRUE(bar->isSliding());
    EXPECT_FALSE(bar->onPauseTouchBegan(onPause, 1000));
    EXPECT_FALSE(bar->onHandleTouchBegan(onHandle, 1000));
    for (int step = 0; step < 20; ++step) // the bounce is over in under a second
        stage.director->getActionManager()->update(0.05f);
    EXPECT_FALSE(bar->isSliding());
    EXPECT_TRUE(bar->onPauseTouchBegan(onPause, 3000));
    bar->onPauseTouchCancelled();
}

} // namespace
