#pragma once

#include "base/Vector.h"
#include "ui/dialogs/MenuLayer.h"

#include <array>
#include <cstdint>
#include <vector>

// The cursors menu of the spectrum and power displays: cursors on or off,
// vertical or horizontal lines, independent or tracking movement, and in
// the power display how the read-outs of the chosen orientation are
// expressed (base units, phase or ratio, against a division, the grid or
// the reference pair of cursor positions). Each orientation keeps its own
// unit type and option (CursorSettings::unitType / unitOption for the
// vertical cursors, unitType2 / unitOption2 for the horizontal ones).
// Nothing is sent to the instrument. The handlers ask for a layout, which
// sets the titles, looks and widths row by row.
class SpectrumCursors : public MenuLayer {
public:
    enum UnitType : uint8_t { Base = 0, Phase = 1, Ratio = 2 };

    static SpectrumCursors* create();

    bool init() override;
    void applyItemSpacing(kite::ui::Layout* row) override;

    // The chosen orientation's unit type (base in the spectrum display) and
    // option, and their setters. Choosing option 1 with phase or ratio in
    // the power display stores the orientation's cursor positions, lower
    // first, as its reference pair.
    static uint8_t orientationUnitType();
    static void setOrientationUnitType(uint8_t type);
    static uint8_t orientationUnitOption();
    static void setOrientationUnitOption(uint8_t option);

    // The buttons' actions (touch end).
    void setEnabled(bool on);
    void setVertical(bool vertical);
    void setTracking(bool tracking);
    void chooseUnitType(uint8_t type);
    void chooseUnitOption(uint8_t option);

    kite::ui::Button* switchButton(bool on) const { return on ? on_ : off_; }
    kite::ui::Button* orientationButton(bool vertical) const { return vertical ? vertical_ : horizontal_; }
    kite::ui::Button* movementButton(bool tracking) const { return tracking ? tracking_ : independent_; }
    kite::ui::Button* unitTypeButton(uint8_t type) const { return unitTypes_[type]; }
    kite::ui::Layout* unitTypeRow() const { return unitTypeRow_; }
    kite::ui::Text* unitOptionLabel() const { return optionLabel_; }
    kite::ui::Button* unitOptionButton(int index) const { return options_[static_cast<size_t>(index)]; }
    kite::ui::Layout* unitOptionRow() const { return optionRow_; }

protected:
    friend class kite::Node;
    SpectrumCursors() = default;
    ~SpectrumCursors() override;

private:
    void finishPress();
    void layOutUnitTypes();
    void layOutUnitOptions();
    // Makes the row hold exactly the widgets, in order, keeping those that
    // leave it.
    static void fillRow(kite::ui::Layout* row, const std::vector<kite::Node*>& widgets);
    // Sets a segment's end images when they change.
    void placeSegment(size_t option, int position);

    kite::Vector<kite::Node*> held_;
    kite::ui::Layout* switchRow_ = nullptr;
    kite::ui::Button* off_ = nullptr;
    kite::ui::Button* on_ = nullptr;
    kite::ui::Layout* orientationRow_ = nullptr;
    kite::ui::Button* horizontal_ = nullptr;
    kite::ui::Button* vertical_ = nullptr;
    kite::ui::Layout* movementRow_ = nullptr;
    kite::ui::Button* independent_ = nullptr;
    kite::ui::Button* tracking_ = nullptr;
    kite::ui::Layout* unitTypeRow_ = nullptr;
    std::array<kite::ui::Button*, 3> unitTypes_{};
    kite::ui::Layout* optionRow_ = nullptr;
    kite::ui::Text* optionLabel_ = nullptr;
    std::array<kite::ui::Button*, 2> options_{};
    std::array<int, 2> optionPositions_{0, 2};
};
