/*
 * Checks menu items on their own, without a menu or touches: the tests call selected, unselected,
 * activate and setEnabled directly and look at scale, colour, visible images and callback counts.
 * The fixture builds the items and sprites, counts activations through the callbacks it hands out,
 * and moves actions forward by updating the director's action manager. An item has to be in the
 * stage's running scene before its press animation can advance. The default font of MenuItemFont
 * is static state shared by the tests, so the fixture puts it back.
 */
#include "../../support/TempFolder.h"
#include "DrawingStage.h"

#include "2d/ActionManager.h"
#include "2d/Label.h"
#include "2d/MenuItem.h"
#include "2d/MenuItemSprite.h"
#include "2d/Sprite.h"
#include "renderer/Image.h"
#include "renderer/Texture2D.h"

#include <gtest/gtest.h>

namespace kite::test {

namespace {

class MenuItemTest : public DrawingStage {
protected:
    ~MenuItemTest() override
    {
        // One test changes these static defaults and another run of it expects these very values
        // for an item made beforehand, so they are restored even when a check fails.
        MenuItemFont::setFontName("Marker Felt");
        MenuItemFont::setFontSize(32);
    }

    MenuItemLabel* labelItem(const std::string& text = "Scan")
    {
        return MenuItemLabel::create(Label::createWithSystemFont(text, "", 20.0f), [this](Ref*) { ++activations; });
    }
    // Steps the director's actions (its scene runs, so they are live).
    void step(float seconds)
    {
        // The time is split into four updates: step(0.2f) runs four of 0.05 seconds each.
        for (int i = 0; i < 4; ++i) {
            stage.director->getActionManager()->update(seconds / 4);
        }
    }
    Sprite* sprite(float width = 10, float height = 10)
    {
        Sprite* made = Sprite::create();
        made->setContentSize(Size(width, height));
        return made;
    }

    int activations = 0;
};

TEST_F(MenuItemTest, ADisabledLabelItemIgnoresPressesAndActivation)
{
    MenuItemLabel* item = labelItem();
    stage.scene->addChild(item);
    item->setEnabled(false);
    item->selected();
    EXPECT_FALSE(item->isSelected());
    // No running action means that the refused press did not start the zoom either.
    EXPECT_EQ(item->getNumberOfRunningActions(), 0);
    item->unselected();
    item->activate();
    EXPECT_EQ(activations, 0);
    item->setEnabled(true);
    item->activate();
    EXPECT_EQ(activations, 1);
}

TEST_F(MenuItemTest, DisablingGreysTheItemAndEnablingBringsItsColourBack)
{
    MenuItemLabel* item = labelItem();
    item->setColor(Color3B(255, 0, 0));
    item->setEnabled(true);
    EXPECT_EQ(item->getColor(), Color3B(255, 0, 0)) << "the current value changes nothing";
    item->setEnabled(false);
    EXPECT_EQ(item->getColor(), Color3B(126, 126, 126));
    EXPECT_EQ(item->getLabel()->getDisplayedColor(), Color3B(126, 126, 126)) << "the colour reaches the label";
    // Disabling twice must not store the grey as the colour to bring back; otherwise the enabling
    // below would give 126, 126, 126 instead of red.
    item->setEnabled(false);
    EXPECT_EQ(item->getColor(), Color3B(126, 126, 126));
    item->setEnabled(true);
    EXPECT_EQ(item->getColor(), Color3B(255, 0, 0));
}

TEST_F(MenuItemTest, PressingZoomsFromTheRestingScaleAndBack)
{
    MenuItemLabel* item = labelItem();
    stage.scene->addChild(item);
    item->setScale(2);
    item->selected();
    step(0.2f);
    // A press zooms to 1.2 times the resting scale: 2 × 1.2 = 2.4.
    EXPECT_FLOAT_EQ(item->getScale(), 2.4f);
    item->unselected();
    step(0.2f);
    EXPECT_FLOAT_EQ(item->getScale(), 2.0f);

    item->selected();
    // Only 0.05 seconds pass between the two presses. If the second press took the scale of that
    // moment as the resting one, the zoom could end at a value other than 2.4.
    step(0.05f);
    item->selected();
    step(0.2f);
    EXPECT_FLOAT_EQ(item->getScale(), 2.4f) << "the second press keeps 2 as the resting scale";
    item->activate();
    EXPECT_FLOAT_EQ(item->getScale(), 2.0f) << "activation snaps back";
    EXPECT_EQ(item->getNumberOfRunningActions(), 0);
}

TEST_F(MenuItemTest, TextItemsFollowTheirTextAndTheDefaultsOfTheirTime)
{
    MenuItemLabel* item = labelItem("a");
    const float narrow = item->getContentSize().width;
    item->setString("a much longer text");
    EXPECT_EQ(item->getString(), "a much longer text");
    EXPECT_GT(item->getContentSize().width, narrow);
    EXPECT_EQ(item->getContentSize(), item->getLabel()->getContentSize());

    // An item takes the static defaults when it is created, so changing them afterwards affects
    // the second item and leaves this one at Marker Felt, 32.
    MenuItemFont* before = MenuItemFont::create("x");
    MenuItemFont::setFontName("Menlo");
    MenuItemFont::setFontSize(12);
    MenuItemFont* after = MenuItemFont::create("x");
    EXPECT_EQ(before->getItemFontName(), "Marker Felt");
    EXPECT_EQ(before->getItemFontSize(), 32);
    EXPECT_EQ(after->getItemFontName(), "Menlo");
    EXPECT_EQ(after->getItemFontSize(), 12);
    after->setItemFontSize(40);
    EXPECT_EQ(static_cast<Label*>(after->getLabel())->getSystemFontSize(), 40.0f);
    // Changing an item's font size changes its label's size, and the item has to follow, or its
    // area would no longer match the text.
    EXPECT_EQ(after->getContentSize(), after->getLabel()->getContentSize());
}

TEST_F(MenuItemTest, ASpriteItemShowsTheImageOfItsState)
{
    Sprite* normal = sprite(30, 20);
    Sprite* pressed = sprite(50, 50);
    Sprite* disabled = sprite();
    MenuItemSprite* item = MenuItemSprite::create(normal, pressed, disabled);
    EXPECT_EQ(item->getContentSize(), Size(30, 20)) << "the normal image gives the size";
    // Gives one letter for each visible image, in the order N, S, D, so a single letter proves
    // that the other two are hidden. The sprites are captured by reference and read anew at each
    // call.
    const auto shown = [&] {
        return std::string(normal->isVisible() ? "N" : "") + (pressed->isVisible() ? "S" : "") +
               (disabled->isVisible() ? "D" : "");
    };
    EXPECT_EQ(shown(), "N");
    item->selected();
    EXPECT_EQ(shown(), "S");
    item->unselected();
    EXPECT_EQ(shown(), "N");
    item->setEnabled(false);
    EXPECT_EQ(shown(), "D");
    item->setSelectedImage(normal);
    EXPECT_EQ(item->getSelectedImage(), pressed) << "the normal image is never taken for another slot";
    // The extra reference keeps the sprite valid for the parent check after the item has let go of
    // it.
    disabled->retain();
    item->setDisabledImage(nullptr);
    EXPECT_EQ(disabled->getParent(), nullptr);
    EXPECT_TRUE(normal->isVisible()) << "disabled without a disabled image shows the normal one";
    disabled->release();

    MenuItemImage* image = MenuItemImage::create();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getNormalImage(), nullptr);
    // The variable is pointed at a new sprite here, so the visibility check below is about the
    // image item and not the sprite item above.
    image->setNormalImage(normal = sprite(8, 8));
    image->selected();
    EXPECT_TRUE(normal->isVisible()) << "no selected image: the normal one stays";
}

TEST_F(MenuItemTest, ATogglesActivationShowsTheNextItemBeforeTheCallback)
{
    Vector<MenuItem*> items;
    for (int i = 0; i < 3; ++i) {
        items.pushBack(labelItem(std::string(1, static_cast<char>('a' + i))));
    }
    // The callback reads this variable by reference, so it is declared before the toggle exists;
    // it is assigned before anything activates.
    MenuItemToggle* toggle = nullptr;
    std::vector<unsigned> seen;
    toggle = MenuItemToggle::createWithCallback([&](Ref*) { seen.push_back(toggle->getSelectedIndex()); }, items);
    EXPECT_EQ(toggle->getSelectedIndex(), 0u);
    EXPECT_EQ(toggle->getChildrenCount(), 1);
    toggle->setSelectedIndex(2);
    // From index 2 of three items the next one wraps round to 0, and the callback already sees the
    // new index.
    toggle->activate();
    EXPECT_EQ(seen, (std::vector<unsigned>{0}));
    EXPECT_EQ(toggle->getSelectedItem(), items.at(0));
    // The item just left is detached from the toggle, which has only the selected item as its
    // child.
    EXPECT_EQ(items.at(2)->getParent(), nullptr);
    toggle->setSelectedIndex(7);
    EXPECT_EQ(toggle->getSelectedIndex(), 0u) << "an index past the items changes nothing";

    toggle->setEnabled(false);
    // Disabling reaches the two items that are not shown as well, so a later switch cannot bring
    // up an enabled one.
    for (MenuItem* sub : items) {
        EXPECT_FALSE(sub->isEnabled());
        EXPECT_EQ(sub->getColor(), Color3B(126, 126, 126));
    }

    MenuItemToggle* single = MenuItemToggle::create(labelItem("only"));
    single->setCallback([this](Ref*) { ++activations; });
    MenuItem* only = single->getSelectedItem();
    // With one item the next is the same item again, and the callback still runs.
    single->activate();
    EXPECT_EQ(single->getSelectedItem(), only);
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(MenuItemToggle::create()->getSelectedItem(), nullptr);
}

TEST_F(MenuItemTest, AnAtlasFontItemIsSizedByItsCells)
{
    TempFolder folder;
    // A solid image of 32 × 8 pixels at 4 bytes each holds four cells of 8 × 8, the first standing
    // for '0'. The text "012" therefore measures 3 × 8 = 24 by 8.
    std::vector<unsigned char> pixels(32 * 8 * 4, 255);
    auto* image = new Image;
    ASSERT_TRUE(image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 32, 8, 8, false));
    // The item loads its atlas by path, so the image has to be written to disk first; the
    // temporary folder stays in scope until the test ends.
    ASSERT_TRUE(image->saveToFile(folder / "digits.png", false));
    image->release();
    MenuItemAtlasFont* item =
        MenuItemAtlasFont::create("012", folder / "digits.png", 8, 8, '0', [this](Ref*) { ++activations; });
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->getLabel(), nullptr);
    EXPECT_EQ(item->getContentSize(), Size(24, 8));
    EXPECT_EQ(item->getString(), "012");
    item->activate();
    EXPECT_EQ(activations, 1);
}

} // namespace

} // namespace kite::test
