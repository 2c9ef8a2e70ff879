/*
 * Lists the files of the data folder on a wheel and deletes, e-mails or renames the centred one.
 * Delete and rename copy the file's name when the button is pressed, so a later turn of the wheel
 * can't change what they act on. Delete goes straight to a confirmation alert, while rename first
 * passes through a name input whose close handler checks the name and then asks. Both answers
 * arrive in alertViewButtonClicked, which tells them apart by pendingAction_. E-mail runs to its
 * end within the press.
 */
#include "ui/menus/DataLogPickerViewMenu.h"

#include "platform/Application.h"
#include "platform/FileUtils.h"
#include "services/AppFiles.h"
#include "services/FailureReason.h"
#include "services/Localization.h"
#include "services/SafeFileNames.h"
#include "services/UsageCounters.h"
#include "state/AppState.h"
#include "ui/Button.h"
#include "ui/ListView.h"
#include "ui/dialogs/AlertViewLayer.h"
#include "ui/dialogs/LabelInputMenu.h"
#include "ui/dialogs/MenuNotice.h"
#include "ui/menus/NameInput.h"
#include "ui/menus/StoredFiles.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Row-title limit and kept head for device classes 0 to 3; the tail is 26.
constexpr size_t kTitleLimits[4][2] = {{37, 8}, {40, 10}, {40, 10}, {40, 10}};
// Head and tail together stay below the limit: 8 + 26 = 34 of 37 for class 0, 10 + 26 = 36 of 40
// for the others.
constexpr size_t kTitleTail = 26;

// escapeIndex: the other button Escape presses when there is no cancel.
void showConfirmation(const std::string& title, const std::string& message, const std::string& cancel,
                      const std::vector<std::string>& buttons, AlertViewDelegate* delegate,
                      int escapeIndex = AlertViewLayer::kNoButton)
{
    // If no alert can be created nothing is shown, and the delegate gets no answer. The delegate
    // is set before show so that it is in place for the first click.
    if (AlertViewLayer* alert = AlertViewLayer::create(title, message, cancel, buttons)) {
        alert->setDelegate(delegate);
        alert->setEscapeIndex(escapeIndex);
        alert->show();
    }
}

} // namespace

DataLogPickerViewMenu* DataLogPickerViewMenu::create() { return createNode<DataLogPickerViewMenu>(); }

bool DataLogPickerViewMenu::init()
{
    // The keys stand in ButtonIndex order, because onButton gets a button's position in this row
    // and uses it as an index.
    if (!PickerViewMenu::init() ||
        !initButtonRow({"DATALOG_DELETE_BUTTON", "DATALOG_EMAIL_BUTTON", "DATALOG_RENAME_BUTTON"})) {
        return false;
    }
    setDataSource(this);
    return true;
}

void DataLogPickerViewMenu::onButton(size_t index)
{
    // The order must match ButtonIndex and the keys given in init. The index isn't checked, so it
    // has to be below buttonCount.
    static constexpr std::array<void (DataLogPickerViewMenu::*)(), buttonCount> actions{
        &DataLogPickerViewMenu::pressDelete, &DataLogPickerViewMenu::pressEmail, &DataLogPickerViewMenu::pressRename};
    (this->*actions[index])();
}

void DataLogPickerViewMenu::refreshButtonLooks()
{
    setButtonSelected(button(deleteButton), false);
    setButtonSelected(button(renameButton), false);
    disableButton(button(emailButton));
}

// Rereads the folder into fileNames_, the list that titleForRow and centredFile index. A row
// number is therefore only good for the list of the latest call.
int DataLogPickerViewMenu::numberOfRowsInComponent(int)
{
    // An empty list can mean an empty folder or a failed read. Clearing errno first lets the test
    // below report only an error set during this listing.
    errno = 0;
    fileNames_ = listRegularFiles(appDataDirectory());
    if (fileNames_.empty() && errno != 0) {
        std::fprintf(stderr, ": %s\n", std::strerror(errno));
    }
    return static_cast<int>(fileNames_.size());
}

std::string DataLogPickerViewMenu::titleForRow(int, int row)
{
    const int deviceClass = AppState::getInstance()->displayClass;
    // A class outside 0 to 3 has no row in kTitleLimits and must not index it, so it passes zeros
    // instead.
    if (deviceClass < 0 || deviceClass > 3) {
        return storedFileTitle(fileNames_, row, 0, 0, 0);
    }
    const auto& limits = kTitleLimits[deviceClass];
    return storedFileTitle(fileNames_, row, limits[0], limits[1], kTitleTail);
}

std::string DataLogPickerViewMenu::centredFile() const
{
    const std::vector<int> rows = getCurrentRows();
    // The list may be empty or shorter than the wheel's row suggests, so the row is checked
    // against fileNames_ before it is used. Callers take an empty name as no file.
    if (rows.empty() || rows.front() < 0 || static_cast<size_t>(rows.front()) >= fileNames_.size()) {
        return {};
    }
    return fileNames_[static_cast<size_t>(rows.front())];
}

void DataLogPickerViewMenu::pressDelete()
{
    pendingAction_ = deleteFile;
    // Copied now, since the alert is answered later. An empty name still brings up the alert, but
    // its answer then removes nothing.
    deleteTarget_ = centredFile();
    showConfirmation(localize("DATALOG_DELETE_ALERT_TITLE"), localize("DATALOG_DELETE_ALERT_MSG"),
                     localize("ALERTVIEW_CANCEL"), {localize("ALERTVIEW_OK")}, this);
    setNeedsContentUpdate();
    usage::increment(*AppState::getInstance(), usage::buttonPresses);
}

void DataLogPickerViewMenu::pressEmail()
{
    pendingAction_ = emailFile;
    const std::string name = centredFile();
    if (!name.empty()) {
        const kite::Data bytes = kite::FileUtils::getInstance()->getDataFromFile(appDataDirectory() + name);
        kite::Application* application = kite::Application::getInstance();
        // Cleared so that the failure message is built from an error of the sending, not from one
        // left by reading the file. Without an application object nothing is sent, and that counts
        // as a failure too.
        errno = 0;
        const bool sent =
            application && application->sendEmail("", "Tobrelin", "", reinterpret_cast<const char*>(bytes.getBytes()),
                                                  static_cast<size_t>(bytes.getSize()), "", name);
        if (!sent) {
            showMenuNotice("EMAIL_FAIL_ALERT_TITLE", emailFailureMessage(errno));
        }
    }
    pendingAction_ = none;
    setNeedsContentUpdate();
    usage::increment(*AppState::getInstance(), usage::buttonPresses);
}

void DataLogPickerViewMenu::pressRename()
{
    pendingAction_ = renameFile;
    renameSource_ = centredFile();
    // The name is edited without its extension, which the history's file
    // list and the other programs that open the file go by.
    const FileNameParts parts = splitExtension(renameSource_);
    renameExtension_ = parts.extension;
    if (!renameSource_.empty()) {
        // The refused name is offered again only for the file it was typed for. Any other file
        // starts from its own stem.
        const bool refused = !refusedName_.empty() && refusedSource_ == renameSource_;
        pushNameInput(this, refused ? refusedName_ : parts.stem, "DATALOG_RENAME_LABEL_TITLE",
                      "DATALOG_RENAME_LABEL_PLACEHOLDER");
    }
    setNeedsContentUpdate();
    usage::increment(*AppState::getInstance(), usage::buttonPresses);
}

// Turns the typed text into a full file name and asks for confirmation if it passes the checks.
// For a source "run1.db", typing "run2" or "run2.db" both give "run2.db", and typing "run1" gives
// the source's own name and ends quietly.
void DataLogPickerViewMenu::labelInputMenuDidClose(LabelInputMenu* menu)
{
    // Emptied first, so that a name rejected below can't leave the target of an earlier rename in
    // place.
    renameTarget_.clear();
    const std::string text = menu->getText();
    renameTyped_ = text;
    // An earlier refusal ends here. The checks below, or a name found taken at the rename itself,
    // store the new one.
    refusedName_.clear();
    if (text.empty()) {
        showMenuNotice("DATALOG_RENAME_EMPTY_ERROR_ALERT_TITLE", localize("DATALOG_RENAME_EMPTY_ERROR_ALERT_MSG"));
        pendingAction_ = none;
        return;
    }
    // The extension is put back, unless the name typed already ends with it;
    // a leading dot would hide the file from the lists, as it would a report.
    const std::string target =
        withoutLeadingDot(splitExtension(text).extension == renameExtension_ ? text : text + renameExtension_);
    // The name left as it was: nothing to do, nothing to ask.
    if (target == renameSource_) {
        pendingAction_ = none;
        renameSource_.clear();
        return;
    }
    // Both forms are checked, because adding the extension and dropping a leading dot can make the
    // target differ from the text.
    if (!isTypedFileName(text) || !isTypedFileName(target)) {
        keepRefusedName();
        showMenuNotice("DATALOG_RENAME_INVALID_ERROR_ALERT_TITLE", localize("DATALOG_RENAME_INVALID_ERROR_ALERT_MSG"));
        pendingAction_ = none;
        return;
    }
    if (isFileNameTooLong(target)) {
        keepRefusedName();
        showMenuNotice("FILE_NAME_TOO_LONG_ALERT_TITLE", localize("FILE_NAME_TOO_LONG_ALERT_MSG"));
        pendingAction_ = none;
        return;
    }
    renameTarget_ = target;
    // There is no cancel button here; the 1 makes Escape press No, the second button.
    showConfirmation(
        localize("DATALOG_RENAME_CONFIRM_ALERT_TITLE"),
        LOCALIZE_FORMAT("DATALOG_RENAME_CONFIRM_ALERT_MSG", "%s%s", renameSource_.c_str(), renameTarget_.c_str()), "",
        {localize("ALERTVIEW_YES"), localize("ALERTVIEW_NO")}, this, 1);
}

void DataLogPickerViewMenu::confirmedRename()
{
    if (renameSource_.empty()) {
        showMenuNotice("DATALOG_RENAME_MISSING_FILE_ALERT_TITLE", localize("DATALOG_RENAME_MISSING_FILE_ALERT_MSG"));
        return;
    }
    if (!renameTarget_.empty()) {
        errno = 0;
        if (kite::FileUtils::getInstance()->renameFile(appDataDirectory(), renameSource_, renameTarget_)) {
            showMenuNotice("DATALOG_RENAME_SUCCESS_ALERT_TITLE", localize("DATALOG_RENAME_SUCCESS_ALERT_MSG"));
            reloadAllComponents();
        } else {
            // Saved before any other call can change errno, as both the test and the message need
            // it.
            const int error = errno;
            // A taken name is worth keeping for another try; other errors don't come from what was
            // typed.
            if (error == EEXIST) {
                keepRefusedName();
            }
            showMenuNotice("DATALOG_RENAME_ERROR_ALERT_TITLE", renameFailureMessage(error));
        }
    }
    pendingAction_ = none;
}

// Stores the text as typed, not the finished target, so the input opens with what the person
// wrote. It must run while renameSource_ still names the file.
void DataLogPickerViewMenu::keepRefusedName()
{
    refusedSource_ = renameSource_;
    refusedName_ = renameTyped_;
}

// Runs the action that was pending when the alert opened. Setting pendingAction_ back to none
// means a second click does nothing.
void DataLogPickerViewMenu::alertViewButtonClicked(AlertViewLayer*, int buttonIndex)
{
    if (pendingAction_ == renameFile) {
        if (buttonIndex == 0) {
            confirmedRename();
            if (pendingAction_ == renameFile) {
                return;
            }
        }
        pendingAction_ = none;
        renameSource_.clear();
        renameTarget_.clear();
    } else if (pendingAction_ == deleteFile) {
        // Only a button of the list, index 0 or above, deletes; a negative index just drops the
        // pending delete.
        if (buttonIndex >= 0) {
            if (!deleteTarget_.empty()) {
                std::remove((appDataDirectory() + deleteTarget_).c_str());
            }
            // The reload makes the wheel ask for its rows again, which refreshes fileNames_ after
            // the removal.
            reloadAllComponents();
        }
        pendingAction_ = none;
        deleteTarget_.clear();
    }
}
