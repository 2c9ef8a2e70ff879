#pragma once

class PickerViewMenu;

// Told when a picker leaves the scene; the chosen rows are then in
// PickerViewMenu::getSelectedRows.
class PickerViewDelegate {
public:
    virtual ~PickerViewDelegate() = default;
    virtual void pickerViewMenuDidClose(PickerViewMenu* picker) = 0;
};
