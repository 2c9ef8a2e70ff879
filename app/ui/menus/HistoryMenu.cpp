/*
 * Switches between live data and a replayed capture, opens capture files, and saves a trimmed
 * range or the shown window under a typed name. Opening and saving run as shared capture work with
 * a completion function that reports the outcome, and while it is busy the menu refuses to start
 * more. Picking a file and typing a name are separate menus that come back through the close
 * handlers. The range to save is stored when the name is asked for and used once it has been
 * typed. Completion functions don't hold on to the menu, which may be closed before the work ends.
 */
#include "ui/menus/HistoryMenu.h"

#include "base/Director.h"
#include "history/HistoryDatabase.h"
#include "records/RecordingClock.h"
#include "services/AppFiles.h"
#include "services/Localization.h"
#include "services/UsageCounters.h"
#include "state/AppState.h"
#include "ui/Button.h"
#include "ui/Layout.h"
#include "ui/dialogs/LabelInputMenu.h"
#include "ui/dialogs/MenuController.h"
#include "ui/dialogs/MenuNotice.h"
#include "ui/menus/CaptureReplay.h"
#include "ui/menus/CaptureSave.h"
#include "ui/menus/FilePickerViewMenu.h"
#include "ui/menus/NameInput.h"
#include "ui/scene/capture/CaptureWorkLine.h"
#include "ui/scene/main/MainScene.h"

#include <memory>

namespace {

struct ButtonSpec {
    const char* key;
    int row;
    // Segment position (0 start, 2 end), or -1 for a plain button.
    int segment;
};

// Kept in ButtonIndex order, since init uses the position as the button's identity. The row number
// is an index into rows_.
constexpr ButtonSpec kButtons[HistoryMenu::buttonCount] = {
    {"CAPTURE_MENU_REPLAY_BUTTON", 0, 0},     {"CAPTURE_MENU_LIVE_BUTTON", 0, 2},
    {"CAPTURE_MENU_OPEN_BUTTON", 1, -1},      {"CAPTURE_MENU_TRIM_GUIDE_BUTTON", 2, -1},
    {"CAPTURE_MENU_TRIM_SAVE_BUTTON", 2, -1}, {"CAPTURE_MENU_SAVE_LABEL_BUTTON", 3, -1},
};
constexpr float kSegmentFontSize = 10.0f;

// The alert of each save result, in the order of capture_save::Result.
struct SaveAlert {
    const char* title;
    const char* message;
};
// Looked up by the numeric value of the result, so a new result needs its entry at the same
// position. For a failed save showSaveAlert replaces the message with one made from the error.
constexpr SaveAlert kSaveAlerts[] = {
    {"CAPTURE_MENU_SAVE_FAILED_ALERT_TITLE", "CAPTURE_MENU_NO_HISTORY_ALERT_MSG"},
    {"CAPTURE_MENU_EMPTY_FILENAME_ALERT_TITLE", "CAPTURE_MENU_EMPTY_FILENAME_ALERT_MSG"},
    {"CAPTURE_MENU_INVALID_FILENAME_ALERT_TITLE", "CAPTURE_MENU_INVALID_FILENAME_ALERT_MSG"},
    {"FILE_NAME_TOO_LONG_ALERT_TITLE", "FILE_NAME_TOO_LONG_ALERT_MSG"},
    {"CAPTURE_MENU_FILE_EXISTS_ALERT_TITLE", "CAPTURE_MENU_FILE_EXISTS_ALERT_MSG"},
    {"CAPTURE_MENU_SAVE_FAILED_ALERT_TITLE", "CAPTURE_MENU_SAVE_FAILED_ALERT_MSG"},
    {"CAPTURE_MENU_NOTHING_RECORDED_ALERT_TITLE", "CAPTURE_MENU_NOTHING_RECORDED_ALERT_MSG"},
    {"CAPTURE_MENU_SAVE_SUCCESS_ALERT_TITLE", "CAPTURE_MENU_SAVE_SUCCESS_ALERT_MSG"},
};

// Sets the right margin, or the left one when right is false, and keeps the other sides. A widget
// without linear layout parameters is left alone.
void setRightMargin(kite::ui::Widget* widget, bool right, float value)
{
    if (auto* parameter = dynamic_cast<kite::ui::LinearLayoutParameter*>(widget->getLayoutParameter())) {
        kite::ui::Margin margin = parameter->getMargin();
        (right ? margin.right : margin.left) = value;
        parameter->setMargin(margin);
    }
}

} // namespace

HistoryMenu* HistoryMenu::create() { return createNode<HistoryMenu>(); }

HistoryMenu::~HistoryMenu()
{
    // Balances the retain calls of init. Entries can be null if init ended before creating them.
    for (kite::ui::Layout* row : rows_) {
        if (row) {
            row->release();
        }
    }
    for (kite::ui::Button* each : buttons_) {
        if (each) {
            each->release();
        }
    }
}

bool HistoryMenu::init()
{
    if (!MenuLayer::init()) {
        return false;
    }
    // Rows come first, because each button below is added to the row its spec names.
    for (kite::ui::Layout*& row : rows_) {
        row = createHorizontalLayout();
        row->retain();
        addContent(row);
    }
    for (int i = 0; i < buttonCount; ++i) {
        const ButtonSpec& spec = kButtons[i];
        kite::ui::Button* made = spec.segment < 0
                                     ? createButton(localize(spec.key), getFontSize())
                                     : createSegmentButton(localize(spec.key), spec.segment, kSegmentFontSize);
        made->retain();
        // Copied for the listener, which runs long after the loop variable is gone.
        const auto which = static_cast<ButtonIndex>(i);
        made->addTouchEventListener([this, which](kite::Ref*, kite::ui::Widget::TouchEventType type) {
            if (type == kite::ui::Widget::TouchEventType::ENDED) {
                onButton(which);
            }
        });
        rows_[spec.row]->addChild(made);
        buttons_[i] = made;
    }
    return true;
}

// Shares the inner width among the buttons of the given row. With a width of 300 and a spacing of
// 10, the two segments get 150 each and the two trim buttons 145 each, as 145 + 10 + 145 = 300.
void HistoryMenu::applyItemSpacing(kite::ui::Layout* row)
{
    MenuLayer::applyItemSpacing(row);
    const float width = getMenuWidth() - getMargin().left - getMargin().right;
    if (row == rows_[0]) {
        // The margins where the two segments meet are removed, so they join as one control and
        // their halves fill the width exactly.
        setRightMargin(buttons_[replay], true, 0.0f);
        setRightMargin(buttons_[live], false, 0.0f);
        setWidgetWidth(buttons_[replay], width / 2);
        setWidgetWidth(buttons_[live], width / 2);
    } else if (row == rows_[1]) {
        setWidgetWidth(buttons_[open], width);
    } else if (row == rows_[2]) {
        setWidgetWidth(buttons_[trimGuide], (width - getItemSpacing()) / 2);
        setWidgetWidth(buttons_[trimSave], (width - getItemSpacing()) / 2);
    } else if (row == rows_[3]) {
        setWidgetWidth(buttons_[saveLabel], width);
    }
}

// Derives the looks of the buttons from the app state and the shared work. It has to be asked for
// again when work ends, which refreshShownHistoryMenus does.
void HistoryMenu::updateContent()
{
    MenuLayer::updateContent();
    const AppState& state = *AppState::getInstance();
    const bool replaying = state.captureReplayMode;
    // While a capture is saved or opened its file is in use: no other save
    // or open starts, and the replay is neither left nor changed.
    const bool working = capture_work::shared().busy();
    setSegmentSelected(buttons_[replay], replaying);
    setSegmentSelected(buttons_[live], !replaying);
    const bool trimming = state.rangeEditing;
    setButtonSelected(buttons_[trimGuide], trimming);
    // Saving a trimmed range needs the range editor open and no work running.
    if (trimming && !working) {
        setButtonSelected(buttons_[trimSave], false);
    } else {
        disableButton(buttons_[trimSave]);
    }
    setButtonSelected(buttons_[saveLabel], false);
    if (working) {
        // Comes after the looks set above, so that busy overrides them. The trim guide is left out
        // because it only toggles the range editor.
        for (ButtonIndex each : {replay, live, open, saveLabel}) {
            disableButton(buttons_[each]);
        }
    } else {
        setButtonSelected(buttons_[open], false);
    }
}

void HistoryMenu::onButton(ButtonIndex which)
{
    AppState& state = *AppState::getInstance();
    // Checked again here, as work may have begun since the buttons were last drawn. Such a press
    // only refreshes the looks and isn't counted.
    if (which != trimGuide && capture_work::shared().busy()) {
        setNeedsContentUpdate();
        return;
    }
    switch (which) {
    case replay:
        // During a replay this segment is already the active one; another file is reached with the
        // open button.
        if (!state.captureReplayMode) {
            showCaptureFilePicker();
        }
        break;
    case live:
        if (!capture_replay::showsLive(state)) {
            switchToLive();
        }
        break;
    case open:
        showCaptureFilePicker();
        break;
    case trimGuide:
        state.rangeEditing = !state.rangeEditing;
        break;
    case trimSave:
        askForName(capture_save::SavedRange::selection);
        break;
    case saveLabel:
        askForName(capture_save::SavedRange::window);
        break;
    case buttonCount:
        break;
    }
    setNeedsContentUpdate();
    usage::increment(state, usage::buttonPresses);
}

// Gives null when the controller's scene is of another type.
MainScene* HistoryMenu::mainScene() { return dynamic_cast<MainScene*>(MenuController::getInstance()->getScene()); }

void HistoryMenu::switchToLive()
{
    capture_replay::switchToLive(*AppState::getInstance(), mainScene(), recordingTimeMillis());
}

void HistoryMenu::showCaptureFilePicker()
{
    // An empty wheel whose Select does nothing would leave the person
    // guessing: say what makes a capture instead.
    if (FilePickerViewMenu::captureFiles().empty()) {
        showMenuNotice("CAPTURE_MENU_NO_CAPTURE_ALERT_TITLE", localize("CAPTURE_MENU_NO_CAPTURE_ALERT_MSG"));
        return;
    }
    FilePickerViewMenu* picker = FilePickerViewMenu::create();
    if (!picker) {
        return;
    }
    // With the anchor in the middle and in force for positioning, the point passed below is the
    // picker's centre. A visible area of 800 by 480 at origin 0, 0 puts it at 400, 240.
    picker->setAnchorPoint(kite::Vec2(0.5f, 0.5f));
    picker->setIgnoreAnchorPointForPosition(false);
    picker->setDelegate(this);
    const kite::Director* director = kite::Director::getInstance();
    const kite::Vec2 origin = director->getVisibleOrigin();
    const kite::Size size = director->getVisibleSize();
    MenuController::getInstance()->addMenuAtPoint(picker,
                                                  kite::Vec2(origin.x + size.width / 2, origin.y + size.height / 2));
}

// Opens the file or tells the person that other work is running. Failures of the opening itself
// are reported later by the completion function.
void HistoryMenu::openCaptureFile(const std::string& path)
{
    if (!startCaptureOpen(path)) {
        showMenuNotice("CAPTURE_MENU_OPEN_FAILED_ALERT_TITLE", localize("CAPTURE_MENU_BUSY_MSG"));
    }
    setNeedsContentUpdate();
}

bool HistoryMenu::startCaptureOpen(const std::string& path)
{
    // Tested before beginOpen, so a refused open leaves the current view and state as they were.
    if (capture_work::shared().busy()) {
        return false;
    }
    AppState& state = *AppState::getInstance();
    // Remembered for finishOpen, which needs to know what was shown before the opening began.
    const bool wasLive = capture_replay::beginOpen(state);
    // Shared by both functions below: the work fills in the span and the completion reads it,
    // after this method has returned.
    auto span = std::make_shared<capture_replay::FileSpan>(capture_replay::FileSpan{0, 0});
    HistoryDatabase* capture = state.captureHistory.get();
    return capture_work::start(
        CaptureWork::Kind::opening,
        [capture, path, span](HistoryWorkControl& control) {
            return capture_replay::openFile(*capture, path, *span, &control);
        },
        [span, wasLive](bool opened, bool) {
            using capture_replay::OpenResult;
            AppState& state = *AppState::getInstance();
            const OpenResult result =
                capture_replay::finishOpen(state, mainScene(), opened, *span, wasLive, recordingTimeMillis());
            if (result != OpenResult::opened) {
                // A file without recorded events gets its own message, so it isn't mistaken for
                // one that couldn't be read.
                const bool empty = state.captureHistory->lastOpenProblem() == HistoryOpenProblem::noRecordedEvents;
                showMenuNotice(
                    "CAPTURE_MENU_OPEN_FAILED_ALERT_TITLE",
                    localize(empty ? "CAPTURE_MENU_OPEN_EMPTY_ALERT_MSG" : "CAPTURE_MENU_OPEN_FAILED_ALERT_MSG"));
            }
            refreshShownHistoryMenus();
        });
}

void HistoryMenu::pickerViewMenuDidClose(PickerViewMenu* picker)
{
    // Select with no file chosen opens nothing: an empty path would only
    // fail and end a running replay.
    auto* files = dynamic_cast<FilePickerViewMenu*>(picker);
    if (files && files->getResult() == FilePickerViewMenu::selected && !files->getSelectedFilePath().empty()) {
        openCaptureFile(files->getSelectedFilePath());
    }
    setNeedsContentUpdate();
}

// Fixes what will be saved, then asks for the name. The bounds are copied, so the view can move on
// while the person types without changing the saved range.
void HistoryMenu::askForName(capture_save::SavedRange range)
{
    const capture_save::SaveRequest request = capture_save::saveRequest(*AppState::getInstance(), range);
    // Said at once: a name typed for nothing would be asked in vain.
    if (!capture_save::hasHistory(request.source)) {
        const SaveAlert& alert = kSaveAlerts[static_cast<int>(capture_save::Result::noHistory)];
        showMenuNotice(alert.title, localize(alert.message));
        return;
    }
    // Only the kind of source is kept; the database itself is looked up again when the name comes
    // back.
    sourceIsCapture_ = request.sourceIsCapture;
    rangeFrom_ = request.fromMs;
    rangeTo_ = request.toMs;
    // Only a trimmed selection is opened after saving; the window save leaves the view as it is.
    openAfterSave_ = range == capture_save::SavedRange::selection;
    pushNameInput(this, refusedName_, "CAPTURE_MENU_SAVE_LABEL_TITLE", "CAPTURE_MENU_SAVE_LABEL_PLACEHOLDER");
}

// Checks the typed name, starts the export and leaves the final word to the completion function.
// If the name is already taken, the alert says so and the next name input opens with the same
// text.
void HistoryMenu::labelInputMenuDidClose(LabelInputMenu* menu)
{
    using capture_save::Result;
    AppState& state = *AppState::getInstance();
    HistoryDatabase* source = sourceIsCapture_ ? state.captureHistory.get() : state.liveHistory.get();
    const std::string typed = menu->getText();
    // A result of saved means only that the checks passed; nothing is written yet. The export
    // updates this same object, which is why it is shared with both functions below.
    auto outcome = std::make_shared<capture_save::Outcome>(capture_save::checkSave(source, appDataDirectory(), typed));
    const bool openAfterSave = openAfterSave_;
    // Cleared with its value kept in a local, so it can't carry over to a later save.
    openAfterSave_ = false;
    setNeedsContentUpdate();
    refusedName_.clear();
    if (outcome->result != Result::saved) {
        // Only these results come from the name itself, so only then is the text kept for
        // correction.
        if (outcome->result == Result::invalidName || outcome->result == Result::nameTooLong ||
            outcome->result == Result::fileExists) {
            refusedName_ = typed;
        }
        showSaveAlert(*outcome);
        return;
    }
    // Copied into locals so the work uses this save's bounds even if the menu closes or another
    // name is asked for.
    const int64_t from = rangeFrom_;
    const int64_t to = rangeTo_;
    const bool started = capture_work::start(
        CaptureWork::Kind::saving,
        [source, outcome, from, to](HistoryWorkControl& control) {
            capture_save::exportSave(*source, *outcome, from, to, &control);
            return outcome->result == Result::saved;
        },
        [outcome, openAfterSave, typed](bool, bool cancelled) {
            // A cancelled save leaves nothing behind and was asked for:
            // nothing to say.
            if (!cancelled) {
                // Another program may have taken the name meanwhile.
                if (outcome->result == Result::fileExists) {
                    keepRefusedName(typed);
                }
                showSaveAlert(*outcome);
                if (outcome->result == Result::saved && openAfterSave) {
                    // Opened only after a successful save, when the file exists at that path.
                    startCaptureOpen(outcome->path);
                }
            }
            refreshShownHistoryMenus();
        },
        outcome->fileName);
    // Other work may have started while the name was being typed. The completion function reports
    // on work that ran, so a refused start is reported here.
    if (!started) {
        showMenuNotice("CAPTURE_MENU_SAVE_FAILED_ALERT_TITLE", localize("CAPTURE_MENU_BUSY_MSG"));
    }
}

void HistoryMenu::showSaveAlert(const capture_save::Outcome& outcome)
{
    using capture_save::Result;
    // The title comes from the table for each result. The message does too, except for a taken
    // name, which is filled in, and a failure, which is explained by its error.
    const SaveAlert& alert = kSaveAlerts[static_cast<int>(outcome.result)];
    std::string message;
    if (outcome.result == Result::fileExists)
        message = LOCALIZE_FORMAT("CAPTURE_MENU_FILE_EXISTS_ALERT_MSG", "%s", outcome.fileName.c_str());
    else if (outcome.result == Result::failed)
        message = capture_save::failureMessage(outcome.error);
    else
        message = localize(alert.message);
    showMenuNotice(alert.title, message);
}

// Hands the name to the history menus now shown, because the one that started the save may be
// gone. If none is open the name is dropped.
void HistoryMenu::keepRefusedName(const std::string& typed)
{
    for (MenuLayer* each : MenuController::getInstance()->getMenus()) {
        if (auto* history = dynamic_cast<HistoryMenu*>(each)) {
            history->refusedName_ = typed;
        }
    }
}

// Called when work ends, so that buttons disabled during it become usable again in the menus still
// open.
void HistoryMenu::refreshShownHistoryMenus()
{
    for (MenuLayer* each : MenuController::getInstance()->getMenus()) {
        if (auto* history = dynamic_cast<HistoryMenu*>(each)) {
            history->setNeedsContentUpdate();
        }
    }
}
