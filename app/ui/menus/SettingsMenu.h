#pragma once

#include "base/Vector.h"
#include "state/AppState.h"
#include "ui/Slider.h"
#include "ui/dialogs/MenuLayer.h"
#include "ui/menus/SettingBitChoices.h"

#include <functional>
#include <string>
#include <vector>

// The toolbar menu of the application settings: lines or dots, the
// graticule elements and alert groups (each cycled with "<" and ">"), the
// power trace's persistence (power display only), the power unit, the axis
// legends, the screenshot, the CSV data log, the stored files and the
// configuration slots (absent while a capture file is open in the spectrum
// display). Every setting here is the application's own: none is sent to
// the instrument. The menu controller creates it.
class SettingsMenu : public MenuLayer {
public:
    static SettingsMenu* create();

    bool init() override;
    float getMenuWidth() const override;
    void applyItemSpacing(kite::ui::Layout* row) override;
    void updateContent() override;

    void updateGraticuleButton();
    void updateAlertButton();
    void updatePersistenceLabel();
    void onSliderEvent(kite::Ref* sender, kite::ui::Slider::EventType type);

    // The slider's percent for a persistence, and the persistence of a percent.
    static int persistencePercent(float seconds);
    static float persistenceSeconds(int percent);

    // What the buttons' touches run.
    void pressGraticuleStep(int step);
    void pressGraticule();
    void pressAlertStep(int step);
    void pressAlert();
    void pressScreenshot();
    void pressDataLogStart();
    void pressDataLogStop();
    void pressManageFiles();
    void pressReset();
    void pressSave(int slot);
    void pressLoad(int slot);

    int getGraticuleChoice() const { return graticuleRow_.choice; }
    int getAlertChoice() const { return alertRow_.choice; }
    // The button of that name ("lines", "dots", "graticule<", "graticule",
    // "graticule>", "alerts<", "alerts", "alerts>", "dBm", "mW",
    // "legendsOff", "legendsOn", "screenshot", "dataStart", "dataStop",
    // "files", "reset", "save1" ... "save3", "load1" ... "load3"); null for
    // a row the menu was made without.
    kite::ui::Button* findButton(const std::string& name) const;
    kite::ui::Slider* getPersistenceSlider() const { return persistenceSlider_; }
    kite::ui::Text* getPersistenceLabel() const { return persistenceValue_; }
    bool hasConfigurationRows() const { return resetButton_ != nullptr; }

    // How applyItemSpacing shares a row's width among its widgets.
    enum class RowShape { pair, cycler, persistence, titledPair, single };

protected:
    friend class kite::Node;
    SettingsMenu() = default;

private:
    kite::ui::Button* addButton(const std::string& name, const std::string& title, std::function<void()> onPress);
    kite::ui::Text* addLabel(const std::string& text);
    bool addRow(RowShape shape, std::initializer_list<kite::Node*> widgets);
    // A cycled bit set: its table, the choice shown, its button's name and
    // the state's field.
    struct ChoiceRow {
        const SettingBitChoices* choices;
        const char* name;
        int32_t AppState::*bits;
        int choice = 0;
    };
    bool addCyclerRow(ChoiceRow& row);
    void updateChoiceButton(const ChoiceRow& row);
    void stepChoice(ChoiceRow& row, int step);
    void pressChoice(ChoiceRow& row);
    bool addPersistenceRow();
    bool addConfigurationRows();
    void updateDataLogButtons();

    struct Row {
        kite::ui::Layout* layout;
        RowShape shape;
    };
    std::vector<Row> rows_;
    std::vector<kite::ui::Button*> buttons_;
    // Holds every row and widget for the menu's life.
    kite::Vector<kite::Node*> retained_;
    kite::ui::Slider* persistenceSlider_ = nullptr;
    kite::ui::Text* persistenceValue_ = nullptr;
    kite::ui::Button* resetButton_ = nullptr;
    ChoiceRow graticuleRow_{&graticuleChoices, "graticule", &AppState::graticuleBits};
    ChoiceRow alertRow_{&alertChoices, "alerts", &AppState::alertBits};
    bool failed_ = false;
};
