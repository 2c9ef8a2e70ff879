#pragma once

#include "ui/dialogs/LabelInputMenuDelegate.h"
#include "ui/dialogs/MenuLayer.h"
#include "ui/dialogs/PickerViewDelegate.h"

#include <cstdint>
#include <string>

namespace capture_save {
struct Outcome;
enum class SavedRange;
} // namespace capture_save

namespace kite::ui {
class Button;
class Layout;
} // namespace kite::ui
class MainScene;

// The toolbar menu of the history: live or the replay of a capture file,
// opening a capture, the trim marks on the replay bar, and saving the
// marked or the whole range as a new capture. It keeps no history state of
// its own: every value lives in the application state.
class HistoryMenu : public MenuLayer, public LabelInputMenuDelegate, public PickerViewDelegate {
public:
    static HistoryMenu* create();

    bool init() override;
    void applyItemSpacing(kite::ui::Layout* row) override;
    void updateContent() override;

    void switchToLive();
    void showCaptureFilePicker();
    // Opens the capture off the main thread, "Opening…" on screen; the
    // replay starts once the file is open and checked, or the failure is
    // said. Refused (said) while a capture is saved or opened.
    void openCaptureFile(const std::string& path);
    void pickerViewMenuDidClose(PickerViewMenu* picker) override;
    // The save of the range fixed at the button press, under the typed
    // name: the name is checked at once, the export runs off the main
    // thread with its progress on screen, and its result is said when it
    // ends, whether or not the menu is still open.
    void labelInputMenuDidClose(LabelInputMenu* menu) override;

    enum ButtonIndex { replay, live, open, trimGuide, trimSave, saveLabel, buttonCount };
    kite::ui::Button* button(ButtonIndex which) const { return buttons_[which]; }

protected:
    friend class kite::Node;
    HistoryMenu() = default;
    ~HistoryMenu() override;

private:
    void onButton(ButtonIndex which);
    void askForName(capture_save::SavedRange range);
    // The scene the menus stand on, when it is the main scene.
    static MainScene* mainScene();
    // The open's work, which needs no menu once started; false when another
    // work runs.
    static bool startCaptureOpen(const std::string& path);
    static void showSaveAlert(const capture_save::Outcome& outcome);
    // After a save that refused its name, every history menu shown opens its
    // name field with that name, to be mended rather than typed again.
    static void keepRefusedName(const std::string& typed);
    // Every history menu on the stack shows the state after a work ended.
    static void refreshShownHistoryMenus();

    // The name the last save refused (too long, already taken, not a file
    // name); empty after a save that took its name.
    std::string refusedName_;
    bool sourceIsCapture_ = false;
    bool openAfterSave_ = false;
    int64_t rangeFrom_ = 0;
    int64_t rangeTo_ = 0;
    kite::ui::Layout* rows_[4] = {};
    kite::ui::Button* buttons_[buttonCount] = {};
};
