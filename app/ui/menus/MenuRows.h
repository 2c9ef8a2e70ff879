#pragma once

#include "base/Vector.h"

#include <functional>
#include <string>

class MenuLayer;
namespace kite {
class Node;
}
namespace kite::ui {
class Button;
class Layout;
class Text;
} // namespace kite::ui

// Builds a menu's rows in its content, from the menu's factories at its
// font size; every row and widget made is kept in held, which the menu
// owns, so it lives as long as the menu or until held is emptied. A
// button's action runs on the touch's end.
class MenuRows {
public:
    MenuRows(MenuLayer& menu, kite::Vector<kite::Node*>& held) : menu_(menu), held_(held) {}

    // A horizontal row at the end of the content.
    kite::ui::Layout* row();
    kite::ui::Button* button(kite::ui::Layout* row, const std::string& title, std::function<void()> act);
    // position: as MenuLayer::createSegmentButton.
    kite::ui::Button* segment(kite::ui::Layout* row, const std::string& title, int position,
                              std::function<void()> act);
    kite::ui::Text* label(kite::ui::Layout* row, const std::string& text);

private:
    kite::ui::Button* keep(kite::ui::Layout* row, kite::ui::Button* button, std::function<void()> act);

    MenuLayer& menu_;
    kite::Vector<kite::Node*>& held_;
};

// A button's look: disabled, or selected or not.
void showButton(kite::ui::Button* button, bool selected, bool disabled);
// The width a label of the text takes at the font size.
float menuLabelWidth(const std::string& text, float fontSize);
// The menu's content width inside its left and right margins.
float menuInnerWidth(const MenuLayer& menu);
