#pragma once

#include "ui/menus/LabelInputMenuDelegate.h"
#include "ui/menus/MenuLayer.h"
#include "ui/menus/PickerViewDelegate.h"

#include <cstdint>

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
    void openCaptureFile(const std::string& path);
    void pickerViewMenuDidClose(PickerViewMenu* picker) override;
    // The save of the range fixed at the button press, under the typed name.
    void labelInputMenuDidClose(LabelInputMenu* menu) override;

    enum ButtonIndex { replay, live, open, trimGuide, trimSave, saveLabel, buttonCount };
    kite::ui::Button* button(ButtonIndex which) const { return buttons_[which]; }

protected:
    friend class kite::Node;
    HistoryMenu() = default;
    ~HistoryMenu() override;

private:
    void onButton(ButtonIndex which);
    void askForName(int64_t from, int64_t to, bool openAfterSave);
    // The scene the menus stand on, when it is the main scene.
    static MainScene* mainScene();

    bool sourceIsCapture_ = false;
    bool openAfterSave_ = false;
    int64_t rangeFrom_ = 0;
    int64_t rangeTo_ = 0;
    kite::ui::Layout* rows_[4] = {};
    kite::ui::Button* buttons_[buttonCount] = {};
};
