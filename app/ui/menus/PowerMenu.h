#pragma once

#include "base/Vector.h"
#include "ui/dialogs/MenuLayer.h"
#include "ui/dialogs/PickerViewDataSource.h"
#include "ui/dialogs/PickerViewDelegate.h"

#include <string>

// The power view's menu: the instrument's internal attenuation step and the
// external attenuation the readings are corrected by, and the reference
// trace (shown or not, grabbed from the live trace, cleared). The
// attenuation rows are there only when an instrument was connected as the
// menu opened (the internal one only for an instrument with an
// attenuator). It writes the application state and asks the instrument
// link for nothing.
class PowerMenu : public MenuLayer, public PickerViewDataSource, public PickerViewDelegate {
public:
    // What the open picker edits.
    enum EditedValue { NoValue = 0, Internal = 1, External = 2 };

    static PowerMenu* create();

    bool init() override;
    float getMenuWidth() const override;
    void applyItemSpacing(kite::ui::Layout* row) override;
    void updateContent() override;

    int numberOfComponents() override;
    int numberOfRowsInComponent(int column) override;
    std::string titleForRow(int column, int row) override;
    void pickerViewMenuDidClose(PickerViewMenu* picker) override;

    // The buttons' actions (touch end).
    void openPicker(EditedValue value);
    void toggleReference();
    void grabReference();
    void clearReference();

    int editedValue() const { return editedValue_; }
    kite::ui::Button* internalButton() const { return internal_; }
    kite::ui::Button* externalButton() const { return external_; }
    kite::ui::Button* referenceButton() const { return reference_; }
    kite::ui::Button* grabButton() const { return grab_; }
    kite::ui::Button* clearButton() const { return clear_; }

protected:
    friend class kite::Node;
    PowerMenu() = default;
    ~PowerMenu() override;

private:
    void fixLabel(kite::ui::Text* label, kite::ui::Button* value, float labelWidth, float width) const;
    void finishPress();

    int editedValue_ = NoValue;
    kite::Vector<kite::Node*> held_;
    kite::ui::Layout* internalRow_ = nullptr;
    kite::ui::Text* internalLabel_ = nullptr;
    kite::ui::Button* internal_ = nullptr;
    kite::ui::Layout* externalRow_ = nullptr;
    kite::ui::Text* externalLabel_ = nullptr;
    kite::ui::Button* external_ = nullptr;
    kite::ui::Layout* referenceRow_ = nullptr;
    kite::ui::Button* reference_ = nullptr;
    kite::ui::Button* grab_ = nullptr;
    kite::ui::Button* clear_ = nullptr;
};
