#pragma once

#include "ui/dialogs/PickerViewMenu.h"

#include <string>
#include <vector>

namespace kite::ui {
class Button;
class Layout;
} // namespace kite::ui

// A picker of stored files: a row of buttons above one wheel, the width of
// the file pickers (0.9, 0.6, 0.5 of the visible width for device classes 0
// to 2, 480 on the desktop). The wheel is rebuilt only with its own row;
// the button row takes the base spacing, then its buttons' looks.
class FileListPickerMenu : public PickerViewMenu {
public:
    float getMenuWidth() const override;
    void applyItemSpacing(kite::ui::Layout* row) override;

protected:
    FileListPickerMenu() = default;
    ~FileListPickerMenu() override;

    // Puts a row of buttons with the localised titles above the wheel; each
    // press runs onButton with its index.
    bool initButtonRow(const std::vector<std::string>& titleKeys);
    virtual void onButton(size_t index) = 0;
    virtual void refreshButtonLooks() = 0;
    kite::ui::Button* buttonAt(size_t index) const { return buttons_.at(index); }

private:
    kite::ui::Layout* buttonRow_ = nullptr;
    std::vector<kite::ui::Button*> buttons_;
};
