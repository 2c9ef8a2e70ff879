#pragma once

#include "ui/dialogs/AlertViewDelegate.h"
#include "ui/dialogs/FileListPickerMenu.h"
#include "ui/dialogs/LabelInputMenuDelegate.h"
#include "ui/dialogs/PickerViewDataSource.h"

#include <string>
#include <vector>

// The stored files of the data folder (logs, screenshots, reports,
// captures) on one wheel under Delete, E-mail and Rename. Delete and rename
// ask first and then act once, on the file centred when the button was
// pressed; a rename never replaces a file.
class DataLogPickerViewMenu : public FileListPickerMenu,
                              public AlertViewDelegate,
                              public PickerViewDataSource,
                              public LabelInputMenuDelegate {
public:
    enum Action { deleteFile = 0, emailFile = 1, renameFile = 2, none = 3 };
    enum ButtonIndex { deleteButton, emailButton, renameButton, buttonCount };

    static DataLogPickerViewMenu* create();

    bool init() override;

    void alertViewButtonClicked(AlertViewLayer* alert, int buttonIndex) override;
    void labelInputMenuDidClose(LabelInputMenu* menu) override;
    int numberOfComponents() override { return 1; }
    int numberOfRowsInComponent(int column) override;
    std::string titleForRow(int column, int row) override;

    int getPendingAction() const { return pendingAction_; }
    const std::vector<std::string>& getFileNames() const { return fileNames_; }
    kite::ui::Button* button(ButtonIndex which) const { return buttonAt(which); }
    // The buttons' actions, as their touches run them.
    void pressDelete();
    void pressEmail();
    void pressRename();

protected:
    friend class kite::Node;
    DataLogPickerViewMenu() = default;
    void onButton(size_t index) override;
    void refreshButtonLooks() override;

private:
    // The name of the centred row; empty without rows.
    std::string centredFile() const;
    void confirmedRename();
    void keepRefusedName();

    std::vector<std::string> fileNames_;
    int pendingAction_ = none;
    std::string deleteTarget_;
    std::string renameSource_;
    // The source's extension, which the typed name keeps.
    std::string renameExtension_;
    std::string renameTarget_;
    // The name typed for the rename in progress, and the last one refused
    // (too long, not a file name, already taken) with the file it was for:
    // renaming that file again opens with it, to be mended rather than
    // typed again.
    std::string renameTyped_;
    std::string refusedSource_;
    std::string refusedName_;
};
