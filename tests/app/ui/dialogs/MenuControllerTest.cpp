/*
 * Drives the menu controller through a scene: opening by toolbar type, placement against an
 * anchor, stacking, the ways of closing, screen capture and the sizes per device class. Menus hang
 * on a dim backdrop, and the controller keeps a stack in which a covered menu stays listed though
 * it is off the tree. Closing takes effect in a later frame, so many tests check the stack both
 * before and after advance(). Plain menus of a chosen size stand in where the real content would
 * not matter.
 */
#include "../../../support/MenusOnScene.h"
#include "../menus/MenuStage.h"

#include "2d/LayerColor.h"
#include "ui/Layout.h"
#include "ui/dialogs/MenuLayer.h"
#include "ui/menus/SpectrumMenu.h"
#include "ui/scene/toolbar/MenuBar.h"

#include <vector>

namespace {

using kite::Rect;
using kite::Size;
using kite::Vec2;
using menus_test::MenuStage;

// A menu of a chosen width and content height.
class SizedMenu : public MenuLayer {
public:
    static SizedMenu* create(float width, float contentHeight)
    {
        SizedMenu* menu = createNode<SizedMenu>();
        menu->width_ = width;
        kite::ui::Layout* row = MenuLayer::createHorizontalLayout();
        kite::ui::Widget* filler = kite::ui::Widget::create();
        // Switched off before the size is set, so the filler keeps the given size instead of
        // adapting to its content.
        filler->ignoreContentAdaptWithSize(false);
        filler->setContentSize(Size(10, contentHeight));
        row->addChild(filler);
        menu->addContent(row);
        return menu;
    }
    float getMenuWidth() const override { return width_; }

private:
    // Holds until create() writes the requested width, so code run during createNode sees 384.
    float width_ = 384.0f;
};

// Shows the menus on the stage's scene but opens none, so a test starts with an empty stack and
// the toolbar in place.
class MenuControllerTest : public MenuStage {
protected:
    void SetUp() override { kite::test::showMenusOn(stage.scene); }
};

TEST_F(MenuControllerTest, ShowMenuPutsTheFirstSpectrumMenuOverTheDimBackdrop)
{
    const Rect anchor(300, 0, 100, 75);
    controller->showMenu(0, anchor);
    ASSERT_EQ(controller->getMenus().size(), 1u);
    kite::LayerColor* backdrop = controller->getBackdrop();
    ASSERT_NE(backdrop, nullptr);
    EXPECT_EQ(backdrop->getParent(), stage.scene);
    EXPECT_EQ(backdrop->getLocalZOrder(), 75);
    EXPECT_EQ(backdrop->getOpacity(), 0) << "fades in";
    EXPECT_EQ(backdrop->getColor(), kite::Color3B(25, 25, 25));
    EXPECT_EQ(backdrop->getContentSize(), stage.scene->getContentSize());

    MenuLayer* menu = controller->getMenus().front();
    EXPECT_NE(dynamic_cast<SpectrumMenu*>(menu), nullptr);
    EXPECT_EQ(menu->getParent(), backdrop);
    EXPECT_EQ(menu->getLocalZOrder(), 80);
    EXPECT_EQ(menu->getContentSize().width, 384.0f);
    // Centred on the anchor, standing on it, as tall as its rows.
    EXPECT_EQ(menu->getPosition(), Vec2(350 - 192, 75));
    EXPECT_EQ(menu->getContentSize().height, menu->getContentHeight());
    EXPECT_GT(menu->getContentSize().height, 10.0f);
    EXPECT_EQ(menu->getFontSize(), 16.0f);
    EXPECT_EQ(menu->getItemSpacing(), 2.5f);
    EXPECT_EQ(menu->getSectionSpacing(), 8.0f);
    EXPECT_TRUE(menu->getMargin().equals(kite::ui::Margin(5, 5, 5, 5)));
    EXPECT_EQ(controller->getCurrentMenuType(), 0);
    EXPECT_TRUE(controller->getLastAnchor().equals(anchor));

    // Half a second covers the fade in; the backdrop settles at 217 and stays partly see-through,
    // while the menu becomes opaque.
    advance(0.5f);
    EXPECT_EQ(backdrop->getOpacity(), 217);
    EXPECT_EQ(menu->getOpacity(), 255);
}

TEST_F(MenuControllerTest, EveryToolbarTypeOpensItsMenuAndTheOthersNothing)
{
    // Nothing opens for these types, so the stack stays empty and needs no clearing between them.
    for (int type : {6, 11, 12, -1}) {
        controller->showMenu(type, Rect(0, 0, 10, 10));
        EXPECT_TRUE(controller->getMenus().empty()) << type;
        EXPECT_EQ(controller->getBackdrop(), nullptr);
        EXPECT_EQ(controller->getCurrentMenuType(), MenuController::kNoMenu);
    }
    for (int type : {0, 1, 2, 3, 4, 5, 7, 8, 9, 10}) {
        controller->showMenu(type, Rect(400, 0, 10, 10));
        ASSERT_EQ(controller->getMenus().size(), 1u) << type;
        EXPECT_EQ(controller->getCurrentMenuType(), type);
        // Needed before the next type: with a menu still open, showMenu would close it and open
        // nothing. The removal takes effect without a frame.
        controller->removeAllMenus();
    }
}

TEST_F(MenuControllerTest, PlacementKeepsTwoPointsFromTheEdgesWhenTheMenuFits)
{
    struct Case {
        Rect anchor;
        float width;
        Vec2 position;
    };
    // The view is 960 wide. The first anchor's centre, 25, would put the left edge at 25 - 192 =
    // -167, so it moves to 2. The second's, 930, would put the right edge at 1122, so x becomes
    // 574. For the width of 1000 both margins cannot hold, and the left one wins.
    const std::vector<Case> cases{
        {Rect(0, 0, 50, 75), 384, Vec2(2, 75)},                // left of the edge
        {Rect(900, 10, 60, 40), 384, Vec2(960 - 2 - 384, 50)}, // right of the edge
        {Rect(400, 0, 100, 75), 384, Vec2(450 - 192, 75)},     // fits
        {Rect(400, 0, 100, 75), 1000, Vec2(2, 75)},            // wider than the view: runs off the right
    };
    for (const Case& c : cases) {
        controller->addMenu(SizedMenu::create(c.width, 20), c.anchor);
        ASSERT_EQ(controller->getMenus().size(), 1u);
        EXPECT_EQ(controller->getMenus().front()->getPosition(), c.position) << c.anchor.origin.x;
        controller->removeAllMenus();
    }
}

TEST_F(MenuControllerTest, TallMenuTakesTheHeightAboveTheMenuBar)
{
    ASSERT_NE(kite::test::shownToolbar(), nullptr);
    controller->addMenu(SizedMenu::create(384, 2000), Rect(400, 0, 100, 75));
    // The content asks for 2000, but the menu gets what the 600 high view leaves above the 75 high
    // bar, 525.
    EXPECT_EQ(controller->getMenus().front()->getContentSize().height, 600.0f - 75.0f);
}

TEST_F(MenuControllerTest, SecondToolbarPressClosesEverythingAfterTheFade)
{
    controller->showMenu(0, Rect(400, 0, 100, 75));
    advance(0.5f);
    // The type and anchor of this press have no effect on the open menu: the recorded type stays 0
    // until the removal.
    controller->showMenu(3, Rect(100, 0, 100, 75));
    EXPECT_EQ(controller->getMenus().size(), 1u) << "closes, opens nothing";
    EXPECT_EQ(controller->getCurrentMenuType(), 0) << "reset only when the removal runs";
    advance(0.6f);
    EXPECT_TRUE(controller->getMenus().empty());
    EXPECT_EQ(controller->getBackdrop(), nullptr);
    EXPECT_EQ(controller->getCurrentMenuType(), MenuController::kNoMenu);
}

TEST_F(MenuControllerTest, SubMenuOpensAtTheLastAnchorAndGivesWayBackOnClose)
{
    controller->showMenu(0, Rect(400, 0, 100, 75));
    advance(0.5f);
    MenuLayer* lower = controller->getMenus().front();
    SizedMenu* sub = SizedMenu::create(288, 40);
    // Keeps the menu alive after the controller lets go of it, so its parent can still be read
    // below.
    sub->retain();
    controller->addMenu(sub, Rect::ZERO);
    ASSERT_EQ(controller->getMenus().size(), 2u);
    // The zero rectangle falls back to the last anchor, centred at 450; half of 288 is 144, so x
    // is 306. The height of 50 in the next check is the content's 40 plus margins of 5 above and
    // below.
    EXPECT_EQ(sub->getPosition(), Vec2(450 - 144, 75));
    EXPECT_EQ(sub->getContentSize(), Size(288, 50));
    advance(0.6f);
    EXPECT_EQ(lower->getParent(), nullptr) << "faded and detached, still on the stack";
    EXPECT_EQ(sub->getOpacity(), 255);

    controller->hideTopMenu(true);
    // Closing runs in two stages: this advance takes the upper menu off and puts the lower one
    // back on the backdrop, and the second one lets the lower menu fade in.
    advance(0.6f);
    ASSERT_EQ(controller->getMenus().size(), 1u);
    EXPECT_EQ(sub->getParent(), nullptr);
    EXPECT_EQ(lower->getParent(), controller->getBackdrop());
    advance(0.6f);
    EXPECT_EQ(lower->getOpacity(), 255);
    EXPECT_EQ(controller->getCurrentMenuType(), 0) << "the toolbar menu is still open";
    sub->release();
}

TEST_F(MenuControllerTest, MenuPushedWhileTheTopOneClosesStaysOnTop)
{
    controller->showMenu(0, Rect(400, 0, 100, 75));
    SizedMenu* second = SizedMenu::create(288, 40);
    controller->addMenu(second, Rect::ZERO);
    advance(0.6f);
    second->retain();
    controller->hideTopMenu(true);
    // Stops partway through the fade, so the third menu arrives while the second is still on the
    // stack.
    advance(0.2f);
    SizedMenu* third = SizedMenu::create(200, 40);
    controller->addMenu(third, Rect::ZERO);
    advance(0.6f);
    // The first and third remain. The finished close has to remove the menu it began with, since
    // popping whatever is on top by then would take the third.
    ASSERT_EQ(controller->getMenus().size(), 2u);
    EXPECT_EQ(controller->getMenus().back(), third);
    EXPECT_EQ(third->getParent(), controller->getBackdrop());
    EXPECT_EQ(second->getParent(), nullptr);
    second->release();
}

TEST_F(MenuControllerTest, ClosingTheOnlyMenuWithoutAnimationStillWaitsForTheFrame)
{
    controller->showMenu(9, Rect(400, 0, 100, 75));
    controller->hideTopMenu(false);
    EXPECT_EQ(controller->getMenus().size(), 1u);
    // A frame with no elapsed time is enough, as the removal waits for the frame and not for a
    // duration.
    advance(0.0f);
    EXPECT_TRUE(controller->getMenus().empty());
    EXPECT_EQ(controller->getBackdrop(), nullptr);
}

TEST_F(MenuControllerTest, TouchOutsideTheMenuClosesItButNotWhileTheBackdropFades)
{
    controller->showMenu(0, Rect(400, 0, 100, 75));
    // The point lies left of the menu, which starts at x 258. This first tap comes before any
    // frame, while the backdrop is still fading in, and is ignored.
    tap(20, 580);
    advance(0.6f);
    ASSERT_EQ(controller->getMenus().size(), 1u) << "the backdrop was fading in";
    tap(20, 580);
    advance(0.6f);
    EXPECT_TRUE(controller->getMenus().empty());
}

TEST_F(MenuControllerTest, MenuAtAPointIsPlacedThereUnclampedAndLeavesTheAnchor)
{
    controller->showMenu(0, Rect(400, 0, 100, 75));
    // Through addMenu, an x of -30 would have been moved to 2. Here the point is taken as given,
    // and the anchor that later submenus fall back to stays that of the toolbar menu.
    controller->addMenuAtPoint(SizedMenu::create(288, 20), Vec2(-30, 200));
    ASSERT_EQ(controller->getMenus().size(), 2u);
    EXPECT_EQ(controller->getMenus().back()->getPosition(), Vec2(-30, 200));
    EXPECT_TRUE(controller->getLastAnchor().equals(Rect(400, 0, 100, 75)));
}

TEST_F(MenuControllerTest, SceneCarriesTheMenuBarAndTheSameSceneChangesNothing)
{
    MenuBar* bar = kite::test::shownToolbar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getParent(), stage.scene);
    EXPECT_EQ(bar->getLocalZOrder(), 70);
    EXPECT_EQ(bar->getContentSize(), Size(960, 75));
    EXPECT_EQ(bar->getPosition(), Vec2::ZERO);
    EXPECT_EQ(bar->getDeviceClass(), 3);
    // Showing the menus on the scene they are already on must keep the same bar, not build a
    // second.
    kite::test::showMenusOn(stage.scene);
    EXPECT_EQ(kite::test::shownToolbar(), bar);
    kite::test::hideMenus();
    EXPECT_EQ(kite::test::shownToolbar(), nullptr);
    EXPECT_EQ(controller->getScene(), nullptr);
    // Looks the bar up by address only, since it may no longer exist after the menus were hidden.
    EXPECT_FALSE(stage.scene->getChildren().contains(bar));
}

TEST_F(MenuControllerTest, LeavingTheSceneFadesTheMenusOutAndDropsTheBar)
{
    controller->showMenu(0, Rect(400, 0, 100, 75));
    advance(0.5f);
    // The bar goes at once, while the menu and backdrop need the fade to finish before they are
    // removed.
    kite::test::hideMenus();
    EXPECT_EQ(kite::test::shownToolbar(), nullptr);
    EXPECT_EQ(controller->getMenus().size(), 1u) << "removed after the fade";
    advance(0.6f);
    EXPECT_TRUE(controller->getMenus().empty());
    EXPECT_EQ(controller->getBackdrop(), nullptr);
    EXPECT_EQ(controller->getCurrentMenuType(), MenuController::kNoMenu);
}

TEST_F(MenuControllerTest, CaptureHidesTheMenusAndRestoresThem)
{
    controller->showMenu(0, Rect(400, 0, 100, 75));
    advance(0.5f);
    // No frame runs between these calls, so hiding and restoring must act at once. The backdrop
    // has to return to its own 217, not to the menu's 255.
    controller->hideForCapture();
    EXPECT_EQ(controller->getMenus().front()->getOpacity(), 0);
    EXPECT_EQ(controller->getBackdrop()->getOpacity(), 0);
    controller->restoreAfterCapture();
    EXPECT_EQ(controller->getMenus().front()->getOpacity(), 255);
    EXPECT_EQ(controller->getBackdrop()->getOpacity(), 217);
}

TEST_F(MenuControllerTest, MetricsByDeviceClass)
{
    struct Case {
        int deviceClass;
        MenuController::ClassMetrics metrics;
    };
    // The rows hold bar height, section spacing and font size. Class 3 gives 75, 8 and 16, the
    // values the tests above see on the stage.
    for (const Case& c : {Case{0, {49, 5, 16}}, Case{1, {49, 6, 14}}, Case{2, {75, 8, 18}}, Case{3, {75, 8, 16}}}) {
        const MenuController::ClassMetrics m = MenuController::metricsForClass(c.deviceClass);
        EXPECT_EQ(m.menuBarHeight, c.metrics.menuBarHeight);
        EXPECT_EQ(m.sectionSpacing, c.metrics.sectionSpacing);
        EXPECT_EQ(m.fontSize, c.metrics.fontSize);
        // metricsForClass takes the class as an argument, whereas the controller's bar height
        // follows the current display class, so both routes are compared.
        state.displayClass = c.deviceClass;
        EXPECT_EQ(controller->getMenuBarHeight(), c.metrics.menuBarHeight);
    }
}

} // namespace
