/*
 * Offers the ".db" files of the data folder on a wheel with Select and Cancel. Counting the
 * components rescans the folder into files_, which the row count, the titles and the selected path
 * then share. A button stores the result and closes the menu, after which the delegate reads the
 * result and path.
 */
#include "ui/menus/FilePickerViewMenu.h"

#include "services/AppFiles.h"
#include "services/UsageCounters.h"
#include "state/AppState.h"
#include "ui/Button.h"
#include "ui/ListView.h"
#include "ui/dialogs/MenuController.h"
#include "ui/menus/StoredFiles.h"

#include <algorithm>

namespace {

struct TitleLimits {
    size_t limit;
    size_t head;
    size_t tail;
};

// Head and tail make 34 of 37 for class 0 and 39 of 42 otherwise, three below the limit each time.
TitleLimits titleLimitsForClass(int deviceClass)
{
    return deviceClass == 0 ? TitleLimits{37, 17, 17} : TitleLimits{42, 19, 20};
}

} // namespace

FilePickerViewMenu* FilePickerViewMenu::create() { return createNode<FilePickerViewMenu>(); }

bool FilePickerViewMenu::init()
{
    if (!PickerViewMenu::init() || !initButtonRow({"FILE_PICKER_SELECT_BUTTON", "FILE_PICKER_CANCEL_BUTTON"})) {
        return false;
    }
    setDataSource(this);
    return true;
}

void FilePickerViewMenu::onButton(size_t index)
{
    // The first press decides. A second one while the menu closes can't change the result or be
    // counted.
    if (result_ != closedOutside) {
        return;
    }
    result_ = index == 0 ? selected : cancelled;
    setNeedsContentUpdate();
    usage::increment(*AppState::getInstance(), usage::buttonPresses);
    MenuController::getInstance()->hideTopMenu(true);
}

void FilePickerViewMenu::refreshButtonLooks()
{
    setButtonSelected(getSelectButton(), false);
    setButtonSelected(getCancelButton(), false);
}

std::string FilePickerViewMenu::getSelectedFilePath() const
{
    const std::vector<int> rows = getSelectedRows();
    // No rows, or a row beyond the list, gives an empty path instead of the bare folder.
    if (rows.empty() || rows.front() < 0 || static_cast<size_t>(rows.front()) >= files_.size()) {
        return {};
    }
    return appDataDirectory() + files_[static_cast<size_t>(rows.front())];
}

// Rescans here because both other data-source methods read files_, so the wheel must ask for its
// components first.
int FilePickerViewMenu::numberOfComponents()
{
    files_ = listRegularFiles(appDataDirectory());
    std::erase_if(files_, [](const std::string& name) { return !hasExtension(name, "db"); });
    return 1;
}

int FilePickerViewMenu::numberOfRowsInComponent(int) { return static_cast<int>(files_.size()); }

std::string FilePickerViewMenu::titleForRow(int, int row)
{
    const TitleLimits limits = titleLimitsForClass(AppState::getInstance()->displayClass);
    return storedFileTitle(files_, row, limits.limit, limits.head, limits.tail);
}
