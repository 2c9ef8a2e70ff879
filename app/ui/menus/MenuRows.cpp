#include "ui/menus/MenuRows.h"

#include "platform/FontDefinition.h"
#include "ui/Button.h"
#include "ui/Layout.h"
#include "ui/Text.h"
#include "ui/menus/MenuLayer.h"

template <typename W>
W* MenuRows::hold(kite::ui::Layout* row, W* widget)
{
    if (!row || !widget) {
        complete_ = false;
        return nullptr;
    }
    held_.pushBack(widget);
    row->addChild(widget);
    return widget;
}

kite::ui::Layout* MenuRows::addRow()
{
    kite::ui::Layout* row = MenuLayer::createHorizontalLayout();
    if (!row) {
        complete_ = false;
        return nullptr;
    }
    held_.pushBack(row);
    menu_.addContent(row);
    return row;
}

kite::ui::Text* MenuRows::addLabel(kite::ui::Layout* row, const std::string& text, kite::TextHAlignment alignment)
{
    kite::ui::Text* label = hold(row, MenuLayer::createLabel(text, menu_.getFontSize()));
    if (label)
        label->setTextHorizontalAlignment(alignment);
    return label;
}

kite::ui::Button* MenuRows::addButton(kite::ui::Layout* row, const std::string& title, std::function<void()> act)
{
    kite::ui::Button* button = hold(row, MenuLayer::createButton(title, menu_.getFontSize()));
    if (button)
        button->addTouchEventListener([act = std::move(act)](kite::Ref*, kite::ui::Widget::TouchEventType type) {
            if (type == kite::ui::Widget::TouchEventType::ENDED)
                act();
        });
    return button;
}

kite::ui::Slider* MenuRows::addSlider(kite::ui::Layout* row, kite::ui::Slider::ccSliderCallback onEvent)
{
    kite::ui::Slider* slider = hold(row, MenuLayer::createSlider());
    if (slider)
        slider->addEventListener(std::move(onEvent));
    return slider;
}
