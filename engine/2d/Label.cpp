#include "2d/Label.h"

#include "base/StringUtils.h"
#include "console/Log.h"
#include "platform/FileUtils.h"

#include <cstdio>
#include <new>

namespace kite {

Label::Label(TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    setAnchorPoint(Vec2(0.5f, 0.5f));
    reset();
    _hAlignment = hAlignment;
    _vAlignment = vAlignment;
}

Label* Label::create()
{
    return createNode<Label>();
}

Label* Label::createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                   const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    Label* label = new (std::nothrow) Label(hAlignment, vAlignment);
    if (!label) {
        return nullptr;
    }
    label->setSystemFontName(font);
    label->setSystemFontSize(fontSize);
    label->setDimensions(dimensions.width, dimensions.height);
    label->setString(text);
    label->autorelease();
    return label;
}

Label* Label::createWithTTF(const std::string& text, const std::string& fontFilePath, float fontSize,
                            const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    Label* label = new (std::nothrow) Label(hAlignment, vAlignment);
    if (!label) {
        return nullptr;
    }
    if (!label->initWithTTF(text, fontFilePath, fontSize, dimensions, hAlignment, vAlignment)) {
        delete label;
        return nullptr;
    }
    label->autorelease();
    return label;
}

bool Label::initWithTTF(const std::string& text, const std::string& fontFilePath, float fontSize,
                        const Size& dimensions, TextHAlignment, TextVAlignment)
{
    if (!FileUtils::getInstance()->isFileExist(fontFilePath)) {
        logError("Label: font file %s does not exist", fontFilePath.c_str());
        return false;
    }
    TTFConfig config;
    config.fontFilePath = fontFilePath;
    config.fontSize = fontSize;
    if (!setTTFConfig(config)) {
        return false;
    }
    setDimensions(dimensions.width, dimensions.height);
    setString(text);
    return true;
}

std::string Label::getDescription() const
{
    return StringUtils::format("<Label | Tag = %d, Label = >", getTag()) + _utf8Text;
}

bool Label::canLoadFont(const TTFConfig& config)
{
    const std::string path = FileUtils::getInstance()->fullPathForFilename(config.fontFilePath);
    std::FILE* file = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
    if (!file) {
        return false;
    }
    // A folder opens too, but gives no bytes; neither does an empty file.
    const bool readable = std::fgetc(file) != EOF;
    std::fclose(file);
    return readable;
}

bool Label::setTTFConfig(const TTFConfig& config)
{
    _requestedFontSize = config.fontSize;
    if (!canLoadFont(config)) {
        logError("Label: cannot load the font %s", config.fontFilePath.c_str());
        reset();
        return false;
    }
    _currentLabelType = LabelType::TTF;
    _systemFontDirty = false;
    _fontConfig = config;
    _contentDirty = true;
    return true;
}

void Label::setSystemFontName(const std::string& font)
{
    if (font == _systemFont) {
        return;
    }
    _systemFont = font;
    _currentLabelType = LabelType::STRING_TEXTURE;
    _systemFontDirty = true;
}

void Label::setSystemFontSize(float fontSize)
{
    if (fontSize == _systemFontSize) {
        return;
    }
    _systemFontSize = fontSize;
    _requestedFontSize = fontSize;
    _currentLabelType = LabelType::STRING_TEXTURE;
    _systemFontDirty = true;
}

void Label::setString(const std::string& text)
{
    if (text == _utf8Text) {
        return;
    }
    _utf8Text = text;
    _contentDirty = true;
    std::u32string converted;
    if (StringUtils::UTF8ToUTF32(text, converted)) {
        _utf32Text = std::move(converted);
    }
}

void Label::setTextColor(const Color4B& color)
{
    // A system-font label bakes its colour into the text texture.
    if (_currentLabelType == LabelType::STRING_TEXTURE && !(color == _textColor)) {
        _contentDirty = true;
    }
    _textColor = color;
    _textColorF = Color4F(color);
}

void Label::setDimensions(float width, float height)
{
    if (width == _labelWidth && height == _labelHeight) {
        return;
    }
    _labelWidth = width;
    _labelHeight = height;
    _labelDimensions = Size(width, height);
    _maxLineWidth = width;
    _contentDirty = true;
}

void Label::setMaxLineWidth(float width)
{
    if (_labelWidth == 0.0f && width != _maxLineWidth) {
        _maxLineWidth = width;
        _contentDirty = true;
    }
}

void Label::setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    if (hAlignment != _hAlignment || vAlignment != _vAlignment) {
        _hAlignment = hAlignment;
        _vAlignment = vAlignment;
        _contentDirty = true;
    }
}

void Label::reset()
{
    removeAllChildrenWithCleanup(true);
    _currentLabelType = LabelType::STRING_TEXTURE;
    _contentDirty = false;
    _utf8Text.clear();
    _utf32Text.clear();
    _fontConfig = TTFConfig();
    _systemFontDirty = false;
    _systemFont = "Helvetica";
    _systemFontSize = 12.0f;
    _maxLineWidth = 0.0f;
    _labelDimensions = Size::ZERO;
    _labelWidth = 0.0f;
    _labelHeight = 0.0f;
    _hAlignment = TextHAlignment::LEFT;
    _vAlignment = TextVAlignment::TOP;
    _textColor = Color4B::WHITE;
    _textColorF = Color4F::WHITE;
    setColor(Color3B::WHITE);
    _requestedFontSize = 0.0f;
}

} // namespace kite
