#include "ui/dialogs/LabelInputMenu.h"

#include "base/Director.h"
#include "base/RefHolding.h"
#include "state/AppState.h"
#include "ui/EditBox.h"
#include "ui/Layout.h"
#include "ui/Text.h"
#include "ui/dialogs/MenuController.h"

using kite::Size;

namespace {

// The gap the edit box leaves at the row's end.
constexpr float kEditBoxInset = 10.0f;
// The edit box's height over its font size.
constexpr float kEditBoxExtraHeight = 15.0f;

} // namespace

LabelInputMenu* LabelInputMenu::create() { return createNode<LabelInputMenu>(); }

LabelInputMenu::~LabelInputMenu()
{
    if (editBox_) {
        editBox_->setDelegate(nullptr);
    }
    kite::releaseAndClear(editBox_);
    kite::releaseAndClear(label_);
    kite::releaseAndClear(row_);
}

bool LabelInputMenu::init()
{
    if (!MenuLayer::init()) {
        return false;
    }
    kite::assignRetained(row_, createHorizontalLayout());
    kite::assignRetained(label_, createLabel("LABEL: ", getFontSize()));
    kite::assignRetained(editBox_, createEditBox("", "", getFontSize()));
    if (!row_ || !label_ || !editBox_) {
        return false;
    }
    addContent(row_);
    editBox_->setMaxLength(kMaxLength);
    editBox_->setDelegate(this);
    editBox_->setInputMode(kite::ui::EditBox::InputMode::SINGLE_LINE);
    row_->addChild(label_);
    row_->addChild(editBox_);
    return true;
}

float LabelInputMenu::getMenuWidth() const
{
    const float visibleWidth = kite::Director::getInstance()->getVisibleSize().width;
    switch (AppState::getInstance()->displayClass) {
    case 0:
        return 0.75f * visibleWidth;
    case 1:
    case 2:
        return 0.6f * visibleWidth;
    default:
        return 576.0f;
    }
}

void LabelInputMenu::applyItemSpacing(kite::ui::Layout* row)
{
    MenuLayer::applyItemSpacing(row);
    if (row != row_) {
        return;
    }
    const kite::ui::Margin& margin = getMargin();
    const float available =
        getMenuWidth() - margin.left - margin.right - (label_->getContentSize().width + getItemSpacing());
    const int fontSize = static_cast<int>(getFontSize());
    editBox_->setFontSize(fontSize);
    editBox_->setContentSize(Size(available - kEditBoxInset, static_cast<float>(fontSize) + kEditBoxExtraHeight));
}

void LabelInputMenu::reportClose()
{
    LabelInputMenuDelegate* delegate = delegate_.get();
    if (delegate && !closeReported_) {
        closeReported_ = true;
        delegate->labelInputMenuDidClose(this);
    }
}

void LabelInputMenu::willClose() { reportClose(); }

void LabelInputMenu::onExit()
{
    reportClose();
    MenuLayer::onExit();
}

void LabelInputMenu::onEnter()
{
    MenuLayer::onEnter();
    // Typing right after the menu opens goes into the field.
    if (!isClosing()) {
        editBox_->openKeyboard();
    }
}

void LabelInputMenu::editBoxEditingDidEndWithAction(kite::ui::EditBox*, EditBoxEndAction action)
{
    if (action == EditBoxEndAction::RETURN || action == EditBoxEndAction::CANCEL) {
        close(action == EditBoxEndAction::CANCEL);
    }
}

void LabelInputMenu::onDialogKey(DialogKey key)
{
    if (key != DialogKey::none) {
        close(key == DialogKey::cancel);
    }
}

void LabelInputMenu::close(bool givenUp)
{
    MenuController* controller = MenuController::getInstance();
    const std::vector<MenuLayer*>& menus = controller->getMenus();
    if (menus.empty() || menus.back() != this || isClosing()) {
        return;
    }
    if (givenUp) {
        closeReported_ = true;
    }
    controller->hideTopMenu(true);
}

void LabelInputMenu::setLabelText(const std::string& text)
{
    label_->setString(text);
    setNeedsContentUpdate();
}

void LabelInputMenu::setText(const std::string& text) { editBox_->setText(text.c_str()); }

std::string LabelInputMenu::getText() const { return editBox_ ? editBox_->getText() : std::string(); }

void LabelInputMenu::setPlaceholder(const std::string& text) { editBox_->setPlaceHolder(text.c_str()); }
