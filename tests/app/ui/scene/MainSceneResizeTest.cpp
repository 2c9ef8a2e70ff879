#include "../../../support/MenusOnScene.h"
#include "../../../support/ScratchSettings.h"
#include "../../../support/TempFolder.h"
#include "ui/scene/main/MainScene.h"
#include "ui/scene/toolbar/MenuBar.h"

#include "../views/ViewResources.h"

#include "base/Director.h"
#include "platform/GLView.h"
#include "state/AppState.h"
#include "ui/accesspoints/SSIDTableLayer.h"
#include "ui/dialogs/AlertViewLayer.h"
#include "ui/dialogs/MenuController.h"
#include "ui/dialogs/MenuLayer.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using kite::test::ViewLayerStage;

class MainSceneResizeTest : public ViewLayerStage {
protected:
    MainSceneResizeTest()
    {
        state.commonSettings.displayMode = DisplayMode::spectrum;
        state.displayClass = 3;
        view = stage.director->getOpenGLView();
        designBefore = view->getDesignResolutionSize();
        policy = view->getResolutionPolicy();
        scene = MainScene::create();
        scene->retain();
        scene->setContentSize(designBefore);
        kite::test::showMenusOn(scene);
    }
    ~MainSceneResizeTest() override
    {
        kite::test::hideMenus();
        scene->removeAllChildrenWithCleanup(true);
        scene->release();
        view->setDesignResolutionSize(designBefore.width, designBefore.height, policy);
        state.displayClass = 0;
    }

    void visit() { scene->visit(stage.director->getRenderer(), kite::Mat4::IDENTITY, 0); }
    // One frame of actions: a slide without animation lands on it.
    void step() { stage.director->getScheduler()->update(1.0f / 60.0f); }

    AppState& state = *AppState::getInstance();
    kite::GLView* view = nullptr;
    kite::Size designBefore;
    kite::ResolutionPolicy policy{};
    MainScene* scene = nullptr;
};

TEST_F(MainSceneResizeTest, UnchangedSizeOnlyVisits)
{
    MenuBar* bar = scene->menuBar();
    ASSERT_NE(bar, nullptr);
    bar->retain();
    visit();
    EXPECT_EQ(scene->menuBar(), bar);
    bar->release();
}

TEST_F(MainSceneResizeTest, ResizeKeepsAlertsAndRebuildsTheToolbarFlownIn)
{
    MenuBar* oldBar = scene->menuBar();
    ASSERT_NE(oldBar, nullptr);
    oldBar->retain(); // kept alive while compared
    oldBar->flyIn(false);
    AlertViewLayer* alert = AlertViewLayer::create("", "message", "Cancel", {"OK"});
    alert->retain();
    scene->addChild(alert, 100);
    for (SpectrumBandData& band : state.bands) {
        band.waterfallDirty = false;
        band.heatMapRebuild = false;
        band.heatMapChanged = false;
    }
    // The loader has just put fresh, uncumulated counts into one band.
    SpectrumBandData& fresh = state.bands[0];
    fresh.heatMapRebuild = true;
    scene->showSSIDTable();
    SSIDTableLayer* table = scene->ssidTableLayer();
    ASSERT_NE(table, nullptr);
    table->retain();

    view->setDesignResolutionSize(800.0f, 500.0f, policy);
    visit();
    EXPECT_EQ(scene->getContentSize().width, 800.0f);
    EXPECT_FALSE(alert->isDismissed());
    EXPECT_EQ(alert->getParent(), scene);
    EXPECT_EQ(alert->getContentSize(), stage.director->getWinSize());
    MenuBar* bar = scene->menuBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_NE(bar, oldBar);
    EXPECT_FLOAT_EQ(bar->getFlyPercent(), 0.0f);
    // Every heat map is filled again for the new layers; only counts that
    // were filled before count as cumulated.
    for (const SpectrumBandData& band : state.bands) {
        EXPECT_TRUE(band.waterfallDirty);
        EXPECT_TRUE(band.heatMapRebuild);
        EXPECT_EQ(band.heatMapChanged, &band != &fresh);
    }
    // The open table is made anew for the new size.
    ASSERT_NE(scene->ssidTableLayer(), nullptr);
    EXPECT_NE(scene->ssidTableLayer(), table);
    table->release();
    scene->hideSSIDTable();

    // A bar left fully open stays open through the next resize.
    bar->flyOut(false);
    view->setDesignResolutionSize(900.0f, 560.0f, policy);
    visit();
    EXPECT_FLOAT_EQ(scene->menuBar()->getFlyPercent(), 100.0f);
    alert->release();
    oldBar->release();
}

// A person who resizes the window keeps what they had open: the menu, where
// it was as far as the smaller window allows, and the capture panel.
TEST_F(MainSceneResizeTest, ResizeKeepsTheOpenMenuAndTheCapturePanel)
{
    // The scene's exit saves the settings: into a folder of the test's own.
    kite::test::TempFolder folder;
    kite::test::ScratchSettings settings(folder / "config", folder / "caches");
    // The toolbar's slides run only on a scene that runs.
    scene->onEnter();
    MenuController* menus = MenuController::getInstance();
    MenuBar* oldBar = scene->menuBar();
    ASSERT_NE(oldBar, nullptr);
    oldBar->openCapturePanel(false);
    step();
    ASSERT_TRUE(oldBar->isCapturePanelOpen());
    menus->showMenu(9, kite::Rect(designBefore.width - 100.0f, 0.0f, 100.0f, 75.0f));
    ASSERT_EQ(menus->getMenus().size(), 1u);
    MenuLayer* menu = menus->getMenus().front();
    menu->retain();

    view->setDesignResolutionSize(730.0f, 400.0f, policy);
    visit();
    step();
    ASSERT_EQ(menus->getMenus().size(), 1u);
    EXPECT_EQ(menus->getMenus().front(), menu);
    EXPECT_FALSE(menu->isClosing());
    ASSERT_NE(menus->getBackdrop(), nullptr);
    EXPECT_EQ(menus->getBackdrop()->getContentSize(), scene->getContentSize());
    const kite::Rect box(menu->getPosition(), menu->getContentSize());
    EXPECT_GE(box.getMinX(), 0.0f);
    EXPECT_LE(box.getMaxX(), 730.0f);
    EXPECT_GE(box.getMinY(), scene->menuBar()->getContentSize().height);
    EXPECT_LE(box.getMaxY(), 400.0f);
    ASSERT_NE(scene->menuBar(), nullptr);
    EXPECT_TRUE(scene->menuBar()->isCapturePanelOpen());
    menus->removeAllMenus();
    menu->release();
    scene->onExit();
    EXPECT_TRUE(std::filesystem::exists(folder / "config/morvane-scout/defaults.plist"));
}

// A toolbar menu stands on its button through every resize, smaller and
// larger alike: the toolbar is built anew for each size, and the menu and
// the sub-menu over it move to where the new bar puts the button, which
// stays lit. A sub-menu placed at a point of its own stays there.
TEST_F(MainSceneResizeTest, AnOpenMenuFollowsItsButtonThroughAShrinkAndAGrow)
{
    scene->onEnter();
    MenuController* menus = MenuController::getInstance();
    const auto settingsButton = [this] {
        MenuBar* bar = scene->menuBar();
        // A narrow bar opens the settings from its demo button.
        return bar->isWide() ? bar->settingsButton() : bar->demoButton();
    };
    const auto worldBox = [](kite::ui::Widget* button) {
        const kite::Rect box = button->getBoundingBox();
        return kite::Rect(button->getParent()->convertToWorldSpace(box.origin), box.size);
    };
    scene->menuBar()->flyOut(false);
    step();
    menus->showMenu(ToolbarHost::SettingsMenu, worldBox(settingsButton()));
    settingsButton()->setHighlighted(true);
    ASSERT_EQ(menus->getMenus().size(), 1u);
    MenuLayer* menu = menus->getMenus().front();
    menu->retain();

    const kite::Size sizes[] = {{730.0f, 400.0f}, {1400.0f, 900.0f}, {1024.0f, 700.0f}, {640.0f, 480.0f}};
    for (const kite::Size& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
        view->setDesignResolutionSize(size.width, size.height, policy);
        visit();
        step();
        ASSERT_EQ(menus->getMenus().size(), 1u);
        ASSERT_EQ(menus->getMenus().front(), menu);
        kite::ui::Widget* button = settingsButton();
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isHighlighted()) << "the open menu's button stays lit";
        const kite::Rect anchor = worldBox(button);
        const kite::Rect box(menu->getPosition(), menu->getContentSize());
        // Centred on the button, unless that would cross the window's side.
        const bool atSide = box.getMinX() <= 2.0f || box.getMaxX() >= size.width - 2.0f;
        if (!atSide) {
            EXPECT_NEAR(box.getMidX(), anchor.getMidX(), 0.5f);
        }
        EXPECT_LE(box.getMinX(), anchor.getMidX());
        EXPECT_GE(box.getMaxX(), anchor.getMidX());
        EXPECT_FLOAT_EQ(box.getMinY(), std::min(anchor.getMaxY(), size.height - box.size.height));
        EXPECT_LE(box.getMaxX(), size.width);
        EXPECT_LE(box.getMaxY(), size.height);
    }
    menus->removeAllMenus();
    menu->release();
    scene->onExit();
}

} // namespace
