/*
 * Builds the trigger menu for power measurements and carries its choices into the power settings.
 * The upper rows are fixed, while the rows below the separator are either the analog or the
 * digital set, swapped during layout to match the stored trigger source. Button handlers store a
 * value, ask the main scene to resend the settings and request a content update, which redraws the
 * buttons from what is stored. Position, holdoff and level go through a four-wheel picker:
 * openPicker turns the value into rows, and pickerViewMenuDidClose turns the rows back. Digital
 * sources are first stepped in a pending copy and stored when committed.
 */
#include "ui/menus/TriggerMenu.h"

#include "base/Director.h"
#include "platform/GLView.h"
#include "records/Decibels.h"
#include "records/Format.h"
#include "services/Localization.h"
#include "services/UsageCounters.h"
#include "state/AppState.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Layout.h"
#include "ui/Text.h"
#include "ui/dialogs/MenuRows.h"
#include "ui/dialogs/PickerDigits.h"
#include "ui/dialogs/PickerViewMenu.h"
#include "ui/menus/MenuScene.h"
#include "ui/scene/main/MainScene.h"

#include <algorithm>
#include <cmath>

using kite::ui::Button;
using kite::ui::Layout;

namespace {

// Sources are numbered 0 to 3 and shown as D1 to D4.
constexpr int sourceCount = 4;
// The order matters: timeFromRows treats each unit as 1000 times the one before it, ending with
// seconds at row 3.
constexpr const char* timeUnits[] = {"ns", "μs", "ms", "s"};
// One count for each wheel: sign, whole part, hundredths and unit.
constexpr int timeRowCounts[] = {2, 100, 100, 4};
// The lowest level the dBm wheels offer: a power of zero watts has none.
constexpr float lowestLevel = -99.99f;

PowerSettings& settings() { return AppState::getInstance()->powerSettings; }

// Any unit other than dBm is treated as watts.
bool inWatts() { return AppState::getInstance()->commonSettings.units != PowerUnits::dBm; }

// Asks the instrument for the stored settings; nothing without the scene.
void resend()
{
    if (MainScene* scene = menuMainScene())
        scene->requestSettingsChange(true, false, false);
}

// Stores the value and asks for the resend when it changes the field;
// whether it did.
template <typename Field>
bool store(Field& field, Field value)
{
    // Pressing the button that is already active therefore sends nothing.
    if (field == value)
        return false;
    field = value;
    resend();
    return true;
}

// Sign, whole, hundredths and unit of a magnitude already scaled to its
// unit, rounded to the hundredth.
std::vector<int> scaledRows(int sign, double scaled, int unit)
{
    // Half a hundredth is added before the cuts below, which makes them round: 1.239 becomes 1.244
    // and gives 1 and 24. Callers keep the magnitude at or below 99.99, so the whole part stays on
    // its wheel.
    const double a = scaled + 0.005;
    const int whole = static_cast<int>(a);
    return {sign, whole, static_cast<int>((a - whole) * 100), unit};
}

// Reads rows 1 and 2, so callers check the size first.
double wholeAndHundredths(const std::vector<int>& rows) { return rows[1] + rows[2] / 100.0; }

} // namespace

TriggerMenu* TriggerMenu::create() { return createNode<TriggerMenu>(); }

TriggerMenu::~TriggerMenu() = default;

int TriggerMenu::pickerRowCount(int edited, bool watts, int column)
{
    // Protects the index into timeRowCounts.
    if (column < 0 || column > 3)
        return 0;
    switch (edited) {
    case Position:
    case Holdoff:
        return timeRowCounts[column];
    case Level:
        // A power in watts cannot be negative, so its sign wheel has one row; dBm needs minus and
        // plus.
        if (column == 0)
            return watts ? 1 : 2;
        // Watts offer mW and W, while dBm is the sole unit of its wheel.
        if (column == 3)
            return watts ? 2 : 1;
        return 100;
    default:
        return 0;
    }
}

std::string TriggerMenu::pickerRowTitle(int edited, bool watts, int column, int row)
{
    if (edited != Position && edited != Holdoff && edited != Level)
        return "UNKNOWN";
    switch (column) {
    case 0:
        // Row 0 is minus and row 1 plus, except in watts, where the single row 0 is plus.
        return (edited == Level && watts) || row != 0 ? "+" : "-";
    case 1:
        return twoDigitRowTitle(row, true);
    case 2:
        return twoDigitRowTitle(row, false);
    case 3:
        if (edited != Level)
            return row >= 0 && row < 4 ? timeUnits[row] : "--";
        if (!watts)
            return "dBm";
        return row == 0 ? "mW" : row == 1 ? "W" : "--";
    default:
        return "--";
    }
}

std::vector<int> TriggerMenu::timeRows(float seconds)
{
    // Zero counts as positive.
    const int sign = seconds >= 0 ? 1 : 0;
    const double a = std::fabs(static_cast<double>(seconds));
    // Less than 0.01 ns cannot be shown by the smallest unit, so it becomes zero.
    if (a < 1e-11)
        return {sign, 0, 0, 0};
    // Longer times stop at the last position of the wheels, 99.99 s.
    if (a >= 99.99)
        return {sign, 99, 99, 3};
    struct Unit {
        double upTo;
        double scale;
    };
    // Each limit is 99.99 of its unit in seconds, the most the two number wheels can show. For
    // 0.0025 s the first two limits are too small, the third fits, and the rows are {1, 2, 50, 2},
    // which is +2.50 ms.
    constexpr Unit units[] = {{9.999e-8, 1e9}, {9.999e-5, 1e6}, {0.09999, 1e3}};
    for (int unit = 0; unit < 3; ++unit)
        if (a <= units[unit].upTo)
            return scaledRows(sign, a * units[unit].scale, unit);
    return scaledRows(sign, a, 3);
}

float TriggerMenu::timeFromRows(const std::vector<int>& rows)
{
    // An incomplete selection reads as zero.
    if (rows.size() < 4)
        return 0.0f;
    // Unit row 3 has the factor 1 and each row below it a thousandth of the next: 2.50 at row 2
    // gives 0.0025 s.
    const double v = wholeAndHundredths(rows) * std::pow(1000.0, rows[3] - 3);
    return static_cast<float>(rows[0] == 0 ? -v : v);
}

std::vector<int> TriggerMenu::levelRows(float dbm, bool watts)
{
    if (!watts) {
        // The sign has its own wheel, so the digits come from the magnitude: -12.5 gives {0, 12,
        // 50, 0}.
        const float c = std::fabs(dbm);
        const int whole = static_cast<int>(c);
        return {dbm >= 0 ? 1 : 0, whole, static_cast<int>((c - whole) * 100), 0};
    }
    // The level is relative to one milliwatt, hence the factor 0.001 to get watts.
    const double w = static_cast<double>(dbToLinear(dbm)) * 0.001;
    // Below 0.01 mW the wheels show zero; the negated test sends NaN the same way.
    if (!(w >= 1e-5))
        return {0, 0, 0, 0};
    if (w >= 99.99)
        return {0, 99, 99, 1};
    // Up to 99.99 mW the unit is mW: 0.05 W gives 50.00 mW, while 0.1 W is above the limit and
    // gives 0.10 W.
    return w <= 0.09999 ? scaledRows(0, w * 1000, 0) : scaledRows(0, w, 1);
}

float TriggerMenu::levelFromRows(const std::vector<int>& rows, bool watts)
{
    if (rows.size() < 4)
        return 0.0f;
    const double v = wholeAndHundredths(rows);
    if (watts) {
        // Zero has no logarithm, so the lowest level stands in for it.
        if (v == 0)
            return lowestLevel;
        // The product is in milliwatts, as dBm requires: 5.00 at unit row 0 gives 5, at row 1 it
        // gives 5000.
        return linearToDb(static_cast<float>(std::pow(1000.0, rows[3] - 1) * v * 1000));
    }
    return static_cast<float>(rows[0] == 0 ? -v : v);
}

std::string TriggerMenu::levelTitle(float dbm, bool watts)
{
    // Converted to plain watts first, so that the SI prefix is chosen from the base unit.
    if (watts)
        return formatWithSIPrefix(2, dbToLinear(dbm) * 0.001f) + "W";
    return formatFixed(2, dbm) + "dBm";
}

bool TriggerMenu::init()
{
    if (!MenuLayer::init())
        return false;
    const PowerSettings& s = settings();
    // The pending sources start out equal to the stored ones, so both source buttons are lit when
    // the digital rows first appear.
    pendingSources_ = {s.digitalSource1, s.digitalSource2};
    // The fixed rows are kept in held_, apart from the two lists that are emptied when the lower
    // rows are swapped.
    MenuRows rows(*this, held_);

    modeRow_ = rows.addRow();
    auto_ =
        rows.addButton(modeRow_, localize("TRIGGER_AUTO_BUTTON"), [this] { setTriggerMode(TriggerMode::automatic); });
    normal_ =
        rows.addButton(modeRow_, localize("TRIGGER_NORMAL_BUTTON"), [this] { setTriggerMode(TriggerMode::normal); });

    positionRow_ = rows.addRow();
    positionLabel_ = rows.addLabel(positionRow_, localize("TRIGGER_DELAY_TITLE"));
    // The text is a placeholder until updateContent writes the stored time.
    position_ = rows.addButton(positionRow_, "0.00s", [this] { openPicker(Position); });

    holdoffRow_ = rows.addRow();
    holdoffLabel_ = rows.addLabel(holdoffRow_, localize("TRIGGER_HOLDOFF_TITLE"));
    holdoff_ = rows.addButton(holdoffRow_, "0.00s", [this] { openPicker(Holdoff); });

    typeRow_ = rows.addRow();
    typeLabel_ = rows.addLabel(typeRow_, localize("TRIGGER_TYPE_TITLE"));
    power_ = rows.addButton(typeRow_, localize("TRIGGER_TYPE_POWER_BUTTON"),
                            [this] { setTriggerSource(TriggerSource::power); });
    digital_ = rows.addButton(typeRow_, localize("TRIGGER_TYPE_DIGITAL_BUTTON"),
                              [this] { setTriggerSource(TriggerSource::digital); });

    separatorRow_ = rows.addRow();
    // One check covers the rows added so far. Layout and content updates use these widgets without
    // testing for null, so the menu must not come into being without them.
    if (!rows.complete())
        return false;
    separator_ = kite::ui::ImageView::create("LineBar-grey.png", kite::ui::Widget::TextureResType::FILE);
    if (!separator_)
        return false;
    held_.pushBack(separator_);
    separator_->setScale9Enabled(false);
    separator_->ignoreContentAdaptWithSize(false);
    const kite::Director* director = kite::Director::getInstance();
    const float frameHeight = director->getOpenGLView() ? director->getOpenGLView()->getFrameSize().height : 0.0f;
    // The height of one screen pixel in layout units: a visible height of 640 on a 1280 pixel
    // frame gives 0.5, and the line becomes 1 unit high. Without a view or a frame height the
    // factor is 1.
    const float pixel = frameHeight > 0 ? director->getVisibleSize().height / frameHeight : 1.0f;
    separator_->setContentSize(kite::Size(separator_->getContentSize().width, 2 * pixel));
    separator_->setLayoutParameter(kite::ui::LinearLayoutParameter::create());
    separatorRow_->addChild(separator_);

    // Comes after the separator has been added, so that the variable rows follow it.
    setupAnalogOrDigitalUI(s.triggerPower != TriggerSource::digital);
    return true;
}

void TriggerMenu::buildAnalogRows()
{
    // These widgets go into a list of their own, which forgetAnalogRows can empty without touching
    // the fixed rows.
    MenuRows rows(*this, analogHeld_);
    levelRow_ = rows.addRow();
    levelLabel_ = rows.addLabel(levelRow_, localize("TRIGGER_ANALOG_LEVEL_TITLE"));
    level_ = rows.addButton(levelRow_, "0.00dBm", [this] { openPicker(Level); });
    slopeRow_ = rows.addRow();
    falling_ = rows.addButton(slopeRow_, localize("TRIGGER_ANALOG_SLOPE_FALLING_BUTTON"),
                              [this] { setAnalogSlope(TriggerSlope::falling); });
    rising_ = rows.addButton(slopeRow_, localize("TRIGGER_ANALOG_SLOPE_RISING_BUTTON"),
                             [this] { setAnalogSlope(TriggerSlope::rising); });
    groundRow_ = rows.addRow();
    ground_ =
        rows.addButton(groundRow_, localize("TRIGGER_ANALOG_LEVEL_GROUND_BUTTON"), [this] { setLevelToGround(); });
}

void TriggerMenu::buildSourceRow(Source source)
{
    // The buttons are stored as step down, source, step up, falling and rising; layout and content
    // updates rely on these positions.
    SourceRow& r = sourceRows_[source];
    MenuRows rows(*this, digitalHeld_);
    r.row = rows.addRow();
    const std::string title = source == SourceA ? "A: D1" : "B: D1";
    // The handlers capture the source by value, since they run long after this call has returned.
    r.buttons[0] = rows.addButton(r.row, "<", [this, source] { stepSource(source, -1); });
    r.buttons[1] = rows.addButton(r.row, title, [this, source] { commitSource(source); });
    r.buttons[2] = rows.addButton(r.row, ">", [this, source] { stepSource(source, 1); });
    r.buttons[3] = rows.addButton(r.row, localize("TRIGGER_DIGITAL_SLOPE_FALLING_BUTTON"),
                                  [this, source] { setDigitalSlope(source, 0); });
    r.buttons[4] = rows.addButton(r.row, localize("TRIGGER_DIGITAL_SLOPE_RISING_BUTTON"),
                                  [this, source] { setDigitalSlope(source, 1); });
}

void TriggerMenu::buildDigitalRows()
{
    MenuRows rows(*this, digitalHeld_);
    combinationRow_ = rows.addRow();
    const char* titles[] = {"A", "A&B", "A | B", "A -> B"};
    // The index c is the value stored as digitalType, so the order of the titles defines what each
    // number means. Index 0 uses source A alone.
    for (uint8_t c = 0; c < combinations_.size(); ++c)
        combinations_[c] = rows.addButton(combinationRow_, titles[c], [this, c] { setCombination(c); });
    buildSourceRow(SourceA);
    buildSourceRow(SourceB);
}

void TriggerMenu::forgetAnalogRows()
{
    // The pointers are null when this set was never built, as on the first call from init.
    for (Layout* row : {levelRow_, slopeRow_, groundRow_})
        if (row)
            row->removeFromParentAndCleanup(true);
    // The rows leave the menu before the list lets go of them, and the pointers are then cleared
    // so that nothing reaches the old widgets.
    analogHeld_.clear();
    levelRow_ = slopeRow_ = groundRow_ = nullptr;
    levelLabel_ = nullptr;
    level_ = falling_ = rising_ = ground_ = nullptr;
}

void TriggerMenu::forgetDigitalRows()
{
    for (Layout* row : {combinationRow_, sourceRows_[SourceA].row, sourceRows_[SourceB].row})
        if (row)
            row->removeFromParentAndCleanup(true);
    digitalHeld_.clear();
    combinationRow_ = nullptr;
    // Assigning empty values sets all the button pointers of this set back to null.
    combinations_ = {};
    sourceRows_ = {};
}

// The unwanted set is removed before the other is built, so the two are not in the menu together.
// Calling it again with the same choice keeps the existing rows.
void TriggerMenu::setupAnalogOrDigitalUI(bool analog)
{
    if (analog) {
        forgetDigitalRows();
        if (!hasAnalogRows())
            buildAnalogRows();
    } else {
        forgetAnalogRows();
        if (!hasDigitalRows())
            buildDigitalRows();
    }
}

float TriggerMenu::getMenuWidth() const
{
    const float visible = kite::Director::getInstance()->getVisibleSize().width;
    switch (AppState::getInstance()->displayClass) {
    case 0:
        return 0.6f * visible;
    case 1:
    case 2:
        return 0.4f * visible;
    default:
        return 384.0f;
    }
}

void TriggerMenu::layoutContent()
{
    // The swap belongs here because setTriggerSource merely requests a layout. It precedes the
    // base layout so that new rows are placed in the same pass, and the content update afterwards
    // replaces their placeholder texts.
    setupAnalogOrDigitalUI(settings().triggerPower != TriggerSource::digital);
    MenuLayer::layoutContent();
    setNeedsContentUpdate();
}

void TriggerMenu::applyItemSpacing(Layout* row)
{
    MenuLayer::applyItemSpacing(row);
    if (!row)
        return;
    const float w = menuInnerWidth(*this);
    const float s = getItemSpacing();
    const auto widths = [row](float width) {
        for (kite::Node* child : row->getChildren())
            if (auto* button = dynamic_cast<Button*>(child))
                setWidgetWidth(button, width);
    };
    // A value button after its label, starting one gap after the column's
    // end: the label's right margin is the gap, the button's left margin
    // what the label is narrower than the column.
    const auto valueAfter = [&](Button* value, kite::ui::Text* label, float column) {
        // With an inner width of 300, a column of 80 and a gap of 10, a label 60 wide gets a
        // margin of 20 and the button a width of 210.
        if (auto* parameter = dynamic_cast<kite::ui::LinearLayoutParameter*>(value->getLayoutParameter()))
            parameter->setMargin(kite::ui::Margin(column - label->getContentSize().width, 0, 0, 0));
        setWidgetWidth(value, w - (column + s));
    };
    if (row == modeRow_ || row == slopeRow_) {
        // Two buttons share the width left by one gap.
        widths((w - s) / 2);
    } else if (row == positionRow_ || row == holdoffRow_) {
        // The value buttons start after the wider label, so that both start
        // and end at the same place and neither title is cut.
        applyFontSize(positionLabel_, true);
        // Rows are spaced one at a time, so the other row's label may not have its font size yet;
        // both must have it before they are compared.
        applyFontSize(holdoffLabel_, true);
        const float t = std::max(positionLabel_->getContentSize().width, holdoffLabel_->getContentSize().width);
        if (row == positionRow_)
            valueAfter(position_, positionLabel_, t);
        else
            valueAfter(holdoff_, holdoffLabel_, t);
    } else if (row == typeRow_) {
        // The label and two buttons have two gaps between them.
        widths((w - (2 * s + typeLabel_->getContentSize().width)) / 2);
    } else if (row == separatorRow_) {
        setWidgetWidth(separator_, w);
    } else if (row == levelRow_) {
        // The column is the label's own width, so the left margin is zero.
        valueAfter(level_, levelLabel_, levelLabel_->getContentSize().width);
    } else if (row == groundRow_) {
        widths(w);
    } else if (row == combinationRow_) {
        // Four buttons leave three gaps.
        widths((w - 3 * s) / 4);
    } else {
        for (const SourceRow& r : sourceRows_) {
            if (row != r.row)
                continue;
            // A fresh button gives the natural width of the arrow title at the present font size;
            // the one in the row may already have been stretched by an earlier pass.
            Button* probe = createButton(r.buttons[0]->getTitleText(), getFontSize());
            const float a = 2 * (probe ? probe->getContentSize().width : 0.0f);
            // All five buttons get the width of the middle three, then the arrows are set back to
            // theirs. With w 400, s 10 and a 30 the three get 100 each, and 300 + 60 + 40 fills
            // the row.
            widths((w - (2 * a + 4 * s)) / 3);
            setWidgetWidth(r.buttons[0], a);
            setWidgetWidth(r.buttons[2], a);
        }
    }
}

void TriggerMenu::updateContent()
{
    MenuLayer::updateContent();
    const AppState& state = *AppState::getInstance();
    const PowerSettings& s = state.powerSettings;
    // The trigger controls are unavailable without an instrument and in rolling mode.
    const bool disabled = !state.deviceConnected || state.isRollingPowerMode();
    // Testing both buttons against normal keeps exactly one of them lit, whatever value is stored.
    showButton(auto_, s.triggerAuto != TriggerMode::normal, disabled);
    showButton(normal_, s.triggerAuto == TriggerMode::normal, disabled);
    showButton(position_, false, disabled);
    showButton(holdoff_, false, disabled);
    position_->setTitleText(formatWithSIPrefix(2, s.triggerPosition) + "s");
    holdoff_->setTitleText(formatWithSIPrefix(2, s.triggerHoldoff) + "s");
    showButton(power_, s.triggerPower != TriggerSource::digital, disabled);
    showButton(digital_, s.triggerPower == TriggerSource::digital, disabled);
    updateAnalogRows(disabled);
    updateDigitalRows(disabled);
}

void TriggerMenu::updateAnalogRows(bool disabled)
{
    // The analog pointers are null while the digital rows are shown, so this check must come
    // before their use.
    if (!hasAnalogRows())
        return;
    const AppState& state = *AppState::getInstance();
    const PowerSettings& s = state.powerSettings;
    showButton(level_, false, disabled);
    level_->setTitleText(levelTitle(s.analogLevel, inWatts()));
    showButton(falling_, s.analogSlope == TriggerSlope::falling, disabled);
    showButton(rising_, s.analogSlope == TriggerSlope::rising, disabled);
    const float groundLevel = state.hardware.powerCalibration.offset;
    // The exact comparison works because setLevelToGround copies this very value. With a NaN
    // offset there is no ground level and the button stays unlit.
    showButton(ground_, !std::isnan(groundLevel) && s.analogLevel == groundLevel, disabled);
}

void TriggerMenu::updateDigitalRows(bool disabled)
{
    if (!hasDigitalRows())
        return;
    const PowerSettings& s = settings();
    for (size_t c = 0; c < combinations_.size(); ++c)
        showButton(combinations_[c], s.digitalType == c, disabled);
    const uint8_t stored[] = {s.digitalSource1, s.digitalSource2};
    const uint8_t slopes[] = {s.digitalSlope1, s.digitalSlope2};
    for (Source source : {SourceA, SourceB}) {
        const SourceRow& r = sourceRows_[source];
        // Combination 0 does not use source B, so its row is disabled.
        const bool rowDisabled = disabled || (source == SourceB && s.digitalType == 0);
        r.buttons[1]->setTitleText(std::string(source == SourceA ? "A:D" : "B:D") +
                                   std::to_string(pendingSources_[source] + 1));
        showButton(r.buttons[0], false, rowDisabled);
        // Lit while the shown source is the stored one; stepping away turns it off until the new
        // source is committed or the old one is reached again.
        showButton(r.buttons[1], pendingSources_[source] == stored[source], rowDisabled);
        showButton(r.buttons[2], false, rowDisabled);
        showButton(r.buttons[3], slopes[source] == 0, rowDisabled);
        showButton(r.buttons[4], slopes[source] != 0, rowDisabled);
    }
}

// The common end of the button handlers. It runs even when the stored value did not change, so
// each press is counted.
void TriggerMenu::finishPress()
{
    setNeedsContentUpdate();
    usage::increment(*AppState::getInstance(), usage::buttonPresses);
}

void TriggerMenu::setTriggerMode(TriggerMode mode)
{
    store(settings().triggerAuto, mode);
    finishPress();
}

void TriggerMenu::setTriggerSource(TriggerSource source)
{
    // The lower rows need exchanging only when the source really changed.
    if (store(settings().triggerPower, source))
        setNeedsLayout();
    finishPress();
}

void TriggerMenu::openPicker(EditedValue value)
{
    // Set before the push, since the wheel counts and titles depend on it.
    editedValue_ = value;
    if (PickerViewMenu* picker = PickerViewMenu::push(this, this)) {
        const PowerSettings& s = settings();
        switch (value) {
        case Position:
            picker->setSelectedRows(timeRows(s.triggerPosition));
            break;
        case Holdoff:
            picker->setSelectedRows(timeRows(s.triggerHoldoff));
            break;
        case Level:
            // The wheels follow the unit in force, and the stored level stays in dBm either way.
            picker->setSelectedRows(levelRows(s.analogLevel, inWatts()));
            break;
        default:
            break;
        }
    }
    finishPress();
}

void TriggerMenu::setAnalogSlope(TriggerSlope slope)
{
    store(settings().analogSlope, slope);
    finishPress();
}

void TriggerMenu::setLevelToGround()
{
    const float groundLevel = AppState::getInstance()->hardware.powerCalibration.offset;
    // NaN means that no ground level is known, and the stored level is then kept.
    if (!std::isnan(groundLevel)) {
        settings().analogLevel = groundLevel;
        resend();
    }
    finishPress();
}

void TriggerMenu::setCombination(uint8_t combination)
{
    store(settings().digitalType, combination);
    finishPress();
}

void TriggerMenu::stepSource(Source source, int step)
{
    uint8_t& pending = pendingSources_[source];
    // Adding sourceCount keeps the dividend from going negative: from 0 a step of -1 gives 3 % 4,
    // so D1 wraps to D4. Nothing is sent yet.
    pending = static_cast<uint8_t>((pending + step + sourceCount) % sourceCount);
    finishPress();
}

void TriggerMenu::commitSource(Source source)
{
    PowerSettings& s = settings();
    // The conditional picks the field itself, not a copy, so store writes into the settings.
    store(source == SourceA ? s.digitalSource1 : s.digitalSource2, pendingSources_[source]);
    finishPress();
}

void TriggerMenu::setDigitalSlope(Source source, uint8_t slope)
{
    PowerSettings& s = settings();
    // Slope 0 is falling and 1 is rising, as passed by the row's buttons.
    store(source == SourceA ? s.digitalSlope1 : s.digitalSlope2, slope);
    finishPress();
}

// Sign, whole part, hundredths and unit, or no wheels before a value has been chosen for editing.
int TriggerMenu::numberOfComponents() { return editedValue_ == NoValue ? 0 : 4; }

int TriggerMenu::numberOfRowsInComponent(int column) { return pickerRowCount(editedValue_, inWatts(), column); }

std::string TriggerMenu::titleForRow(int column, int row)
{
    return pickerRowTitle(editedValue_, inWatts(), column, row);
}

void TriggerMenu::pickerViewMenuDidClose(PickerViewMenu* picker)
{
    const std::vector<int> rows = picker->getSelectedRows();
    // With fewer rows the conversions would return 0, which would then overwrite the stored value.
    if (rows.size() >= 4) {
        PowerSettings& s = settings();
        switch (editedValue_) {
        case Position:
            s.triggerPosition = timeFromRows(rows);
            break;
        case Holdoff:
            s.triggerHoldoff = timeFromRows(rows);
            break;
        case Level:
            s.analogLevel = levelFromRows(rows, inWatts());
            break;
        default:
            break;
        }
        // The settings are resent here without comparing old and new values, unlike in store.
        if (editedValue_ != NoValue)
            resend();
    }
    setNeedsContentUpdate();
}
