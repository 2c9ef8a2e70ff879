/*
 * Adds a row of buttons above a picker's wheel and passes each press to the subclass by index.
 * initButtonRow needs the wheel's layout to exist already, since it takes it out and puts it back
 * below the row. The row and its buttons stay retained until the destructor, so the stored
 * pointers remain valid even when the menu's content is removed.
 */
#include "ui/dialogs/FileListPickerMenu.h"

#include "base/Director.h"
#include "services/Localization.h"
#include "state/AppState.h"
#include "ui/Button.h"
#include "ui/Layout.h"
#include "ui/ListView.h"

FileListPickerMenu::~FileListPickerMenu()
{
    if (buttonRow_) {
        buttonRow_->release();
    }
    for (kite::ui::Button* button : buttons_) {
        button->release();
    }
}

bool FileListPickerMenu::initButtonRow(const std::vector<std::string>& titleKeys)
{
    kite::ui::Layout* wheel = getColumnsLayout();
    // Emptying the menu could drop the wheel's last reference, so it is held until addContent has
    // taken it back.
    wheel->retain();
    removeAllContent();
    buttonRow_ = createHorizontalLayout();
    buttonRow_->retain();
    addContent(buttonRow_);
    for (size_t i = 0; i < titleKeys.size(); ++i) {
        kite::ui::Button* button = createButton(localize(titleKeys[i]), getFontSize());
        button->retain();
        button->addTouchEventListener([this, i](kite::Ref*, kite::ui::Widget::TouchEventType type) {
            if (type == kite::ui::Widget::TouchEventType::ENDED) {
                onButton(i);
            }
        });
        buttonRow_->addChild(button);
        buttons_.push_back(button);
    }
    addContent(wheel);
    wheel->release();
    return true;
}

float FileListPickerMenu::getMenuWidth() const
{
    static constexpr float fractions[] = {0.9f, 0.6f, 0.5f};
    const int deviceClass = AppState::getInstance()->displayClass;
    // Checked before the array is indexed. In a visible width of 1000, class 1 gives 600.
    if (deviceClass < 0 || deviceClass > 2) {
        return 480.0f;
    }
    return fractions[deviceClass] * kite::Director::getInstance()->getVisibleSize().width;
}

void FileListPickerMenu::applyItemSpacing(kite::ui::Layout* row)
{
    if (row == getColumnsLayout()) {
        PickerViewMenu::applyItemSpacing(row);
        return;
    }
    MenuLayer::applyItemSpacing(row);
    if (row == buttonRow_) {
        refreshButtonLooks();
    }
}
