/*
 * Adds a history selection menu to the stage's scene and checks the geometry of its overlay: its
 * size, the row of square buttons at the top left and the two bubbles at the right edge. The one
 * test creates the menu, hands it to the controller and runs a frame before it reads the overlay.
 */
#include "../../../support/MenusOnScene.h"
#include "MenuStage.h"

#include "2d/Sprite.h"
#include "ui/Button.h"
#include "ui/menus/SelectHistoryMenu.h"

namespace {

using menus_test::MenuStage;

class SelectHistoryMenuTest : public MenuStage {
protected:
    void TearDown() override { controller->removeAllMenus(); }
};

TEST_F(SelectHistoryMenuTest, OverlayFillsTheMenuWithButtonsTopLeftAndBubblesRight)
{
    kite::test::showMenusOn(stage.scene);
    int first = 0;
    SelectHistoryMenu* menu = SelectHistoryMenu::create(&first, nullptr);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->getMenuWidth(), 950.0f);
    controller->addMenu(menu, kite::Rect::ZERO);
    frame();
    advance(0.1f);
    SelectHistoryMenuOverlay* overlay = menu->getOverlay();
    ASSERT_NE(overlay, nullptr);
    // Taken from the controller's bar height, so the expected top edge moves with the bar.
    const float height = 600.0f - (controller->getMenuBarHeight() + 20.0f);
    EXPECT_EQ(overlay->getContentSize().width, 940.0f);
    EXPECT_EQ(overlay->getContentSize().height, height);

    const float top = height - 10.0f;
    const kite::ui::Button* buttons[] = {overlay->getSaveButton(), overlay->getCancelButton(),
                                         overlay->getWaveformButton()};
    // Steps of 35 put the 25 wide buttons at x = 10, 45 and 80, which leaves gaps of 10.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(buttons[i]->getPosition(), kite::Vec2(10.0f + 35.0f * static_cast<float>(i), top)) << i;
        EXPECT_EQ(buttons[i]->getContentSize(), kite::Size(25.0f, 25.0f));
    }
    EXPECT_EQ(overlay->getLowerBubble()->getPosition(), kite::Vec2(930.0f, 10.0f));
    EXPECT_EQ(overlay->getUpperBubble()->getPosition(), kite::Vec2(930.0f, top));
    // The lower-right quarter of the 64-pixel map.
    EXPECT_EQ(overlay->getUpperBubble()->getTextureRect(), kite::Rect(32.0f, 32.0f, 32.0f, 32.0f));
}

} // namespace
