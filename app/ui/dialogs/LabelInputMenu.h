#pragma once

#include "ui/EditBoxDelegate.h"
#include "ui/dialogs/DialogDelegate.h"
#include "ui/dialogs/LabelInputMenuDelegate.h"
#include "ui/dialogs/MenuLayer.h"

#include <string>

// The sub-menu that asks for one line of text: a caption and an edit box
// filling the rest of the row. It has no OK button: the text is taken when
// the menu begins to close (Return, a touch outside it, or the program
// closing the menus), when the delegate is told. Escape closes it as given
// up: the delegate hears nothing. The field takes the keyboard as the menu
// opens, the caret after its text; Return and Escape do the same whether
// the field has the keyboard or not.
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

    void setLabelText(const std::string& text);
    void setText(const std::string& text);
    std::string getText() const;
    void setPlaceholder(const std::string& text);
    void setDelegate(LabelInputMenuDelegate* delegate) { delegate_.set(delegate); }
    void editBoxEditingDidEndWithAction(kite::ui::EditBox* box, EditBoxEndAction action) override;

    kite::ui::Layout* getRow() const { return row_; }
    kite::ui::Text* getLabel() const { return label_; }
    kite::ui::EditBox* getEditBox() const { return editBox_; }

protected:
    friend class kite::Node;
    LabelInputMenu() = default;
    ~LabelInputMenu() override;

private:
    // Closes the menu when it is the top one, the text taken or given up.
    void close(bool givenUp);
    // Tells the delegate once, unless the text was given up.
    void reportClose();

    kite::ui::Layout* row_ = nullptr;
    kite::ui::Text* label_ = nullptr;
    kite::ui::EditBox* editBox_ = nullptr;
    DialogDelegate<LabelInputMenuDelegate> delegate_;
    bool closeReported_ = false;
};
