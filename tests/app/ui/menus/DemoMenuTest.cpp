/*
 * Checks the demo menu first through its static tables, which turn picker rows into model and
 * signal numbers and back, then through the open menu. The fixture puts a main scene under the
 * menus, opens the menu and works its pickers. Tests seed the demo settings in the shared state
 * before they choose, since the outcome depends on what was stored. They then read the settings
 * back and compare the link requests recorded in calls. TearDown restores the shared state for the
 * next test.
 */
#include "../../../support/MenusOnScene.h"
#include "MainSceneHooks.h"
#include "MenuStage.h"

#include "../../AppDelegateTestSupport.h"

#include "services/Localization.h"
#include "ui/Button.h"
#include "ui/Text.h"
#include "ui/dialogs/PickerViewMenu.h"
#include "ui/menus/DemoMenu.h"
#include "ui/scene/main/MainScene.h"

#include <string>
#include <tuple>
#include <vector>

namespace {

using kite::Rect;
using menus_test::MenuStage;

TEST(DemoMenuTables, ModelRowsAndTitles)
{
    // Indexed by row. Only rows 3 and 4 differ from their model: row 3 is model 4 and row 4 is
    // model 3, so tests below choose row 3 to get model 4.
    const std::vector<int> models{0, 1, 2, 4, 3, 5, 6};
    for (int row = 0; row < 7; ++row) {
        EXPECT_EQ(DemoMenu::modelForRow(row), models[static_cast<size_t>(row)]) << row;
        EXPECT_EQ(DemoMenu::rowForModel(models[static_cast<size_t>(row)]), row) << row;
    }
    // Out of range gives 0, which is also a real row and model, so the result alone does not show
    // that the input was unknown.
    EXPECT_EQ(DemoMenu::modelForRow(7), 0);
    EXPECT_EQ(DemoMenu::rowForModel(9), 0);
    EXPECT_EQ(DemoMenu::modelTitle(2), LOCALIZE("DEMO_HDWR_SONDU_Tern"));
    EXPECT_EQ(DemoMenu::modelTitle(5), LOCALIZE("DEMO_HDWR_SONDU_Tern_V2"));
    EXPECT_EQ(DemoMenu::modelTitle(7), "Unknown");
    EXPECT_EQ(DemoMenu::signalTitle(10), LOCALIZE("DEMO_SIGNAL_TYPE_315MHZ"));
    EXPECT_EQ(DemoMenu::signalTitle(12), "Unknown");
    EXPECT_EQ(DemoMenu::signalTitle(-1), "Unknown");
}

// model, row, the signal of that row, and back.
TEST(DemoMenuTables, SignalsOfferedByEachModel)
{
    // Indexed by model; the last entry is model 7, which has no title and offers no signals.
    const std::vector<int> counts{4, 4, 2, 6, 2, 2, 1, 0};
    for (int model = 0; model < 8; ++model)
        EXPECT_EQ(DemoMenu::signalCountForModel(model), counts[static_cast<size_t>(model)]) << model;
    const std::vector<std::tuple<int, int, int>> cases{
        {0, 0, 0},  {0, 3, 3}, {1, 2, 2}, {2, 0, 0}, {2, 1, 1}, {3, 0, 4}, {3, 5, 9}, {4, 0, 10},
        {4, 1, 11}, {5, 1, 1}, {6, 0, 1}, {6, 3, 1}, {0, 4, 0}, {3, 6, 0}, {7, 0, 0},
    };
    for (const auto& [model, row, signal] : cases) {
        EXPECT_EQ(DemoMenu::signalTypeForRow(model, row), signal) << model << " row " << row;
        // The way back holds only for offered rows. Model 0 has four, so row 4 falls back to
        // signal 0, and that signal leads to row 0, not 4.
        if (row < DemoMenu::signalCountForModel(model) && model != 6) {
            EXPECT_EQ(DemoMenu::rowForSignalType(model, signal), row) << model << " signal " << signal;
        }
    }
    // Model 3 offers signals 4 to 9, so signal 1 has no row there and the first one is taken.
    EXPECT_EQ(DemoMenu::rowForSignalType(3, 1), 0);
    EXPECT_EQ(DemoMenu::rowForSignalType(6, 1), 0);
}

// model, stored signal, what it plays.
TEST(DemoMenuTables, SignalsAModelCannotPlayFallBack)
{
    // The fallback differs by model: 1 for model 0, 4 for model 3, 10 for model 4. Model 6 keeps a
    // stored 0 although its picker offers only signal 1, and the unknown model 7 leaves the signal
    // as it is.
    const std::vector<std::tuple<int, int, int>> cases{
        {0, 3, 3},   {0, 4, 1},   {1, 11, 1}, {2, 1, 1}, {2, 2, 1}, {3, 4, 4}, {3, 1, 4}, {3, 10, 4},
        {4, 10, 10}, {4, 11, 11}, {4, 1, 10}, {5, 3, 1}, {6, 0, 0}, {6, 1, 1}, {6, 4, 1}, {7, 9, 9},
    };
    for (const auto& [model, signal, played] : cases)
        EXPECT_EQ(DemoMenu::validSignalType(model, signal), played) << model << " " << signal;
}

// The demo menu over the main scene, whose link hooks record; the scene
// saves its settings into a scratch home when it leaves.
class DemoMenuTest : public MenuStage {
protected:
    void SetUp() override
    {
        // The fixture's own hold, so main outlives its removal from the stage until TearDown
        // releases it.
        main->retain();
        menus_test::recordLinkRequests(*main, calls, false);
        stage.scene->addChild(main);
        kite::test::showMenusOn(main);
        controller->showMenu(8, Rect(400, 0, 100, 75));
        advance(0.5f);
        menu = dynamic_cast<DemoMenu*>(controller->getMenus().front());
    }
    void TearDown() override
    {
        // The menus go first, while the scene they are shown on is still in place.
        controller->removeAllMenus();
        kite::test::hideMenus();
        stage.scene->removeChild(main, true);
        main->release();
        state.demoSettings = demoBefore;
        state.spectrumSettings.subGhzRegion = regionBefore;
        state.deviceConnected = false;
        state.instrumentAwaited = false;
    }

    // Opens a picker with its button, turns its wheel to the row and
    // closes it, as a person does.
    void choose(bool model, int row)
    {
        model ? menu->onModelButton() : menu->onSignalButton();
        auto* picker = dynamic_cast<PickerViewMenu*>(controller->getMenus().back());
        // A failure here leaves only this helper; the calling test goes on to its own checks.
        ASSERT_NE(picker, nullptr);
        frame();
        advance(0.6f);
        turnAndChoose(picker, {row});
        // The picker reports its rows as it closes, so the choice reaches the menu here and not
        // when the wheel turns.
        controller->hideTopMenu(false);
        advance(0.1f);
        frame();
    }

    // Declared before main, so the scratch home exists when the scene is created and outlasts it.
    ScratchHome home;
    MainScene* main = MainScene::create();
    DemoMenu* menu = nullptr;
    std::vector<std::string> calls;
    // Copied while the fixture is constructed, before SetUp or a test body can change the state.
    const DemoSettings demoBefore = state.demoSettings;
    const SubGhzRegion regionBefore = state.spectrumSettings.subGhzRegion;
};

TEST_F(DemoMenuTest, ButtonsShowTheStoredModelAndSignal)
{
    ASSERT_NE(menu, nullptr);
    state.demoSettings.demoModel = 2;
    state.demoSettings.demoScenario = 1;
    // The settings were written behind the menu's back, so the buttons show them only after an
    // update is asked for and a frame has run.
    menu->setNeedsContentUpdate();
    frame();
    EXPECT_EQ(menu->getModelButton()->getTitleText(), LOCALIZE("DEMO_HDWR_SONDU_Tern"));
    EXPECT_EQ(menu->getSignalButton()->getTitleText(), LOCALIZE("DEMO_SIGNAL_TYPE_WIFI"));
    const float width = menu->getContentSize().width - 10;
    // The model button leaves room for the signal row's title (item 2), not for its own.
    EXPECT_FLOAT_EQ(menu->getModelButton()->getContentSize().width + menu->getItemSpacing(),
                    width - menu->getContentItems().at(2)->getChildren().at(0)->getContentSize().width);
    // The titles take the size of their text at the menu's font size, which
    // the controller gives after the labels are made.
    kite::ui::Text* probe = MenuLayer::createLabel(LOCALIZE("DEMO_SIGNAL_TYPE_TITLE") + " ", menu->getFontSize());
    ASSERT_NE(probe, nullptr);
    for (ssize_t row = 0; row < 3; ++row)
        EXPECT_FLOAT_EQ(menu->getContentItems().at(row)->getChildren().at(0)->getContentSize().height,
                        probe->getContentSize().height)
            << row;
    EXPECT_FLOAT_EQ(menu->getContentItems().at(2)->getChildren().at(0)->getContentSize().width,
                    probe->getContentSize().width);
}

TEST_F(DemoMenuTest, TheSubGhzModelTakesItsSignalAndRestartsTheDemo)
{
    state.demoSettings.demoModel = 0;
    state.demoSettings.demoScenario = 1;
    // Row 3 is model 4, which cannot play the stored signal 1, so its first signal, 10, is stored
    // and the region follows to 315 MHz.
    choose(true, 3);
    EXPECT_EQ(state.demoSettings.demoModel, 4);
    EXPECT_EQ(state.demoSettings.demoScenario, 10);
    EXPECT_EQ(state.spectrumSettings.subGhzRegion, SubGhzRegion::Band315MHz);
    EXPECT_EQ(calls, std::vector<std::string>{"restart"});
    EXPECT_EQ(menu->getPickerKind(), 0);

    calls.clear();
    choose(false, 1);
    EXPECT_EQ(state.demoSettings.demoScenario, 11);
    EXPECT_EQ(state.spectrumSettings.subGhzRegion, SubGhzRegion::Band433MHz);
    EXPECT_EQ(calls, std::vector<std::string>{"restart"}) << "a sub-GHz signal starts the demo again";
}

TEST_F(DemoMenuTest, TheSameModelAgainChangesNothing)
{
    state.demoSettings.demoModel = 2;
    state.demoSettings.demoScenario = 0;
    choose(true, 2);
    EXPECT_EQ(state.demoSettings.demoModel, 2);
    EXPECT_TRUE(calls.empty());
}

// Offered while an instrument that left the bus is awaited, the menu's
// pick is the person's choice of the demo over the wait, even of the model
// or signal already chosen: it restarts the link, which gives the wait up.
// With the instrument back while the menu was open, a pick is kept for the
// next demo and leaves the instrument's stream alone.
TEST_F(DemoMenuTest, APickWhileAnInstrumentIsAwaitedStartsTheDemo)
{
    state.demoSettings.demoModel = 2;
    state.demoSettings.demoScenario = 0;
    state.deviceConnected = true;
    state.instrumentAwaited = true;
    choose(true, 2);
    EXPECT_EQ(calls, std::vector<std::string>{"restart"}) << "the same model";
    calls.clear();
    // Without the wait, this same pick on model 2 records a settings change instead of a restart,
    // as the next test shows.
    choose(false, 1);
    EXPECT_EQ(state.demoSettings.demoScenario, 1);
    EXPECT_EQ(calls, std::vector<std::string>{"restart"}) << "a signal";

    calls.clear();
    // The device stays connected; clearing the wait alone stands for the instrument's return.
    state.instrumentAwaited = false;
    choose(true, 3);
    EXPECT_EQ(state.demoSettings.demoModel, 4) << "kept for the next demo";
    EXPECT_TRUE(calls.empty()) << "the instrument back on the bus streams on";
}

TEST_F(DemoMenuTest, WifiOnModelTwoResendsTheSettingsWithClearedTraces)
{
    state.demoSettings.demoModel = 2;
    state.demoSettings.demoScenario = 0;
    choose(false, 1);
    EXPECT_EQ(state.demoSettings.demoScenario, 1);
    EXPECT_EQ(calls, std::vector<std::string>{"change 110"});
}

TEST_F(DemoMenuTest, The6GHzModelKeepsNoneStoredAndOffersOnlyWifi)
{
    state.demoSettings.demoModel = 0;
    state.demoSettings.demoScenario = 0;
    choose(true, 6);
    EXPECT_EQ(state.demoSettings.demoModel, 6);
    EXPECT_EQ(state.demoSettings.demoScenario, 0);
    // The menu supplies the rows of both pickers, so the signal picker must be open before its
    // rows are asked for. TearDown closes it.
    menu->onSignalButton();
    EXPECT_EQ(menu->numberOfRowsInComponent(0), 1);
    EXPECT_EQ(menu->titleForRow(0, 0), LOCALIZE("DEMO_SIGNAL_TYPE_WIFI"));
}

} // namespace
