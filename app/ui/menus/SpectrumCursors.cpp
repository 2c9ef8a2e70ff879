/*
 * Lets the user set up the measuring cursors, with the shared application state as the one store
 * of the choices. A press writes its setting and asks for a layout; the layout then reads the
 * settings back and gives each row its widgets, titles, widths and selection. The order within a
 * row matters: its children are settled first, then the base class spaces them, then the widths
 * and looks are set. The unit-type row exists only if the menu was built in the power display.
 */
#include "ui/menus/SpectrumCursors.h"

#include "services/Localization.h"
#include "services/UsageCounters.h"
#include "state/AppState.h"
#include "ui/Button.h"
#include "ui/Layout.h"
#include "ui/Text.h"
#include "ui/dialogs/MenuRows.h"
#include "ui/views/cursors/CursorDrag.h"

#include <algorithm>

using kite::ui::Button;
using kite::ui::Layout;

namespace {

// Position codes that choose a segment's end images. Code 1, between start and end, comes from the
// unit-type loop in init.
constexpr int segmentStart = 0;
constexpr int segmentEnd = 2;
constexpr int segmentSingle = 3;

AppState& state() { return *AppState::getInstance(); }

bool inPowerDisplay() { return state().commonSettings.displayMode == DisplayMode::power; }

bool verticalCursors() { return state().cursors.verticalSelected != 0; }

// Clears the margins so that neighbouring segments join without a gap. A segment with another kind
// of layout parameter is passed over.
void touchNeighbours(const std::vector<Button*>& segments)
{
    for (Button* segment : segments)
        if (auto* parameter = dynamic_cast<kite::ui::LinearLayoutParameter*>(segment->getLayoutParameter()))
            parameter->setMargin(kite::ui::Margin());
}

} // namespace

SpectrumCursors* SpectrumCursors::create() { return createNode<SpectrumCursors>(); }

SpectrumCursors::~SpectrumCursors() = default;

uint8_t SpectrumCursors::orientationUnitType()
{
    // The stored types are left alone here, so they apply again once the power display is back.
    if (!inPowerDisplay())
        return Base;
    const CursorSettings& c = state().cursors;
    return verticalCursors() ? c.unitType : c.unitType2;
}

void SpectrumCursors::setOrientationUnitType(uint8_t type)
{
    CursorSettings& c = state().cursors;
    (verticalCursors() ? c.unitType : c.unitType2) = type;
}

uint8_t SpectrumCursors::orientationUnitOption()
{
    const CursorSettings& c = state().cursors;
    return verticalCursors() ? c.unitOption : c.unitOption2;
}

void SpectrumCursors::setOrientationUnitOption(uint8_t option)
{
    CursorSettings& c = state().cursors;
    // The option is stored in any case; the reference pair below is taken only for option 1 with
    // phase or ratio in the power display.
    const bool vertical = verticalCursors();
    (vertical ? c.unitOption : c.unitOption2) = option;
    const uint8_t type = orientationUnitType();
    if (option != 1 || !inPowerDisplay() || (type != Phase && type != Ratio))
        return;
    // Each constant is the index of the first of two adjacent positions.
    const size_t pair = vertical ? CursorPairs::vertical : CursorPairs::horizontal;
    const size_t reference = vertical ? CursorPairs::verticalReference : CursorPairs::horizontalReference;
    // std::minmax yields references into positions, not copies, so the writes below rely on the
    // reference slots being apart from the pair's own. Cursors at 70 and 20 are stored as 20 and
    // 70.
    const auto [lower, upper] = std::minmax(c.positions[pair], c.positions[pair + 1]);
    c.positions[reference] = lower;
    c.positions[reference + 1] = upper;
}

bool SpectrumCursors::init()
{
    if (!MenuLayer::init())
        return false;
    MenuRows rows(*this, held_);
    switchRow_ = rows.addRow();
    off_ = rows.addButton(switchRow_, localize("BUTTON_OFF"), [this] { setEnabled(false); });
    on_ = rows.addButton(switchRow_, localize("BUTTON_ON"), [this] { setEnabled(true); });
    orientationRow_ = rows.addRow();
    horizontal_ =
        rows.addButton(orientationRow_, localize("CURSORS_HORIZONTAL_BUTTON"), [this] { setVertical(false); });
    vertical_ = rows.addButton(orientationRow_, localize("CURSORS_VERTICAL_BUTTON"), [this] { setVertical(true); });
    movementRow_ = rows.addRow();
    independent_ = rows.addButton(movementRow_, localize("CURSORS_INDEPENDENT_BUTTON"), [this] { setTracking(false); });
    tracking_ = rows.addButton(movementRow_, localize("CURSORS_TRACKING_BUTTON"), [this] { setTracking(true); });
    // In the spectrum display the row and its three segments stay null, so later code must test
    // the row before using them.
    if (inPowerDisplay()) {
        unitTypeRow_ = rows.addRow();
        const char* keys[] = {"CURSORS_UNIT_TYPE_BASE", "CURSORS_UNIT_TYPE_PHASE", "CURSORS_UNIT_TYPE_RATIO"};
        // The type serves as key index, array index and segment position at once: base 0 is the
        // start, phase 1 lies between, ratio 2 is the end. Without phase, base and ratio still
        // form a matching start and end.
        for (uint8_t type = Base; type <= Ratio; ++type)
            unitTypes_[type] =
                rows.addSegment(unitTypeRow_, localize(keys[type]), type, [this, type] { chooseUnitType(type); });
    }
    optionRow_ = rows.addRow();
    optionLabel_ = rows.addLabel(optionRow_, localize("CURSOR_UNIT_BASE_TITLE"));
    // The titles here are placeholders for the first layout, which sets them by orientation and
    // type.
    options_[0] = rows.addSegment(optionRow_, "s", segmentStart, [this] { chooseUnitOption(0); });
    options_[1] = rows.addSegment(optionRow_, "Hz", segmentEnd, [this] { chooseUnitOption(1); });
    return rows.complete();
}

void SpectrumCursors::fillRow(Layout* row, const std::vector<kite::Node*>& widgets)
{
    const kite::Vector<kite::Node*>& children = row->getChildren();
    // A row that already holds these widgets in this order is left untouched.
    if (std::equal(children.begin(), children.end(), widgets.begin(), widgets.end()))
        return;
    // No cleanup is asked for, because a widget taken out now may be put back when the orientation
    // or type changes.
    row->removeAllChildrenWithCleanup(false);
    for (kite::Node* widget : widgets)
        row->addChild(widget);
}

void SpectrumCursors::placeSegment(size_t option, int position)
{
    // The remembered positions start as 0 and 2, the codes given to the two segments in init, so a
    // first layout with both segments sets no images again.
    if (optionPositions_[option] != position) {
        optionPositions_[option] = position;
        setSegmentPosition(options_[option], position);
    }
}

void SpectrumCursors::applyItemSpacing(Layout* row)
{
    // The null test matters: in the spectrum display unitTypeRow_ is null, and a null row would
    // otherwise match it. The children are chosen before the base class runs so that it spaces the
    // final set.
    if (row && row == unitTypeRow_) {
        if (verticalCursors())
            fillRow(row, {unitTypes_[Base], unitTypes_[Phase], unitTypes_[Ratio]});
        else
            fillRow(row, {unitTypes_[Base], unitTypes_[Ratio]});
    } else if (row && row == optionRow_) {
        layOutUnitOptions();
    }
    MenuLayer::applyItemSpacing(row);
    if (!row)
        return;
    const float w = menuInnerWidth(*this);
    const float s = getItemSpacing();
    const auto pairOf = [w, s](Button* left, Button* right, bool rightSelected, bool disabled) {
        for (Button* button : {left, right}) {
            // Two buttons share the width less one gap: with w 210 and s 10 each is 100 wide.
            setWidgetWidth(button, (w - s) / 2);
            // The comparison is true for exactly one of the two buttons, so one is always shown as
            // chosen.
            showButton(button, (button == right) == rightSelected, disabled);
        }
    };
    const CursorSettings& c = state().cursors;
    if (row == switchRow_) {
        pairOf(off_, on_, c.cursorsOn != 0, false);
    } else if (row == orientationRow_) {
        // In the waterfall view both orientation buttons are disabled but still show the stored
        // choice.
        const bool waterfall = !inPowerDisplay() && state().spectrumSettings.viewMode == ViewMode::waterfall;
        pairOf(horizontal_, vertical_, c.verticalSelected != 0, waterfall);
    } else if (row == movementRow_) {
        pairOf(independent_, tracking_, c.tracking == CursorTracking::tracking, false);
    } else if (row == unitTypeRow_) {
        layOutUnitTypes();
    } else if (row == optionRow_) {
        // Relies on layOutUnitOptions having run earlier in this call: a second segment without a
        // parent was left out of the row.
        const bool single = options_[1]->getParent() == nullptr;
        // With w 210, a label 60 wide and s 10, 140 remain: all of it for a single segment, or 70
        // each for two.
        const float room = w - (optionLabel_->getContentSize().width + s);
        touchNeighbours({options_[0], options_[1]});
        setWidgetWidth(options_[0], single ? room : room / 2);
        setWidgetWidth(options_[1], room / 2);
        const bool second = orientationUnitOption() != 0;
        setSegmentSelected(options_[0], !second);
        setSegmentSelected(options_[1], second);
    }
}

void SpectrumCursors::layOutUnitTypes()
{
    const bool vertical = verticalCursors();
    const float w = menuInnerWidth(*this);
    // With the margins gone, the widths below add up to the full row: for w 240, three of 80 with
    // vertical cursors or two of 120 with horizontal ones.
    touchNeighbours({unitTypes_.begin(), unitTypes_.end()});
    const uint8_t type = orientationUnitType();
    for (uint8_t t = Base; t <= Ratio; ++t) {
        setWidgetWidth(unitTypes_[t], vertical ? w / 3 : w / 2);
        setSegmentSelected(unitTypes_[t], type == t);
    }
}

void SpectrumCursors::layOutUnitOptions()
{
    const bool vertical = verticalCursors();
    const uint8_t type = orientationUnitType();
    bool single = false;
    if (type == Base) {
        optionLabel_->setString(localize("CURSOR_UNIT_BASE_TITLE"));
        if (vertical) {
            options_[0]->setTitleText("s");
            options_[1]->setTitleText("Hz");
        } else {
            const PowerUnits units = state().commonSettings.units;
            // Any other unit leaves the title as it was.
            if (units == PowerUnits::dBm || units == PowerUnits::watts)
                options_[0]->setTitleText(units == PowerUnits::dBm ? "dBm" : "mW");
            // Horizontal cursors in base units read in the display's own power unit, so there is
            // nothing to choose between.
            single = true;
        }
    } else if (type == Phase || type == Ratio) {
        optionLabel_->setString(localize(type == Phase ? "CURSOR_UNIT_PHASE_TITLE" : "CURSOR_UNIT_RATIO_TITLE"));
        // Option 0 reads as the grid for the ratio of horizontal cursors and as a division in the
        // other phase and ratio cases.
        const bool grid = type == Ratio && !vertical;
        options_[0]->setTitleText(localize(grid ? "CURSOR_UNIT_OPTION_GRID" : "CURSOR_UNIT_OPTION_DIVISION"));
        options_[1]->setTitleText(localize("CURSOR_UNIT_OPTION_CURSOR"));
    }
    if (single) {
        // Only the first segment changes its ends, since the second is either the end of the pair
        // or out of the row.
        placeSegment(0, segmentSingle);
        fillRow(optionRow_, {optionLabel_, options_[0]});
    } else {
        placeSegment(0, segmentStart);
        fillRow(optionRow_, {optionLabel_, options_[0], options_[1]});
    }
}

void SpectrumCursors::finishPress()
{
    // A layout is asked for rather than a content update, because applyItemSpacing is where the
    // titles and looks are set.
    setNeedsLayout();
    usage::increment(state(), usage::buttonPresses);
}

void SpectrumCursors::setEnabled(bool on)
{
    state().cursors.cursorsOn = on ? 1 : 0;
    finishPress();
}

void SpectrumCursors::setVertical(bool vertical)
{
    CursorSettings& c = state().cursors;
    // The two flags are written together so that they stay opposite; this menu reads
    // verticalSelected alone.
    c.verticalSelected = vertical ? 1 : 0;
    c.horizontalSelected = vertical ? 0 : 1;
    finishPress();
}

void SpectrumCursors::setTracking(bool tracking)
{
    state().cursors.tracking = tracking ? CursorTracking::tracking : CursorTracking::independent;
    finishPress();
}

void SpectrumCursors::chooseUnitType(uint8_t type)
{
    // A change of type keeps the option and the reference positions as they are.
    setOrientationUnitType(type);
    finishPress();
}

void SpectrumCursors::chooseUnitOption(uint8_t option)
{
    // Pressing option 1 again takes the reference anew from the present cursor positions.
    setOrientationUnitOption(option);
    finishPress();
}
