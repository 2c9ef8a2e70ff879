/*
 * Builds menu rows from MenuLayer's factories and measures text so that columns can be sized.
 * Labels, buttons and sliders pass through hold, which keeps them in the held list and attaches
 * them to their row. A null on the way clears complete_ and is handed on, so a menu can chain its
 * calls and test complete once at the end. The free functions measure with throwaway labels and
 * fit sliders between their neighbours.
 */
#include "ui/dialogs/MenuRows.h"

#include "2d/Sprite.h"
#include "platform/FontDefinition.h"
#include "ui/Button.h"
#include "ui/Layout.h"
#include "ui/LayoutParameter.h"
#include "ui/Text.h"
#include "ui/dialogs/MenuLayer.h"

#include <algorithm>

// A null row or a null widget marks the whole build incomplete and gives null, so one row that
// could not be made turns everything asked of it null as well. The flag is not raised again later.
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

kite::ui::Text* MenuRows::addLabel(kite::ui::Layout* row, const std::string& text)
{
    return hold(row, MenuLayer::createLabel(text, menu_.getFontSize()));
}

kite::ui::Text* MenuRows::addLabel(kite::ui::Layout* row, const std::string& text, kite::TextHAlignment alignment)
{
    kite::ui::Text* label = addLabel(row, text);
    if (label)
        label->setTextHorizontalAlignment(alignment);
    return label;
}

// The listener hears every phase of a touch, and only ENDED runs the action, so a cancelled press
// does nothing. With a null button the action is simply dropped.
kite::ui::Button* MenuRows::withAction(kite::ui::Button* button, std::function<void()> act)
{
    if (button)
        button->addTouchEventListener([act = std::move(act)](kite::Ref*, kite::ui::Widget::TouchEventType type) {
            if (type == kite::ui::Widget::TouchEventType::ENDED)
                act();
        });
    return button;
}

kite::ui::Button* MenuRows::addButton(kite::ui::Layout* row, const std::string& title, std::function<void()> act)
{
    return withAction(hold(row, MenuLayer::createButton(title, menu_.getFontSize())), std::move(act));
}

kite::ui::Button* MenuRows::addSegment(kite::ui::Layout* row, const std::string& title, int position,
                                       std::function<void()> act)
{
    return withAction(hold(row, MenuLayer::createSegmentButton(title, position, menu_.getFontSize())), std::move(act));
}

kite::ui::Slider* MenuRows::addSlider(kite::ui::Layout* row, kite::ui::Slider::ccSliderCallback onEvent)
{
    kite::ui::Slider* slider = hold(row, MenuLayer::createSlider());
    if (slider)
        slider->addEventListener(std::move(onEvent));
    return slider;
}

// Disabled wins: the selected flag is not looked at then.
void showButton(kite::ui::Button* button, bool selected, bool disabled)
{
    if (disabled)
        MenuLayer::disableButton(button);
    else
        MenuLayer::setButtonSelected(button, selected);
}

// The label is made only to be measured and gets no parent. When it cannot be made the size is
// zero.
kite::Size menuLabelSize(const std::string& text, float fontSize)
{
    kite::ui::Text* probe = MenuLayer::createLabel(text, fontSize);
    return probe ? probe->getContentSize() : kite::Size();
}

float menuLabelWidth(const std::string& text, float fontSize) { return menuLabelSize(text, fontSize).width; }

float widestLabelWidth(const std::vector<std::string>& texts, float fontSize)
{
    float widest = 0.0f;
    for (const std::string& text : texts)
        widest = std::max(widest, menuLabelWidth(text, fontSize));
    return widest;
}

// Tries each space as the break and keeps the smallest result, a break being as wide as its wider
// half. If every character of "aaa bb cccc" took 10, the whole would be 110, the first break
// max(30, 70) = 70 and the second max(60, 40) = 60, so the result is 60.
float twoLineLabelWidth(const std::string& text, float fontSize)
{
    float narrowest = menuLabelWidth(text, fontSize);
    for (size_t space = text.find(' '); space != std::string::npos; space = text.find(' ', space + 1)) {
        // Spaces around the break belong to neither half. A leading or trailing space leaves one
        // half empty and is skipped, since it breaks nothing.
        const size_t headEnd = text.find_last_not_of(' ', space);
        const size_t tailStart = text.find_first_not_of(' ', space);
        if (headEnd == std::string::npos || tailStart == std::string::npos)
            continue;
        const float head = menuLabelWidth(text.substr(0, headEnd + 1), fontSize);
        const float tail = menuLabelWidth(text.substr(tailStart), fontSize);
        narrowest = std::min(narrowest, std::max(head, tail));
    }
    return narrowest;
}

namespace {

// Changes the left side alone and keeps the other three; a widget without a linear layout
// parameter is left as it is.
void setLeftMargin(kite::ui::Widget* widget, float left)
{
    if (auto* parameter = dynamic_cast<kite::ui::LinearLayoutParameter*>(widget->getLayoutParameter())) {
        kite::ui::Margin margin = parameter->getMargin();
        margin.left = left;
        parameter->setMargin(margin);
    }
}

} // namespace

void fitSliderBetween(kite::ui::Slider* slider, float width, kite::ui::Widget* next)
{
    if (!slider)
        return;
    // With a ball 20 wide at scale 1 and a width of 200, half is 10: the bar becomes 180 wide with
    // 10 before it and 10 before the next widget, 200 in all. A width smaller than the ball gives
    // a bar of 0, not a negative one.
    const kite::Sprite* ball = slider->getSlidBallNormalRenderer();
    const float half = ball ? ball->getBoundingBox().size.width * slider->getSlidBallRenderer()->getScaleX() / 2 : 0.0f;
    MenuLayer::setWidgetWidth(slider, std::max(0.0f, width - 2 * half));
    setLeftMargin(slider, half);
    if (next)
        setLeftMargin(next, half);
}

float menuInnerWidth(const MenuLayer& menu)
{
    const kite::ui::Margin& margin = menu.getMargin();
    return menu.getContentSize().width - margin.left - margin.right;
}
