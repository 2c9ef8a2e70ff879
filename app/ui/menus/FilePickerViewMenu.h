#pragma once

#include "ui/menus/PickerViewDataSource.h"
#include "ui/menus/PickerViewMenu.h"

#include <string>
#include <vector>

namespace kite::ui {
class Button;
class Layout;
} // namespace kite::ui

// The picker of a capture file to replay: a Select and a Cancel button over
// one wheel listing the ".db" files of the data folder, rescanned at every
// rebuild. The delegate reads getResult and getSelectedFilePath on close.
class FilePickerViewMenu : public PickerViewMenu, public PickerViewDataSource {
public:
    enum Result { closedOutside = 0, selected = 1, cancelled = 2 };

    static FilePickerViewMenu* create();

    bool init() override;
    float getMenuWidth() const override;
    void applyItemSpacing(kite::ui::Layout* row) override;

    int getResult() const { return result_; }
    // The data folder's path of the file centred when the picker closed;
    // empty without one.
    std::string getSelectedFilePath() const;
    const std::vector<std::string>& getFiles() const { return files_; }
    kite::ui::Button* getSelectButton() const { return selectButton_; }
    kite::ui::Button* getCancelButton() const { return cancelButton_; }

    int numberOfComponents() override;
    int numberOfRowsInComponent(int column) override;
    std::string titleForRow(int column, int row) override;

protected:
    friend class kite::Node;
    FilePickerViewMenu() = default;
    ~FilePickerViewMenu() override;

private:
    void close(Result how);

    std::vector<std::string> files_;
    int result_ = closedOutside;
    kite::ui::Layout* buttonRow_ = nullptr;
    kite::ui::Button* selectButton_ = nullptr;
    kite::ui::Button* cancelButton_ = nullptr;
};
