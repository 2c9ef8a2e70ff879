#pragma once

#include "ui/EditBoxDelegate.h"
#include "ui/dialogs/DialogDelegate.h"
#include "ui/dialogs/LabelInputMenuDelegate.h"
#include "ui/dialogs/MenuLayer.h"

#include <string>
#include <vector>

// The sub-menu that asks for one line of text: a caption and an edit box
// filling the rest of the row. It has no OK button: the text is taken when
// the menu begins to close (Return, a touch outside it, or the program
// closing the menus), when the delegate is told. Escape closes it as given
// up: the delegate hears nothing. The field takes the keyboard as the menu
// opens, the caret after its text; Return and Escape do the same whether
// the field has the keyboard or not.
//
// A form asks for more than one line: each further field is a row of its
// own under the first, the captions in one column. Tab moves the keyboard
// to the next field and Shift-Tab to the one before, round from the last to
// the first; with one field Tab stays in it. The delegate reads every
// field's text as the menu closes.
class LabelInputMenu : public MenuLayer, public kite::ui::EditBoxDelegate {
public:
    static constexpr int kMaxLength = 100;

    static LabelInputMenu* create();

    bool init() override;
    float getMenuWidth() const override;
    void applyItemSpacing(kite::ui::Layout* row) override;
    void onEnter() override;
    void onExit() override;
    void willClose() override;
    void onDialogKey(DialogKey key) override;
    bool delegateIsLeaving() const override { return delegate_.isLeaving(); }

    // The first field's caption, text and placeholder.
    void setLabelText(const std::string& text);
    void setText(const std::string& text);
    std::string getText() const { return getText(0); }
    void setPlaceholder(const std::string& text);

    // A further field under the others, added before the menu is pushed (its
    // height is measured then); its index, or fieldCount() when it cannot be
    // made.
    size_t addField(const std::string& caption, const std::string& text, const std::string& placeholder);
    size_t fieldCount() const { return fields_.size(); }
    // The field's text; empty for an index past the last.
    std::string getText(size_t field) const;
    // The field that takes the keyboard as the menu opens (the first unless
    // set).
    void setFocusedField(size_t field);
    void setDelegate(LabelInputMenuDelegate* delegate) { delegate_.set(delegate); }
    void editBoxEditingDidEndWithAction(kite::ui::EditBox* box, EditBoxEndAction action) override;

    kite::ui::Layout* getRow(size_t field = 0) const { return field < fields_.size() ? fields_[field].row : nullptr; }
    kite::ui::Text* getLabel(size_t field = 0) const { return field < fields_.size() ? fields_[field].label : nullptr; }
    kite::ui::EditBox* getEditBox(size_t field = 0) const
    {
        return field < fields_.size() ? fields_[field].editBox : nullptr;
    }

protected:
    friend class kite::Node;
    LabelInputMenu() = default;
    ~LabelInputMenu() override;

private:
    struct Field {
        kite::ui::Layout* row = nullptr;
        kite::ui::Text* label = nullptr;
        kite::ui::EditBox* editBox = nullptr;
    };
    // A row with its caption and edit box, retained and added to the
    // content; false, and nothing kept, when a part cannot be made.
    bool makeField(const std::string& caption, float fontSize);
    // The index of the field whose edit box that is; fieldCount() for none.
    size_t fieldOf(const kite::ui::EditBox* box) const;
    // Closes the menu when it is the top one, the text taken or given up.
    void close(bool givenUp);
    // Tells the delegate once, unless the text was given up.
    void reportClose();

    std::vector<Field> fields_;
    size_t focusedField_ = 0;
    DialogDelegate<LabelInputMenuDelegate> delegate_;
    bool closeReported_ = false;
};
