#pragma once

#include "base/Vector.h"
#include "records/PowerSettings.h"
#include "ui/dialogs/MenuLayer.h"
#include "ui/dialogs/PickerViewDataSource.h"
#include "ui/dialogs/PickerViewDelegate.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The power view's trigger menu: auto or normal mode, the trigger position
// (shown as the delay) and hold-off, and the trigger type with its rows,
// either the power (analog) level and slope or the digital combination of
// two sources with their slopes. Every change is stored in
// AppState::powerSettings at once; a change of a stored value asks the
// instrument link, through the main scene, to resend the settings. The
// three numbers are edited in a picker of sign, two digits, hundredths and
// unit.
class TriggerMenu : public MenuLayer, public PickerViewDataSource, public PickerViewDelegate {
public:
    // What the open picker edits.
    enum EditedValue { NoValue = 0, Position = 1, Holdoff = 2, Level = 3 };
    // The digital rows: source A or B.
    enum Source { SourceA = 0, SourceB = 1 };

    static TriggerMenu* create();

    bool init() override;
    float getMenuWidth() const override;
    void applyItemSpacing(kite::ui::Layout* row) override;
    void layoutContent() override;
    void updateContent() override;

    int numberOfComponents() override;
    int numberOfRowsInComponent(int column) override;
    std::string titleForRow(int column, int row) override;
    void pickerViewMenuDidClose(PickerViewMenu* picker) override;

    // The picker's rows and titles for the edited value, with the level in
    // watts or dBm.
    static int pickerRowCount(int edited, bool watts, int column);
    static std::string pickerRowTitle(int edited, bool watts, int column, int row);
    // Picker rows (sign, whole, hundredths, unit) of a time in seconds and
    // back; units ns, μs, ms, s.
    static std::vector<int> timeRows(float seconds);
    static float timeFromRows(const std::vector<int>& rows);
    // Picker rows of a level in dBm and back; in watts the rows are a
    // power in mW or W, else signed dBm.
    static std::vector<int> levelRows(float dbm, bool watts);
    static float levelFromRows(const std::vector<int>& rows, bool watts);
    // The level button's title: "-30.56dBm", or "1.00 mW" in watts.
    static std::string levelTitle(float dbm, bool watts);

    // Makes the rows below the separator those of the power (analog) or
    // the digital trigger; the same type again changes nothing.
    void setupAnalogOrDigitalUI(bool analog);

    // The buttons' actions (touch end).
    void setTriggerMode(TriggerMode mode);
    void setTriggerSource(TriggerSource source);
    void openPicker(EditedValue value);
    void setAnalogSlope(TriggerSlope slope);
    void setLevelToGround();
    void setCombination(uint8_t combination);
    void stepSource(Source source, int step);
    void commitSource(Source source);
    void setDigitalSlope(Source source, uint8_t slope);

    int editedValue() const { return editedValue_; }
    uint8_t pendingSource(Source source) const { return pendingSources_[source]; }
    bool hasAnalogRows() const { return levelRow_ != nullptr; }
    bool hasDigitalRows() const { return combinationRow_ != nullptr; }
    kite::ui::Button* modeButton(bool autoMode) const { return autoMode ? auto_ : normal_; }
    kite::ui::Button* positionButton() const { return position_; }
    kite::ui::Button* holdoffButton() const { return holdoff_; }
    kite::ui::Button* typeButton(bool power) const { return power ? power_ : digital_; }
    kite::ui::Button* levelButton() const { return level_; }
    kite::ui::Button* analogSlopeButton(uint8_t slope) const { return slope ? rising_ : falling_; }
    kite::ui::Button* groundButton() const { return ground_; }
    kite::ui::Button* combinationButton(int combination) const
    {
        return combinations_[static_cast<size_t>(combination)];
    }
    // The source row's buttons: 0 "<", 1 the source, 2 ">", 3 falling, 4 rising.
    kite::ui::Button* sourceRowButton(Source source, int index) const
    {
        return sourceRows_[source].buttons[static_cast<size_t>(index)];
    }

protected:
    friend class kite::Node;
    TriggerMenu() = default;
    ~TriggerMenu() override;

private:
    struct SourceRow {
        kite::ui::Layout* row = nullptr;
        std::array<kite::ui::Button*, 5> buttons{};
    };

    void buildAnalogRows();
    void buildDigitalRows();
    void buildSourceRow(Source source);
    void forgetAnalogRows();
    void forgetDigitalRows();
    void updateAnalogRows(bool disabled);
    void updateDigitalRows(bool disabled);
    void finishPress();

    int editedValue_ = NoValue;
    std::array<uint8_t, 2> pendingSources_{};
    kite::Vector<kite::Node*> held_;
    kite::Vector<kite::Node*> analogHeld_;
    kite::Vector<kite::Node*> digitalHeld_;

    kite::ui::Layout* modeRow_ = nullptr;
    kite::ui::Button* auto_ = nullptr;
    kite::ui::Button* normal_ = nullptr;
    kite::ui::Layout* positionRow_ = nullptr;
    kite::ui::Text* positionLabel_ = nullptr;
    kite::ui::Button* position_ = nullptr;
    kite::ui::Layout* holdoffRow_ = nullptr;
    kite::ui::Text* holdoffLabel_ = nullptr;
    kite::ui::Button* holdoff_ = nullptr;
    kite::ui::Layout* typeRow_ = nullptr;
    kite::ui::Text* typeLabel_ = nullptr;
    kite::ui::Button* power_ = nullptr;
    kite::ui::Button* digital_ = nullptr;
    kite::ui::Layout* separatorRow_ = nullptr;
    kite::ui::ImageView* separator_ = nullptr;

    kite::ui::Layout* levelRow_ = nullptr;
    kite::ui::Text* levelLabel_ = nullptr;
    kite::ui::Button* level_ = nullptr;
    kite::ui::Layout* slopeRow_ = nullptr;
    kite::ui::Button* falling_ = nullptr;
    kite::ui::Button* rising_ = nullptr;
    kite::ui::Layout* groundRow_ = nullptr;
    kite::ui::Button* ground_ = nullptr;

    kite::ui::Layout* combinationRow_ = nullptr;
    std::array<kite::ui::Button*, 4> combinations_{};
    std::array<SourceRow, 2> sourceRows_{};
};
