#pragma once

// The rich text tests' stage: the widget stage's scene and touches, and a
// rich text whose labels are 10 points wide per character and as tall as
// their font size, so line breaking can be checked by counting characters.
// The font name "unmakeable" gives no label at all.

#include "WidgetStage.h"

#include "2d/Label.h"
#include "base/StringUtils.h"
#include "ui/RichText.h"

#include <string>
#include <vector>

namespace kite::test {

class FixedPitchLabel : public Label {
public:
    static FixedPitchLabel* create(const std::string& text, float fontSize)
    {
        auto* label = new FixedPitchLabel;
        label->init();
        label->_pitchFontSize = fontSize;
        label->setString(text);
        label->autorelease();
        return label;
    }

    const Size& getContentSize() const override
    {
        _pitchSize = Size(10.0f * static_cast<float>(StringUtils::UTF8CharList(getString()).length()), _pitchFontSize);
        return _pitchSize;
    }

private:
    float _pitchFontSize = 0.0f;
    mutable Size _pitchSize;
};

class FixedPitchRichText : public ui::RichText {
public:
    static FixedPitchRichText* create()
    {
        auto* widget = new FixedPitchRichText;
        widget->init();
        widget->autorelease();
        return widget;
    }

    // A wrapping widget of the given row width.
    static FixedPitchRichText* wrapping(float width)
    {
        FixedPitchRichText* widget = create();
        widget->ignoreContentAdaptWithSize(false);
        widget->setContentSize(Size(width, 100.0f));
        return widget;
    }

    // Each protected child as "text@x,y" (labels) or "node@x,y", in order.
    std::vector<std::string> placed() const
    {
        std::vector<std::string> out;
        for (Node* child : getProtectedChildren()) {
            auto* label = dynamic_cast<Label*>(child);
            out.push_back((label ? label->getString() : std::string("node")) + "@" +
                          std::to_string(static_cast<int>(child->getPositionX())) + "," +
                          std::to_string(static_cast<int>(child->getPositionY())));
        }
        return out;
    }

protected:
    Label* createTextLabel(const std::string& text, const std::string& fontName, float fontSize) override
    {
        if (fontName == "unmakeable") {
            return nullptr;
        }
        return FixedPitchLabel::create(text, fontSize);
    }
};

// A text element with the neutral effect values.
inline ui::RichElementText* textElement(const std::string& text, float fontSize = 20.0f, uint32_t flags = 0,
                                        const std::string& url = "", const std::string& font = "pitch")
{
    return ui::RichElementText::create(0, Color3B(255, 255, 255), 255, text, font, fontSize, flags, url);
}

} // namespace kite::test
