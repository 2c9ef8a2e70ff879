#include "../../../support/MenusOnScene.h"
#include "DataFolder.h"
#include "MenuStage.h"

#include "base/EventKeyboard.h"
#include "base/EventListenerKeyboard.h"
#include "base/EventListenerMouse.h"
#include "ui/ListView.h"
#include "ui/ScrollView.h"
#include "ui/connection/ConnectionPopoverLayer.h"
#include "ui/dialogs/AlertViewLayer.h"
#include "ui/dialogs/LabelInputMenu.h"
#include "ui/dialogs/LabelInputMenuDelegate.h"
#include "ui/dialogs/PickerViewMenu.h"
#include "ui/menus/FilePickerViewMenu.h"

#include <string>
#include <vector>

namespace {

using kite::Rect;
using kite::Size;
using kite::Vec2;
using Key = kite::EventKeyboard::KeyCode;
using Lines = std::vector<std::string>;
using menus_test::MenuStage;

// One wheel of rows "0" ... "n-1"; it records the rows it closes on.
struct KeyedRows : PickerViewDataSource, PickerViewDelegate {
    int numberOfComponents() override { return 1; }
    int numberOfRowsInComponent(int) override { return count; }
    std::string titleForRow(int, int row) override { return std::to_string(row); }
    void pickerViewMenuDidClose(PickerViewMenu* picker) override { closed.push_back(picker->getSelectedRows()); }

    int count = 8;
    std::vector<std::vector<int>> closed;
};

struct DialogAnswers : AlertViewDelegate, LabelInputMenuDelegate {
    void alertViewButtonClicked(AlertViewLayer*, int buttonIndex) override { buttons.push_back(buttonIndex); }
    void labelInputMenuDidClose(LabelInputMenu* menu) override { names.push_back(menu->getText()); }

    std::vector<int> buttons;
    Lines names;
};

// Keys and the wheel as the window sends them, through the dispatcher,
// with the views of the window stood in for by a node under everything
// that records what reaches it.
class DialogKeysTest : public MenuStage {
protected:
    void SetUp() override
    {
        kite::test::showMenusOn(stage.scene);
        behind = kite::Node::create();
        auto* keys = kite::EventListenerKeyboard::create();
        keys->onKeyPressed = [this](Key, kite::Event*) { heard.push_back("key"); };
        auto* wheel = kite::EventListenerMouse::create();
        wheel->onMouseScroll = [this](kite::EventMouse*) { heard.push_back("wheel"); };
        stage.dispatcher->addEventListenerForNode(keys, behind);
        stage.dispatcher->addEventListenerForNode(wheel, behind);
        stage.scene->addChild(behind, 0);
    }
    // The pickers and label inputs tell their delegates as they leave.
    void TearDown() override { controller->removeAllMenus(); }

    void press(Key code)
    {
        kite::EventKeyboard down(code, true);
        stage.dispatcher->dispatchEvent(&down);
        kite::EventKeyboard up(code, false);
        stage.dispatcher->dispatchEvent(&up);
    }
    // What the views behind heard of an arrow key and a wheel notch.
    Lines heardBehind()
    {
        heard.clear();
        press(Key::KEY_UP);
        stage.wheel(480, 300, 1);
        return heard;
    }
    void openToolbarMenu()
    {
        controller->showMenu(0, Rect(400, 0, 100, 75));
        advance(0.6f);
    }
    PickerViewMenu* openPicker(int selected)
    {
        PickerViewMenu* picker = PickerViewMenu::push(&rows, &rows);
        if (picker)
            picker->setSelectedRows({selected});
        frame();
        advance(0.6f);
        return picker;
    }
    AlertViewLayer* showAlert(const std::string& cancel, const Lines& others, int escapeIndex)
    {
        AlertViewLayer* alert = AlertViewLayer::create("Title", "Message", cancel, others);
        alert->setDelegate(&answers);
        alert->setEscapeIndex(escapeIndex);
        alert->show();
        advance(0.4f);
        return alert;
    }
    // A notch of the wheel over the middle of a picker's wheel.
    void turnPicker(PickerViewMenu* picker, float notches)
    {
        kite::ui::ListView* column = picker->getColumnLists().at(0);
        const Size size = column->getContentSize();
        const Vec2 middle = column->convertToWorldSpace(Vec2(size.width / 2, size.height / 2));
        stage.wheel(middle.x, middle.y, notches);
    }
    size_t openMenus() const { return controller->getMenus().size(); }

    kite::Node* behind = nullptr;
    Lines heard;
    KeyedRows rows;
    DialogAnswers answers;
};

// The views under a menu, a picker, an alert or the connection popover
// hear no key and no wheel; the wheel over a picker under an alert leaves
// the picker as it is until the alert goes.
TEST_F(DialogKeysTest, OnlyTheTopMostTakesKeysAndTheWheel)
{
    EXPECT_EQ(heardBehind(), (Lines{"key", "wheel"})) << "with nothing open the views hear both";
    openToolbarMenu();
    EXPECT_TRUE(heardBehind().empty()) << "a toolbar menu";
    PickerViewMenu* picker = openPicker(3);
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(heardBehind().empty()) << "a picker";

    AlertViewLayer* alert = showAlert("", {"OK"}, AlertViewLayer::kNoButton);
    EXPECT_TRUE(heardBehind().empty()) << "an alert";
    turnPicker(picker, 1);
    press(Key::KEY_ESCAPE);
    EXPECT_EQ(picker->getCurrentRows(), std::vector<int>{3}) << "the wheel under the alert";
    EXPECT_EQ(openMenus(), 2u) << "Escape went to the alert, not the picker";
    EXPECT_EQ(answers.buttons, std::vector<int>{0});
    EXPECT_TRUE(alert->isDismissed());
    advance(0.5f);
    turnPicker(picker, 1);
    EXPECT_EQ(picker->getCurrentRows(), std::vector<int>{4}) << "the picker on top again";

    controller->removeAllMenus();
    ConnectionPopoverLayer* popover = ConnectionPopoverLayer::create();
    popover->setContentSize(Size(960, 600));
    stage.scene->addChild(popover, 99);
    EXPECT_TRUE(heardBehind().empty()) << "the connection popover";
    popover->removeFromParentAndCleanup(true);
    EXPECT_EQ(heardBehind(), (Lines{"key", "wheel"}));
}

// Return presses the first other button (the only one, Yes, OK) or the
// cancel button of an alert that has no other; Escape the cancel button,
// the escape button it was given, or its only button.
TEST_F(DialogKeysTest, ReturnAndEscapeOnEachKindOfAlert)
{
    constexpr int none = AlertViewLayer::kNoButton;
    constexpr int cancel = AlertViewLayer::kCancelIndex;
    const struct {
        const char* name;
        const char* cancelTitle;
        Lines others;
        int escapeIndex;
        Key key;
        int pressed;
    } cases[] = {
        {"the only button, Return", "", {"OK"}, none, Key::KEY_ENTER, 0},
        {"the only button, Escape", "", {"OK"}, none, Key::KEY_ESCAPE, 0},
        {"Cancel and Yes, Return", "Cancel", {"Yes"}, none, Key::KEY_KP_ENTER, 0},
        {"Cancel and Yes, Escape", "Cancel", {"Yes"}, none, Key::KEY_ESCAPE, cancel},
        {"Cancel alone, Return", "Cancel", {}, none, Key::KEY_ENTER, cancel},
        {"Yes and No, Return", "", {"Yes", "No"}, 1, Key::KEY_ENTER, 0},
        {"Yes and No, Escape", "", {"Yes", "No"}, 1, Key::KEY_ESCAPE, 1},
        {"two buttons and no escape, Escape", "", {"OK", "Website"}, none, Key::KEY_ESCAPE, none},
        {"another key", "Cancel", {"Yes"}, none, Key::KEY_SPACE, none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answers.buttons.clear();
        AlertViewLayer* alert = showAlert(c.cancelTitle, c.others, c.escapeIndex);
        ASSERT_NE(alert->getParent(), nullptr);
        press(c.key);
        EXPECT_EQ(answers.buttons, c.pressed == none ? std::vector<int>{} : std::vector<int>{c.pressed});
        EXPECT_EQ(alert->isDismissed(), c.pressed != none);
        alert->dismiss(cancel);
        advance(0.5f);
    }
}

// Return takes the picker's rows in the band, Escape gives up what the
// wheel turned to; a file picker's Select and Cancel, a name field's
// text or nothing; a toolbar menu closes on Escape and stays on Return.
TEST_F(DialogKeysTest, ReturnAndEscapeOnPickersAndMenus)
{
    openToolbarMenu();
    PickerViewMenu* picker = openPicker(3);
    ASSERT_NE(picker, nullptr);
    turnPicker(picker, 1);
    turnPicker(picker, 1);
    EXPECT_EQ(picker->getCurrentRows(), std::vector<int>{5});
    press(Key::KEY_ESCAPE);
    advance(0.6f);
    EXPECT_EQ(rows.closed, std::vector<std::vector<int>>(1)) << "Escape chooses nothing";
    picker = openPicker(3);
    turnPicker(picker, 1);
    turnPicker(picker, -1);
    turnPicker(picker, -1);
    EXPECT_EQ(picker->getCurrentRows(), std::vector<int>{2}) << "a notch each way";
    press(Key::KEY_ENTER);
    advance(0.6f);
    EXPECT_EQ(rows.closed.back(), std::vector<int>{2}) << "Return chooses the row in the band";
    EXPECT_EQ(openMenus(), 1u);

    menus_test::DataFolder folder;
    folder.write("a.db");
    folder.write("b.db");
    for (const auto& [key, result] :
         {std::pair{Key::KEY_ENTER, FilePickerViewMenu::selected}, {Key::KEY_ESCAPE, FilePickerViewMenu::cancelled}}) {
        FilePickerViewMenu* files = FilePickerViewMenu::create();
        files->retain();
        controller->addMenu(files, Rect::ZERO);
        frame();
        advance(0.6f);
        press(key);
        EXPECT_EQ(files->getResult(), result);
        advance(0.6f);
        EXPECT_EQ(openMenus(), 1u);
        files->release();
    }

    for (const auto& [key, names] : {std::pair{Key::KEY_ESCAPE, Lines{}}, {Key::KEY_ENTER, Lines{"Lab"}}}) {
        LabelInputMenu* name = LabelInputMenu::create();
        name->setText("Lab");
        name->setDelegate(&answers);
        controller->addMenu(name, Rect::ZERO);
        advance(0.6f);
        press(key);
        advance(0.6f);
        EXPECT_EQ(answers.names, names);
        EXPECT_EQ(openMenus(), 1u);
    }

    press(Key::KEY_ENTER);
    advance(0.6f);
    EXPECT_EQ(openMenus(), 1u) << "a toolbar menu has no default button";
    press(Key::KEY_ESCAPE);
    advance(0.6f);
    EXPECT_EQ(openMenus(), 0u);
}

// A menu taller than its room scrolls on the wheel, a notch each way, and
// the views behind it hear nothing of it.
TEST_F(DialogKeysTest, TheWheelScrollsAMenuTallerThanItsRoom)
{
    openToolbarMenu();
    MenuLayer* menu = controller->getMenus().front();
    menu->setContentSize(Size(menu->getContentSize().width, 120));
    frame();
    kite::ui::ScrollView* scroll = menu->getScrollView();
    const float top = scroll->getInnerContainerPosition().y;
    ASSERT_LT(top, -kite::ui::ScrollView::kDefaultWheelStep) << "the content is taller than the view";
    const Vec2 middle = menu->convertToWorldSpace(Vec2(menu->getContentSize().width / 2, 60));
    heard.clear();
    stage.wheel(middle.x, middle.y, 1);
    EXPECT_FLOAT_EQ(scroll->getInnerContainerPosition().y, top + kite::ui::ScrollView::kDefaultWheelStep);
    stage.wheel(middle.x, middle.y, -1);
    EXPECT_FLOAT_EQ(scroll->getInnerContainerPosition().y, top);
    EXPECT_TRUE(heard.empty());
}

} // namespace
