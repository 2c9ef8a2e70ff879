#pragma once

#include "base/Vector.h"
#include "ui/dialogs/MenuLayer.h"
#include "ui/dialogs/PickerViewDataSource.h"
#include "ui/dialogs/PickerViewDelegate.h"

#include <array>
#include <cstdint>
#include <string>

// Chooses the measurement each of the power view's six read-out slots
// shows (PowerSettings::measurementSlots): one button per slot, each
// opening a picker of sixteen choices, the first of them none. Nothing is
// sent to the instrument.
class PowerMeasureMenu : public MenuLayer, public PickerViewDataSource, public PickerViewDelegate {
public:
    static constexpr int slotCount = 6;
    static constexpr int pickerRows = 16;

    static PowerMeasureMenu* create();

    bool init() override;
    float getMenuWidth() const override;
    void applyItemSpacing(kite::ui::Layout* row) override;
    void updateContent() override;

    int numberOfComponents() override;
    int numberOfRowsInComponent(int column) override;
    std::string titleForRow(int column, int row) override;
    void pickerViewMenuDidClose(PickerViewMenu* picker) override;

    // The stored slot value (a measurement code 0 to 22, 0xFF none) of a
    // picker row, none outside the rows; the row of a stored value, 0 for
    // none and for codes the picker does not offer.
    static uint8_t slotValueOfRow(int row);
    static int rowOfSlotValue(uint8_t value);
    // The localised name of a stored slot value; "" for an unknown code.
    static std::string slotTitle(uint8_t value);

    // Slot k's button (1 to 6): opens the picker on the slot's row.
    void openPicker(int slot);

    int editedSlot() const { return editedSlot_; }
    kite::ui::Button* slotButton(int slot) const { return buttons_[static_cast<size_t>(slot - 1)]; }

protected:
    friend class kite::Node;
    PowerMeasureMenu() = default;
    ~PowerMeasureMenu() override;

private:
    int editedSlot_ = 0;
    kite::Vector<kite::Node*> held_;
    std::array<kite::ui::Layout*, slotCount> rows_{};
    std::array<kite::ui::Button*, slotCount> buttons_{};
};
