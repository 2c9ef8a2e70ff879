/*
 * Checks a one-row menu, a caption beside an edit box, pushed over an open toolbar menu: how its
 * row is laid out and what its delegate hears when it closes. The fixture opens the lower menu,
 * open() pushes the tested one above it, and a shared recorder keeps what the delegate was told.
 * Fades progress as a test calls advance(), so a check before an advance sees the start of a close
 * and one after it the settled stack.
 */
#include "../../../support/MenusOnScene.h"
#include "../menus/MenuStage.h"

#include "2d/LayerColor.h"
#include "ui/EditBox.h"
#include "ui/Layout.h"
#include "ui/Text.h"
#include "ui/dialogs/LabelInputMenu.h"
#include "ui/dialogs/LabelInputMenuDelegate.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using kite::Rect;
using kite::Size;
using menus_test::MenuStage;

// What the delegate saw each time it was told: the text, and whether the
// menu below was off the tree then.
struct Closes : LabelInputMenuDelegate {
    void labelInputMenuDidClose(LabelInputMenu* menu) override
    {
        // Copied here because the menu may be gone by the time a test reads the list.
        texts.push_back(menu->getText());
        // A null below records false, so a check for true also proves that there was a lower menu.
        belowOffTree.push_back(below && !below->getParent());
    }
    MenuLayer* below = nullptr;
    std::vector<std::string> texts;
    std::vector<bool> belowOffTree;
};

// The recorder is handed to menus as a raw pointer, so it must outlive the last close a menu can
// report.
class LabelInputMenuTest : public MenuStage {
protected:
    void SetUp() override
    {
        // The scene has to be in place before showMenu, and the half second lets the lower menu
        // finish fading in before a test pushes another over it.
        kite::test::showMenusOn(stage.scene);
        controller->showMenu(0, Rect(400, 0, 100, 75));
        advance(0.5f);
        closes.below = controller->getMenus().front();
    }
    // Runs before the fixture's members are destroyed, so a menu still open cannot report to a
    // recorder that no longer exists.
    void TearDown() override { controller->removeAllMenus(); }

    // Pushed in the order the menus use.
    LabelInputMenu* open(const std::string& caption, const std::string& text)
    {
        LabelInputMenu* menu = LabelInputMenu::create();
        menu->setLabelText(caption);
        menu->setText(text);
        menu->setPlaceholder("Name");
        menu->setDelegate(&closes);
        // The zero rectangle stands for the anchor of the last toolbar menu, here the one from
        // SetUp.
        controller->addMenu(menu, Rect::ZERO);
        return menu;
    }

    Closes closes;
};

TEST_F(LabelInputMenuTest, RowIsTheCaptionAndAnEditBoxFillingTheRest)
{
    LabelInputMenu* menu = open("ACCOUNT: ", "");
    frame();
    kite::ui::EditBox* box = menu->getEditBox();
    EXPECT_EQ(menu->getContentSize().width, 576);
    EXPECT_EQ(menu->getContentItems().size(), 1);
    EXPECT_EQ(menu->getRow()->getChildren().at(0), menu->getLabel());
    EXPECT_EQ(menu->getRow()->getChildren().at(1), box);
    EXPECT_EQ(menu->getLabel()->getString(), "ACCOUNT: ");
    EXPECT_EQ(box->getMaxLength(), 100);
    EXPECT_EQ(box->getInputMode(), kite::ui::EditBox::InputMode::SINGLE_LINE);
    EXPECT_STREQ(box->getPlaceHolder(), "Name");
    const float caption = menu->getLabel()->getContentSize().width;
    // The width is what the margins, the caption with its 2.5 spacing and a further 10 leave over:
    // a caption 80 wide would give 576 - 10 - 82.5 - 10 = 473.5.
    EXPECT_EQ(box->getContentSize(), Size(576 - 5 - 5 - (caption + 2.5f) - 10, 16 + 15));
    EXPECT_EQ(menu->getContentSize().height, 31 + 10) << "one row between the margins";
}

TEST_F(LabelInputMenuTest, LongCaptionNarrowsTheEditBoxAtTheNextLayout)
{
    LabelInputMenu* menu = open("A: ", "");
    frame();
    // Kept to show that the new caption alone does not resize the box.
    const float wide = menu->getEditBox()->getContentSize().width;
    menu->setLabelText("A MUCH LONGER CAPTION FOR THE FIELD: ");
    EXPECT_TRUE(menu->isContentDirty());
    EXPECT_FALSE(menu->isLayoutDirty()) << "the box keeps its width until the next layout";
    EXPECT_EQ(menu->getEditBox()->getContentSize().width, wide);
    // Changing the caption marks only the content dirty, so the layout has to be requested before
    // the frame can narrow the box.
    menu->setNeedsLayout();
    frame();
    const float grown = menu->getLabel()->getContentSize().width;
    EXPECT_GT(grown, 200);
    EXPECT_EQ(menu->getEditBox()->getContentSize().width, 576 - 10 - (grown + 2.5f) - 10);
}

TEST_F(LabelInputMenuTest, WidthByDeviceClass)
{
    LabelInputMenu* menu = LabelInputMenu::create();
    for (const auto& [cls, width] : std::vector<std::pair<int, float>>{{0, 720}, {1, 576}, {2, 576}, {3, 576}}) {
        // The same menu is asked again after the class changes, so the width must be worked out
        // per call and not stored at creation.
        state.displayClass = cls;
        EXPECT_EQ(menu->getMenuWidth(), width) << cls;
    }
}

// Every way the controller closes menus tells the delegate once, with the
// text, after the menu below left the tree.
TEST_F(LabelInputMenuTest, EveryWayOfClosingTellsTheDelegateOnceWithTheText)
{
    const std::vector<std::pair<const char*, std::function<void()>>> closers{
        {"a touch outside", [this] { tap(20, 580); }},
        {"a toolbar press", [this] { controller->showMenu(5, Rect(100, 0, 100, 75)); }},
        {"the scene leaving", [] { kite::test::hideMenus(); }},
        {"the program", [this] { controller->hideTopMenu(true); }},
    };
    for (const auto& [way, close] : closers) {
        SCOPED_TRACE(way);
        controller->removeAllMenus();
        // Called again by hand to rebuild the lower menu that removeAllMenus dropped, which also
        // points closes.below at the new one instead of the removed one.
        SetUp();
        // Cleared after the rebuild, so nothing recorded while the previous menus were removed
        // counts for this way of closing.
        closes.texts.clear();
        closes.belowOffTree.clear();
        open("LABEL: ", "Office 2");
        // Long enough for the lower menu to fade out and leave the tree, which the recorder then
        // sees as true.
        advance(0.6f);
        close();
        advance(0.6f);
        advance(0.6f);
        EXPECT_EQ(closes.texts, std::vector<std::string>{"Office 2"}) << "the initial text, untouched";
        EXPECT_EQ(closes.belowOffTree, std::vector<bool>{true});
        controller->removeAllMenus();
        // Removing what is left must not report the same close a second time.
        EXPECT_EQ(closes.texts.size(), 1u);
    }
}

// The text is taken as the close begins, while the menu below still fades
// out, not when the fades end (a minimised window runs none), and once.
TEST_F(LabelInputMenuTest, ClosingWhileTheMenuBelowStillFadesTellsTheDelegateAtOnce)
{
    LabelInputMenu* menu = open("LABEL: ", "");
    menu->setText("Lab");
    // With menus open, a toolbar press closes them instead of opening another, and no frame has
    // run before the next check.
    controller->showMenu(0, Rect(400, 0, 100, 75));
    EXPECT_EQ(closes.texts, std::vector<std::string>{"Lab"});
    advance(0.6f);
    EXPECT_TRUE(controller->getMenus().empty());
    EXPECT_EQ(closes.texts, std::vector<std::string>{"Lab"});
}

// Return confirms the typed text and Escape gives it up; a Tab or an end
// of editing elsewhere leaves the menu open.
TEST_F(LabelInputMenuTest, ReturnConfirmsAndEscapeCancels)
{
    using Action = kite::ui::EditBoxDelegate::EditBoxEndAction;
    const struct {
        Action action;
        bool closed;
        std::vector<std::string> told;
    } cases[] = {
        {Action::RETURN, true, {"x"}},
        {Action::CANCEL, true, {}},
        {Action::TAB_TO_NEXT, false, {}},
        {Action::UNKNOWN, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.action));
        // Drops what closing the leftover menu at the end of the previous case may have recorded.
        closes.texts.clear();
        LabelInputMenu* menu = open("LABEL: ", "x");
        advance(0.6f);
        menu->editBoxEditingDidEndWithAction(menu->getEditBox(), c.action);
        menu->editBoxReturn(menu->getEditBox());
        // A second end while it fades out closes nothing more.
        menu->editBoxEditingDidEndWithAction(menu->getEditBox(), c.action);
        advance(0.6f);
        // Only the address is compared, since a closed menu may already have been released.
        EXPECT_EQ(controller->getMenus().back() != menu, c.closed);
        EXPECT_EQ(closes.texts, c.told);
        if (!c.closed) {
            // A Tab or unknown end left the menu open, so it is closed here to leave just the
            // lower menu for the next case.
            controller->hideTopMenu(false);
            advance(0.6f);
        }
        EXPECT_EQ(controller->getMenus().size(), 1u);
    }
}

TEST_F(LabelInputMenuTest, WithoutADelegateClosesQuietly)
{
    LabelInputMenu* menu = LabelInputMenu::create();
    // The test holds its own reference because no controller or parent owns this menu, and it
    // calls the enter and exit steps by hand.
    menu->retain();
    menu->onEnter();
    menu->onExit();
    EXPECT_EQ(menu->getText(), "");
    menu->release();
}

} // namespace
