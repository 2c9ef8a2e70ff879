#include "ui/menus/FilePickerViewMenu.h"

#include "base/Director.h"
#include "services/AppFiles.h"
#include "services/Localization.h"
#include "services/UsageCounters.h"
#include "state/AppState.h"
#include "ui/Button.h"
#include "ui/Layout.h"
#include "ui/ListView.h"
#include "ui/menus/MenuController.h"
#include "ui/menus/StoredFiles.h"

#include <algorithm>

namespace {

struct TitleLimits {
    size_t limit;
    size_t head;
    size_t tail;
};

TitleLimits titleLimitsForClass(int deviceClass)
{
    return deviceClass == 0 ? TitleLimits{37, 17, 17} : TitleLimits{42, 19, 20};
}

} // namespace

FilePickerViewMenu* FilePickerViewMenu::create()
{
    return createNode<FilePickerViewMenu>();
}

FilePickerViewMenu::~FilePickerViewMenu()
{
    for (kite::Ref* node : {static_cast<kite::Ref*>(buttonRow_), static_cast<kite::Ref*>(selectButton_),
                            static_cast<kite::Ref*>(cancelButton_)}) {
        if (node) {
            node->release();
        }
    }
}

bool FilePickerViewMenu::init()
{
    if (!PickerViewMenu::init()) {
        return false;
    }
    kite::ui::Layout* wheel = getColumnsLayout();
    wheel->retain();
    removeAllContent();
    setDataSource(this);

    buttonRow_ = createHorizontalLayout();
    buttonRow_->retain();
    addContent(buttonRow_);
    selectButton_ = createButton(localize("FILE_PICKER_SELECT_BUTTON"), getFontSize());
    cancelButton_ = createButton(localize("FILE_PICKER_CANCEL_BUTTON"), getFontSize());
    const std::pair<kite::ui::Button*, Result> buttons[] = {{selectButton_, selected}, {cancelButton_, cancelled}};
    for (const auto& [button, how] : buttons) {
        button->retain();
        button->addTouchEventListener([this, how = how](kite::Ref*, kite::ui::Widget::TouchEventType type) {
            if (type == kite::ui::Widget::TouchEventType::ENDED) {
                close(how);
            }
        });
        buttonRow_->addChild(button);
    }

    addContent(wheel);
    wheel->release();
    return true;
}

void FilePickerViewMenu::close(Result how)
{
    if (result_ != closedOutside) {
        return;
    }
    result_ = how;
    setNeedsContentUpdate();
    usage::increment(*AppState::getInstance(), usage::buttonPresses);
    MenuController::getInstance()->hideTopMenu(true);
}

float FilePickerViewMenu::getMenuWidth() const
{
    const float visibleWidth = kite::Director::getInstance()->getVisibleSize().width;
    switch (AppState::getInstance()->displayClass) {
    case 0:
        return 0.9f * visibleWidth;
    case 1:
        return 0.6f * visibleWidth;
    case 2:
        return 0.5f * visibleWidth;
    default:
        return 480.0f;
    }
}

void FilePickerViewMenu::applyItemSpacing(kite::ui::Layout* row)
{
    if (row == getColumnsLayout()) {
        PickerViewMenu::applyItemSpacing(row);
        return;
    }
    MenuLayer::applyItemSpacing(row);
    if (row == buttonRow_) {
        setButtonSelected(selectButton_, false);
        setButtonSelected(cancelButton_, false);
    }
}

std::string FilePickerViewMenu::getSelectedFilePath() const
{
    const std::vector<int> rows = getSelectedRows();
    if (rows.empty() || rows.front() < 0 || static_cast<size_t>(rows.front()) >= files_.size()) {
        return {};
    }
    return appDataDirectory() + files_[static_cast<size_t>(rows.front())];
}

int FilePickerViewMenu::numberOfComponents()
{
    files_ = listRegularFiles(appDataDirectory());
    std::erase_if(files_, [](const std::string& name) { return !hasExtension(name, "db"); });
    return 1;
}

int FilePickerViewMenu::numberOfRowsInComponent(int)
{
    return static_cast<int>(files_.size());
}

std::string FilePickerViewMenu::titleForRow(int, int row)
{
    const TitleLimits limits = titleLimitsForClass(AppState::getInstance()->displayClass);
    return storedFileTitle(files_, row, limits.limit, limits.head, limits.tail);
}
