/*
 * Shows and edits the attenuation and reference trace settings held in the application state.
 * Which rows exist is decided once in init, so the pointers of a row not built stay null and later
 * code must allow for that. Attenuation presses record which value is being edited and push a
 * picker that asks this menu for its columns and rows; its closing writes the value back.
 * Reference presses change the state directly. Both ways end by requesting a content update, which
 * reads the state again.
 */
#include "ui/menus/PowerMenu.h"

#include "base/Director.h"
#include "services/Localization.h"
#include "services/UsageCounters.h"
#include "state/AppState.h"
#include "ui/Button.h"
#include "ui/Layout.h"
#include "ui/Text.h"
#include "ui/dialogs/MenuRows.h"
#include "ui/dialogs/PickerViewMenu.h"
#include "ui/menus/AttenuationTitles.h"

namespace {

// The hardware's attenuator flag counts only while an instrument is connected.
bool hasInternalAttenuator(const AppState& state) { return state.deviceConnected && state.hardware.supportsAttenuator; }

} // namespace

PowerMenu* PowerMenu::create() { return createNode<PowerMenu>(); }

PowerMenu::~PowerMenu() = default;

bool PowerMenu::init()
{
    if (!MenuLayer::init())
        return false;
    const AppState& state = *AppState::getInstance();
    MenuRows rows(*this, held_);
    if (hasInternalAttenuator(state)) {
        internalRow_ = rows.addRow();
        internalLabel_ = rows.addLabel(internalRow_, localize("POWER_INTERNAL_ATTEN_TITLE"));
        // The title is a first one; updateContent replaces it with the stored step.
        internal_ = rows.addButton(internalRow_, "0 dBm", [this] { openPicker(Internal); });
    }
    if (state.deviceConnected) {
        externalRow_ = rows.addRow();
        externalLabel_ = rows.addLabel(externalRow_, localize("POWER_EXTERNAL_ATTEN_TITLE"));
        external_ = rows.addButton(externalRow_, "0 dBm", [this] { openPicker(External); });
    }
    referenceRow_ = rows.addRow();
    reference_ = rows.addButton(referenceRow_, localize("POWER_REFERENCE_BUTTON"), [this] { toggleReference(); });
    grab_ = rows.addButton(referenceRow_, localize("POWER_REFERENCE_GRAB_BUTTON"), [this] { grabReference(); });
    clear_ = rows.addButton(referenceRow_, localize("POWER_REFERENCE_CLEAR_BUTTON"), [this] { clearReference(); });
    return rows.complete();
}

float PowerMenu::getMenuWidth() const
{
    const float visible = kite::Director::getInstance()->getVisibleSize().width;
    // With 1000 visible, class 0 gives 500 and classes 1 and 2 give 400; the rest get a fixed
    // width whatever the window.
    switch (AppState::getInstance()->displayClass) {
    case 0:
        return 0.5f * visible;
    case 1:
    case 2:
        return 0.4f * visible;
    default:
        return 384.0f;
    }
}

void PowerMenu::fixLabel(kite::ui::Text* label, kite::ui::Button* value, float labelWidth, float width) const
{
    label->ignoreContentAdaptWithSize(false);
    setWidgetWidth(label, labelWidth);
    // The value button takes what the label and one spacing leave: of 400, with a label of 120 and
    // spacing of 10, it gets 270.
    setWidgetWidth(value, width - (getItemSpacing() + labelWidth));
}

void PowerMenu::applyItemSpacing(kite::ui::Layout* row)
{
    MenuLayer::applyItemSpacing(row);
    // Rows not built are null members, so a null row would match one of them below and lead to
    // null widgets.
    if (!row)
        return;
    const float w = menuInnerWidth(*this);
    // The wider title with a space's room: at its text's own width a label
    // wraps its last letter away.
    const float l = widestLabelWidth(
        {localize("POWER_INTERNAL_ATTEN_TITLE") + " ", localize("POWER_EXTERNAL_ATTEN_TITLE") + " "}, getFontSize());
    // Both attenuation rows get the same label width, so their value buttons line up.
    if (row == internalRow_) {
        fixLabel(internalLabel_, internal_, l, w);
    } else if (row == externalRow_) {
        fixLabel(externalLabel_, external_, l, w);
    } else if (row == referenceRow_) {
        for (kite::ui::Button* button : {reference_, grab_, clear_})
            setWidgetWidth(button, (w - 2 * getItemSpacing()) / 3);
    }
}

void PowerMenu::updateContent()
{
    MenuLayer::updateContent();
    const AppState& state = *AppState::getInstance();
    // The button exists only if init built its row. The row stays when the instrument goes away
    // while the menu is open; its button is then disabled.
    if (internal_) {
        internal_->setTitleText(attenuationTitle(state.hardware, state.commonSettings.internalAttenuationIndex));
        showButton(internal_, false, !hasInternalAttenuator(state));
    }
    if (external_) {
        external_->setTitleText(externalAttenuationTitle(state.commonSettings.externalAttenuation));
        showButton(external_, false, !state.deviceConnected);
    }
    setButtonSelected(reference_, state.referenceChannel.settings.visible != 0);
    setButtonSelected(grab_, false);
    // Clearing is offered only while there is a valid reference.
    showButton(clear_, false, !state.referenceChannel.isValid);
}

// The common end of the button actions: the state must already be changed, and the press is
// counted once here.
void PowerMenu::finishPress()
{
    setNeedsContentUpdate();
    usage::increment(*AppState::getInstance(), usage::buttonPresses);
}

void PowerMenu::openPicker(EditedValue value)
{
    // Set before the push, because the data source methods choose their answers by it.
    editedValue_ = value;
    if (PickerViewMenu* picker = PickerViewMenu::push(this, this)) {
        const AppState& state = *AppState::getInstance();
        if (value == Internal) {
            const int index = state.commonSettings.internalAttenuationIndex;
            // A stored index past the present instrument's steps opens on the first row: with 4
            // steps, index 3 is kept and index 5 becomes 0.
            picker->setSelectedRows({index < attenuationStepCount(state.hardware) ? index : 0});
        } else if (value == External) {
            picker->setSelectedRows(externalAttenuationRows(state.commonSettings.externalAttenuation));
        }
    }
    finishPress();
}

void PowerMenu::toggleReference()
{
    uint8_t& visible = AppState::getInstance()->referenceChannel.settings.visible;
    // Any nonzero value counts as shown and turns to 0.
    visible = visible ? 0 : 1;
    finishPress();
}

void PowerMenu::grabReference()
{
    AppState& state = *AppState::getInstance();
    state.grabPowerReference();
    // A grab also shows the trace, even if it was hidden. It adds to two counters: the grabs here,
    // the presses in finishPress.
    state.referenceChannel.settings.visible = 1;
    usage::increment(state, usage::referenceGrabs);
    finishPress();
}

void PowerMenu::clearReference()
{
    AppState::getInstance()->clearPowerReference();
    finishPress();
}

int PowerMenu::numberOfComponents()
{
    switch (editedValue_) {
    case Internal:
        return 1;
    case External:
        // The external value is spread over four columns, which are put together again when the
        // picker closes.
        return 4;
    default:
        return 0;
    }
}

int PowerMenu::numberOfRowsInComponent(int column)
{
    switch (editedValue_) {
    case Internal:
        // The steps fill column 0 only, and their number follows the connected hardware's table.
        return column == 0 ? attenuationStepCount(AppState::getInstance()->hardware) : 0;
    case External:
        return externalAttenuationRowCount(column);
    default:
        return 0;
    }
}

std::string PowerMenu::titleForRow(int column, int row)
{
    switch (editedValue_) {
    case Internal:
        return attenuationTitle(AppState::getInstance()->hardware, row);
    case External:
        return externalAttenuationRowTitle(column, row);
    default:
        return "";
    }
}

void PowerMenu::pickerViewMenuDidClose(PickerViewMenu* picker)
{
    const std::vector<int> rows = picker->getSelectedRows();
    // An empty selection leaves the stored value as it was.
    if (!rows.empty()) {
        AppState& state = *AppState::getInstance();
        if (editedValue_ == Internal) {
            const int row = rows.front();
            // The range is checked against the hardware as it is at closing, not at opening: with
            // 4 steps, row 3 is stored and row 4 falls back to 0.
            const bool inTable = row >= 0 && row < attenuationStepCount(state.hardware);
            state.commonSettings.internalAttenuationIndex = static_cast<uint8_t>(inTable ? row : 0);
        } else if (editedValue_ == External) {
            state.commonSettings.externalAttenuation = externalAttenuationFromRows(rows);
        }
    }
    // Only the update is requested, not finishPress, since the press was already counted when the
    // picker was opened.
    setNeedsContentUpdate();
}
