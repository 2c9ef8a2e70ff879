#include "../../../support/MenusOnScene.h"
#include "ui/scene/MainScene.h"
#include "ui/scene/MenuBar.h"

#include "../views/ViewResources.h"

#include "base/Director.h"
#include "platform/GLView.h"
#include "state/AppState.h"
#include "ui/accesspoints/SSIDTableLayer.h"
#include "ui/dialogs/AlertViewLayer.h"
#include "ui/dialogs/MenuController.h"

#include <gtest/gtest.h>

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

TEST_F(MainSceneResizeTest, ResizeDismissesAlertsAndRebuildsTheToolbarFlownIn)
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
    EXPECT_TRUE(alert->isDismissed());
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

} // namespace
