#pragma once

#include "base/Vector.h"
#include "ui/Slider.h"

#include <functional>
#include <string>
#include <vector>

class MenuLayer;
namespace kite {
class Node;
enum class TextHAlignment : int32_t;
} // namespace kite
namespace kite::ui {
class Button;
class Layout;
class Text;
} // namespace kite::ui

// Builds a menu's rows with the menu framework's widget factories at the
// menu's font size, and holds every widget it makes, so a menu keeps plain
// pointers to them in its members: in its own list for as long as it lives,
// or in a list the menu owns and may empty to drop a set of rows. A widget
// that cannot be made (no fonts or images) is null, and so is whatever is
// asked to go into a null row. A button's action runs on the touch's end.
class MenuRows {
public:
    explicit MenuRows(MenuLayer& menu) : menu_(menu), held_(own_) {}
    MenuRows(MenuLayer& menu, kite::Vector<kite::Node*>& held) : menu_(menu), held_(held) {}
    MenuRows(const MenuRows&) = delete;
    MenuRows& operator=(const MenuRows&) = delete;

    // Every widget asked for was made: a menu's init fails otherwise.
    bool complete() const { return complete_; }

    // A horizontal row added below the menu's content.
    kite::ui::Layout* addRow();
    kite::ui::Text* addLabel(kite::ui::Layout* row, const std::string& text);
    kite::ui::Text* addLabel(kite::ui::Layout* row, const std::string& text, kite::TextHAlignment alignment);
    // A button that acts on touch end only.
    kite::ui::Button* addButton(kite::ui::Layout* row, const std::string& title, std::function<void()> act);
    // position: as MenuLayer::createSegmentButton.
    kite::ui::Button* addSegment(kite::ui::Layout* row, const std::string& title, int position,
                                 std::function<void()> act);
    kite::ui::Slider* addSlider(kite::ui::Layout* row, kite::ui::Slider::ccSliderCallback onEvent);

private:
    template <typename W>
    W* hold(kite::ui::Layout* row, W* widget);
    kite::ui::Button* withAction(kite::ui::Button* button, std::function<void()> act);

    MenuLayer& menu_;
    bool complete_ = true;
    kite::Vector<kite::Node*> own_;
    kite::Vector<kite::Node*>& held_;
};

// A button's look: disabled, or selected or not.
void showButton(kite::ui::Button* button, bool selected, bool disabled);
// The size a label of the text takes at the font size, and its width.
kite::Size menuLabelSize(const std::string& text, float fontSize);
float menuLabelWidth(const std::string& text, float fontSize);
// The width of the widest label of the texts at the font size: a column of
// titles as wide as the longest of them in the language shown.
float widestLabelWidth(const std::vector<std::string>& texts, float fontSize);
// The narrowest width at which a label of the text takes at most two lines
// broken at a space, never inside a word: its whole width when it has no
// space.
float twoLineLabelWidth(const std::string& text, float fontSize);
// The menu's content width inside its left and right margins.
float menuInnerWidth(const MenuLayer& menu);
// Gives a slider of a row the room width up to the widget after it, with
// its bar kept in by half the ball's width at each end: the ball is centred
// on the bar's end at 0 and at the most, and would otherwise cover the end
// of the title before it or the start of the value after it. The half
// ball after the bar is the next widget's left margin, beyond the gap.
void fitSliderBetween(kite::ui::Slider* slider, float width, kite::ui::Widget* next);
