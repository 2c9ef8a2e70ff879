/*
 * Runs a form of captioned edit boxes as a menu and reports its closing to the delegate at most
 * once. init makes the first row and addField further ones, both through makeField;
 * applyItemSpacing then divides the menu's width between caption and box. Return, cancel and the
 * dialog keys lead to close, which has the menu controller hide the menu, and willClose or onExit
 * reports it. Giving up marks the report as already made, so the delegate hears nothing.
 */
#include "ui/dialogs/LabelInputMenu.h"

#include "base/Director.h"
#include "base/RefHolding.h"
#include "state/AppState.h"
#include "ui/EditBox.h"
#include "ui/Layout.h"
#include "ui/Text.h"
#include "ui/dialogs/MenuController.h"
#include "ui/dialogs/MenuRows.h"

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
    for (Field& field : fields_) {
        if (field.editBox) {
            // Something else may still hold the edit box after the release below, and it must not
            // call back into a destroyed menu.
            field.editBox->setDelegate(nullptr);
        }
        kite::releaseAndClear(field.editBox);
        kite::releaseAndClear(field.label);
        kite::releaseAndClear(field.row);
    }
}

// Makes all three widgets or none: if one is missing, the others are released and fields_ stays as
// it was, so the other methods can use a stored field's pointers.
bool LabelInputMenu::makeField(const std::string& caption, float fontSize)
{
    Field field;
    kite::assignRetained(field.row, createHorizontalLayout());
    kite::assignRetained(field.label, createLabel(caption, fontSize));
    kite::assignRetained(field.editBox, createEditBox("", "", fontSize));
    if (!field.row || !field.label || !field.editBox) {
        kite::releaseAndClear(field.editBox);
        kite::releaseAndClear(field.label);
        kite::releaseAndClear(field.row);
        return false;
    }
    // The copy in fields_ takes over the references retained above; the destructor gives them
    // back.
    fields_.push_back(field);
    addContent(field.row);
    field.editBox->setMaxLength(kMaxLength);
    field.editBox->setDelegate(this);
    field.editBox->setInputMode(kite::ui::EditBox::InputMode::SINGLE_LINE);
    field.row->addChild(field.label);
    field.row->addChild(field.editBox);
    return true;
}

// setLabelText, setText and setPlaceholder reach this first field through front(), so they need an
// init that succeeded.
bool LabelInputMenu::init() { return MenuLayer::init() && makeField("LABEL: ", getFontSize()); }

size_t LabelInputMenu::addField(const std::string& caption, const std::string& text, const std::string& placeholder)
{
    if (!makeField(caption, getFontSize())) {
        return fields_.size();
    }
    kite::ui::EditBox* box = fields_.back().editBox;
    box->setText(text.c_str());
    box->setPlaceHolder(placeholder.c_str());
    // Every field of a form hands Tab on, the first one too.
    for (Field& field : fields_) {
        field.editBox->setTabEndsEditing(true);
    }
    return fields_.size() - 1;
}

// Takes effect at the next onEnter. An index without a field is ignored and the earlier choice
// stays.
void LabelInputMenu::setFocusedField(size_t field)
{
    if (field < fields_.size()) {
        focusedField_ = field;
    }
}

// A box that is not in the form gives the number of fields, which callers must test for before
// indexing.
size_t LabelInputMenu::fieldOf(const kite::ui::EditBox* box) const
{
    for (size_t i = 0; i < fields_.size(); ++i) {
        if (fields_[i].editBox == box) {
            return i;
        }
    }
    return fields_.size();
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
    for (Field& field : fields_) {
        if (row != field.row) {
            continue;
        }
        float captionWidth = field.label->getContentSize().width;
        // A form's edit boxes line up after the widest caption, measured
        // with a space after it so that a caption given exactly its width
        // does not wrap.
        if (fields_.size() > 1) {
            std::vector<std::string> captions;
            for (const Field& each : fields_) {
                captions.push_back(each.label->getString() + " ");
            }
            captionWidth = widestLabelWidth(captions, getFontSize());
            field.label->ignoreContentAdaptWithSize(false);
            setWidgetWidth(field.label, captionWidth);
        }
        const kite::ui::Margin& margin = getMargin();
        // What the margins, the caption and one item spacing leave for the box. In a menu of 576
        // with margins of 10 on each side, a caption of 100 and a spacing of 8, that is 448; the
        // box becomes 438 wide and, at font size 24, 39 high.
        const float available = getMenuWidth() - margin.left - margin.right - (captionWidth + getItemSpacing());
        const int fontSize = static_cast<int>(getFontSize());
        field.editBox->setFontSize(fontSize);
        field.editBox->setContentSize(
            Size(available - kEditBoxInset, static_cast<float>(fontSize) + kEditBoxExtraHeight));
    }
}

void LabelInputMenu::reportClose()
{
    LabelInputMenuDelegate* delegate = delegate_.get();
    if (delegate && !closeReported_) {
        // Set before the call, so a delegate that closes the menu again from its callback is not
        // told twice.
        closeReported_ = true;
        delegate->labelInputMenuDidClose(this);
    }
}

void LabelInputMenu::willClose() { reportClose(); }

void LabelInputMenu::onExit()
{
    // Covers a menu that leaves the scene without willClose; if that has already reported, this
    // does nothing.
    reportClose();
    MenuLayer::onExit();
}

void LabelInputMenu::onEnter()
{
    MenuLayer::onEnter();
    // Typing right after the menu opens goes into the field.
    if (!isClosing() && focusedField_ < fields_.size()) {
        fields_[focusedField_].editBox->openKeyboard();
    }
}

// Return and cancel end the whole form, whichever field they come from. Tab moves between fields,
// and an edit that ends in another way leaves the menu open.
void LabelInputMenu::editBoxEditingDidEndWithAction(kite::ui::EditBox* box, EditBoxEndAction action)
{
    if (action == EditBoxEndAction::RETURN || action == EditBoxEndAction::CANCEL) {
        close(action == EditBoxEndAction::CANCEL);
        return;
    }
    const bool forward = action == EditBoxEndAction::TAB_TO_NEXT;
    const size_t count = fields_.size();
    const size_t at = fieldOf(box);
    // With three fields, Tab from the last gives (2 + 1) % 3 = 0 and going back from the first
    // gives (0 + 3 - 1) % 3 = 2. The count is added before the 1 is taken off because the index is
    // unsigned and cannot go below zero.
    if ((forward || action == EditBoxEndAction::TAB_TO_PREVIOUS) && count > 1 && at < count && !isClosing()) {
        // The window has let the field go, so the next one takes the
        // keyboard at once.
        focusedField_ = forward ? (at + 1) % count : (at + count - 1) % count;
        fields_[focusedField_].editBox->openKeyboard();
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
    // hideTopMenu acts on whatever menu is on top, so without this test a call from a covered form
    // would close the menu above it.
    if (menus.empty() || menus.back() != this || isClosing()) {
        return;
    }
    // Must come before the menu is hidden, since willClose and onExit would otherwise report the
    // abandoned text as accepted.
    if (givenUp) {
        closeReported_ = true;
    }
    controller->hideTopMenu(true);
}

void LabelInputMenu::setLabelText(const std::string& text)
{
    fields_.front().label->setString(text);
    // A caption of another length changes the room left for the edit box, so the rows need laying
    // out again; setText does not change the caption and needs no update.
    setNeedsContentUpdate();
}

void LabelInputMenu::setText(const std::string& text) { fields_.front().editBox->setText(text.c_str()); }

// An index without a field gives an empty string, which the caller cannot tell from an empty
// field.
std::string LabelInputMenu::getText(size_t field) const
{
    return field < fields_.size() && fields_[field].editBox ? fields_[field].editBox->getText() : std::string();
}

void LabelInputMenu::setPlaceholder(const std::string& text) { fields_.front().editBox->setPlaceHolder(text.c_str()); }
