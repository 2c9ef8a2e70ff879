#pragma once

#include "base/Vector.h"
#include "ui/Slider.h"

#include <functional>
#include <string>

class MenuLayer;
namespace kite {
enum class TextHAlignment : int32_t;
}
namespace kite::ui {
class Button;
class Layout;
class Text;
} // namespace kite::ui

// Builds a menu's rows with the menu framework's widget factories at the
// menu's font size, and holds every widget it makes for as long as it
// lives, so a menu keeps plain pointers to them in its members. A widget
// that cannot be made (no fonts or images) is null, and so is whatever is
// asked to go into a null row.
class MenuRows {
public:
    explicit MenuRows(MenuLayer& menu) : menu_(menu) {}

    // Every widget asked for was made: a menu's init fails otherwise.
    bool complete() const { return complete_; }

    // A horizontal row added below the menu's content.
    kite::ui::Layout* addRow();
    kite::ui::Text* addLabel(kite::ui::Layout* row, const std::string& text, kite::TextHAlignment alignment);
    // A button that acts on touch end only.
    kite::ui::Button* addButton(kite::ui::Layout* row, const std::string& title, std::function<void()> act);
    kite::ui::Slider* addSlider(kite::ui::Layout* row, kite::ui::Slider::ccSliderCallback onEvent);

private:
    template <typename W>
    W* hold(kite::ui::Layout* row, W* widget);

    MenuLayer& menu_;
    bool complete_ = true;
    kite::Vector<kite::Node*> held_;
};
