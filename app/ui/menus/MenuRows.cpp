/*
 * Makes a menu's rows and the widgets in them, adding each to the held vector as well as to its
 * parent. A row is made first, then passed to the calls that fill it; plain and segment buttons
 * share one path that wires the touch. The free functions set a button's look and measure widths
 * for layout.
 */
#include "ui/menus/MenuRows.h"

#include "ui/Button.h"
#include "ui/Layout.h"
#include "ui/Text.h"
#include "ui/menus/MenuLayer.h"

kite::ui::Layout* MenuRows::row()
{
    kite::ui::Layout* row = MenuLayer::createHorizontalLayout();
    held_.pushBack(row);
    menu_.addContent(row);
    return row;
}

kite::ui::Button* MenuRows::keep(kite::ui::Layout* row, kite::ui::Button* button, std::function<void()> act)
{
    held_.pushBack(button);
    // The listener owns the moved action and captures nothing of this builder, so the builder may
    // be a local gone before the first touch.
    button->addTouchEventListener([act = std::move(act)](kite::Ref*, kite::ui::Widget::TouchEventType type) {
        if (type == kite::ui::Widget::TouchEventType::ENDED)
            act();
    });
    row->addChild(button);
    return button;
}

kite::ui::Button* MenuRows::button(kite::ui::Layout* row, const std::string& title, std::function<void()> act)
{
    return keep(row, MenuLayer::createButton(title, menu_.getFontSize()), std::move(act));
}

kite::ui::Button* MenuRows::segment(kite::ui::Layout* row, const std::string& title, int position,
                                    std::function<void()> act)
{
    return keep(row, MenuLayer::createSegmentButton(title, position, menu_.getFontSize()), std::move(act));
}

kite::ui::Text* MenuRows::label(kite::ui::Layout* row, const std::string& text)
{
    kite::ui::Text* label = MenuLayer::createLabel(text, menu_.getFontSize());
    held_.pushBack(label);
    row->addChild(label);
    return label;
}

void showButton(kite::ui::Button* button, bool selected, bool disabled)
{
    // Disabled wins: selected is not looked at then.
    if (disabled)
        MenuLayer::disableButton(button);
    else
        MenuLayer::setButtonSelected(button, selected);
}

float menuLabelWidth(const std::string& text, float fontSize)
{
    // The probe is only measured, never added to a row; without one the width is 0.
    kite::ui::Text* probe = MenuLayer::createLabel(text, fontSize);
    return probe ? probe->getContentSize().width : 0.0f;
}

float menuInnerWidth(const MenuLayer& menu)
{
    const kite::ui::Margin& margin = menu.getMargin();
    // A content width of 400 with margins of 10 each side gives 380.
    return menu.getContentSize().width - margin.left - margin.right;
}
