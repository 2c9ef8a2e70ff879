/*
 * Edits the measurement slots in the application state through one shared picker. A button press
 * records its slot number and pushes the picker, with this menu as both data source and delegate.
 * When the picker closes, the chosen row is turned into a measurement code, written to the
 * recorded slot, and a content update is requested so the titles are read again. One table
 * translates between picker rows and stored codes in both directions.
 */
#include "ui/menus/PowerMeasureMenu.h"

#include "base/Director.h"
#include "services/Localization.h"
#include "services/UsageCounters.h"
#include "state/AppState.h"
#include "ui/Button.h"
#include "ui/Layout.h"
#include "ui/dialogs/MenuRows.h"
#include "ui/dialogs/PickerViewMenu.h"

#include <algorithm>
#include <iterator>

namespace {

// Lies outside the codes 0 to 22, so it must be tested before a value is used as an index into the
// names.
constexpr uint8_t none = 0xFF;

// The menu's names of the measurement codes 0 to 22.
constexpr const char* measurementKeys[] = {
    "POWER_MEASURE_PERIOD",
    "POWER_MEASURE_FREQUENCY",
    "POWER_MEASURE_DELAY",
    "POWER_MEASURE_RISE_TIME",
    "POWER_MEASURE_FALL_TIME",
    "POWER_MEASURE_POS_DUTY_CYCLE",
    "POWER_MEASURE_NEG_DUTY_CYCLE",
    "POWER_MEASURE_POS_PULSE_WIDTH",
    "POWER_MEASURE_NEG_PULSE_WIDTH",
    "POWER_MEASURE_BURST_WIDTH",
    "POWER_MEASURE_PHASE",
    "POWER_MEASURE_POS_OVERSHOOT",
    "POWER_MEASURE_NEG_OVERSHOOT",
    "POWER_MEASURE_PEAK_TO_PEAK",
    "POWER_MEASURE_AMPLITUDE",
    "POWER_MEASURE_HIGH",
    "POWER_MEASURE_LOW",
    "POWER_MEASURE_MAX",
    "POWER_MEASURE_MIN",
    "POWER_MEASURE_MEAN",
    "POWER_MEASURE_CYCLE_MEAN",
    "POWER_MEASURE_RMS",
    "POWER_MEASURE_CYCLE_RMS",
};

// The picker's rows: none, then the measurements in the order offered.
constexpr uint8_t rowValues[PowerMeasureMenu::pickerRows] = {none, 18, 17, 19, 13, 21, 5, 6, 7, 8, 20, 22, 1, 0, 3, 4};

// Slots count from 1, so slot 1 is element 0. The result is a reference: assigning to it changes
// the application state. Slot 0 means no slot and must not reach here.
uint8_t& slotOf(int slot)
{
    return AppState::getInstance()->powerSettings.measurementSlots[static_cast<size_t>(slot - 1)];
}

} // namespace

PowerMeasureMenu* PowerMeasureMenu::create() { return createNode<PowerMeasureMenu>(); }

PowerMeasureMenu::~PowerMeasureMenu() = default;

// Row 1 gives 18; rows -1 and 16 are outside the table and give none.
uint8_t PowerMeasureMenu::slotValueOfRow(int row) { return row >= 0 && row < pickerRows ? rowValues[row] : none; }

// Searches the same table backwards: code 17 is found at index 2, while code 2 is not in the table
// and gives row 0.
int PowerMeasureMenu::rowOfSlotValue(uint8_t value)
{
    const auto found = std::find(std::begin(rowValues), std::end(rowValues), value);
    return found == std::end(rowValues) ? 0 : static_cast<int>(found - std::begin(rowValues));
}

std::string PowerMeasureMenu::slotTitle(uint8_t value)
{
    // Checked first, because 0xFF is also past the end of the names and would otherwise come back
    // as an empty title.
    if (value == none)
        return localize("POWER_MEASURE_NONE");
    return value < std::size(measurementKeys) ? localize(measurementKeys[value]) : "";
}

bool PowerMeasureMenu::init()
{
    if (!MenuLayer::init())
        return false;
    MenuRows rows(*this, held_);
    for (int slot = 1; slot <= slotCount; ++slot) {
        const size_t i = static_cast<size_t>(slot - 1);
        rows_[i] = rows.addRow();
        // The slot is captured by value, so each button keeps its own number after the loop. The
        // title is only a first one; updateContent sets it from the state.
        buttons_[i] = rows.addButton(rows_[i], localize("POWER_MEASURE_NONE"), [this, slot] { openPicker(slot); });
    }
    return rows.complete();
}

float PowerMeasureMenu::getMenuWidth() const
{
    const float visible = kite::Director::getInstance()->getVisibleSize().width;
    // With 1000 visible, display class 0 gets 500 and the others 300.
    return (AppState::getInstance()->displayClass == 0 ? 0.5f : 0.3f) * visible;
}

void PowerMeasureMenu::applyItemSpacing(kite::ui::Layout* row)
{
    MenuLayer::applyItemSpacing(row);
    const auto found = std::find(rows_.begin(), rows_.end(), row);
    // A row and its button share an index, so the row's place finds the button to widen. The
    // entries start as null, hence the check that a null row does not match one.
    if (row && found != rows_.end())
        setWidgetWidth(buttons_[static_cast<size_t>(found - rows_.begin())], menuInnerWidth(*this));
}

void PowerMeasureMenu::updateContent()
{
    MenuLayer::updateContent();
    for (int slot = 1; slot <= slotCount; ++slot) {
        kite::ui::Button* button = slotButton(slot);
        button->setTitleText(slotTitle(slotOf(slot)));
        setButtonSelected(button, false);
    }
}

void PowerMeasureMenu::openPicker(int slot)
{
    // Set before the push, since the data source methods offer no columns or rows while the slot
    // is 0.
    editedSlot_ = slot;
    if (PickerViewMenu* picker = PickerViewMenu::push(this, this))
        picker->setSelectedRows({rowOfSlotValue(slotOf(slot))});
    setNeedsContentUpdate();
    usage::increment(*AppState::getInstance(), usage::buttonPresses);
}

// The slot is 0 only until the first press; closing the picker does not reset it.
int PowerMeasureMenu::numberOfComponents() { return editedSlot_ == 0 ? 0 : 1; }

int PowerMeasureMenu::numberOfRowsInComponent(int) { return editedSlot_ == 0 ? 0 : pickerRows; }

std::string PowerMeasureMenu::titleForRow(int, int row)
{
    return editedSlot_ == 0 ? "UNKNOWN" : slotTitle(slotValueOfRow(row));
}

void PowerMeasureMenu::pickerViewMenuDidClose(PickerViewMenu* picker)
{
    const std::vector<int> rows = picker->getSelectedRows();
    // There is one column, so the first entry is the whole choice. With no selection the slot
    // keeps its value.
    if (editedSlot_ != 0 && !rows.empty())
        slotOf(editedSlot_) = slotValueOfRow(rows.front());
    setNeedsContentUpdate();
}
