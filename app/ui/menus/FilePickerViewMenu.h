#pragma once

#include "ui/dialogs/FileListPickerMenu.h"
#include "ui/dialogs/PickerViewDataSource.h"

#include <string>
#include <vector>

// The picker of a capture file to replay: a Select and a Cancel button over
// one wheel listing the ".db" files of the data folder, rescanned at every
// rebuild. The delegate reads getResult and getSelectedFilePath on close.
class FilePickerViewMenu : public FileListPickerMenu, public PickerViewDataSource {
public:
    enum Result { closedOutside = 0, selected = 1, cancelled = 2 };

    static FilePickerViewMenu* create();

    bool init() override;

    int getResult() const { return result_; }
    // The data folder's path of the file centred when the picker closed;
    // empty without one.
    std::string getSelectedFilePath() const;
    const std::vector<std::string>& getFiles() const { return files_; }
    kite::ui::Button* getSelectButton() const { return buttonAt(0); }
    kite::ui::Button* getCancelButton() const { return buttonAt(1); }

    int numberOfComponents() override;
    int numberOfRowsInComponent(int column) override;
    std::string titleForRow(int column, int row) override;

protected:
    friend class kite::Node;
    FilePickerViewMenu() = default;
    void onButton(size_t index) override;
    void refreshButtonLooks() override;

private:
    std::vector<std::string> files_;
    int result_ = closedOutside;
};
