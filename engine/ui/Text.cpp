/*
 * Draws a string through one child Label, which holds the text, colours, alignment and box; the
 * widget itself keeps the font name, size and kind, the fitted scales and the shadow radius.
 * Changes of string, font, box or outline end in labelChanged(), which passes on the label's new
 * size and marks the fit as stale. adaptRenderers() later calls fitLabelToSize(), which stores the
 * scales that the normal and pressed looks start from. The label has to exist before the setters
 * run, so initRenderer() comes first.
 */
#include "ui/Text.h"

#include "2d/Label.h"
#include "base/ObjectFactory.h"
#include "platform/FileUtils.h"

namespace kite::ui {

namespace {

// The factory name is "Text" while getDescription() returns "Label", so the description cannot
// serve as the key for creating this class.
const ObjectFactory::TypeEntry textType("Text", &Text::createInstance);

// Label colours are floats 0..1; the widget reports bytes, truncated.
Color4B toBytes(const Color4F& color)
{
    // The cast cuts the fraction off: 0.5 * 255 = 127.5 becomes 127, and only a full 1.0 gives
    // 255.
    return Color4B(static_cast<uint8_t>(color.r * 255), static_cast<uint8_t>(color.g * 255),
                   static_cast<uint8_t>(color.b * 255), static_cast<uint8_t>(color.a * 255));
}

} // namespace

Text* Text::create()
{
    return createNode<Text>();
}

Text* Text::create(const std::string& textContent, const std::string& fontName, float fontSize)
{
    return createNode<Text>(textContent, fontName, fontSize);
}

Ref* Text::createInstance()
{
    return create();
}

bool Text::init()
{
    return Widget::init();
}

bool Text::init(const std::string& textContent, const std::string& fontName, float fontSize)
{
    // The setters below use the label without a null check, so they may run only after the base
    // has initialised. The font goes before the string, so the text is first measured in its final
    // font.
    if (!Widget::init()) {
        return false;
    }
    setFontName(fontName);
    setFontSize(fontSize);
    setString(textContent);
    return true;
}

void Text::initRenderer()
{
    _labelRenderer = Label::create();
    addProtectedChild(_labelRenderer, -1, -1);
}

// Call this after a change that can alter the label's measured size. It only marks the fit as
// stale, so several changes in a row cost one refit in adaptRenderers().
void Text::labelChanged()
{
    applyRendererSize(_labelRenderer->getContentSize());
    _labelRendererAdaptDirty = true;
}

void Text::setString(const std::string& text)
{
    // Setting the same text again costs neither a new measurement nor a refit.
    if (text == _labelRenderer->getString()) {
        return;
    }
    _labelRenderer->setString(text);
    labelChanged();
}

const std::string& Text::getString() const
{
    return _labelRenderer->getString();
}

int Text::getStringLength() const
{
    return _labelRenderer->getStringLength();
}

// Decides the font kind by whether a file of that name exists, and records it in _type, which
// setFontSize() and enableGlow() go by afterwards.
void Text::setFontName(const std::string& name)
{
    if (FileUtils::getInstance()->isFileExist(name)) {
        // The label's config is copied, changed and set as a whole, so its other TrueType settings
        // survive the change of font.
        TTFConfig config = _labelRenderer->getTTFConfig();
        config.fontFilePath = name;
        config.fontSize = _fontSize;
        _labelRenderer->setTTFConfig(config);
        _type = Type::TTF;
    } else {
        _labelRenderer->setSystemFontName(name);
        // _type still holds the previous kind here, so the refresh is requested only on a switch
        // from TrueType to a system font; the assignment below must stay after this test.
        if (_type == Type::TTF) {
            _labelRenderer->requestSystemFontRefresh();
        }
        _type = Type::SYSTEM;
    }
    _fontName = name;
    labelChanged();
}

void Text::setFontSize(float size)
{
    if (_type == Type::TTF) {
        TTFConfig config = _labelRenderer->getTTFConfig();
        config.fontSize = size;
        _labelRenderer->setTTFConfig(config);
    } else {
        _labelRenderer->setSystemFontSize(size);
    }
    // Kept here as well because setFontName() puts it into the config when a font file is chosen
    // later.
    _fontSize = size;
    labelChanged();
}

void Text::setTextAreaSize(const Size& size)
{
    _labelRenderer->setDimensions(size.width, size.height);
    // With a fixed content size the box set above lasts until the next fit, which sets the label's
    // dimensions from the content size again.
    if (!_ignoreSize) {
        _customSize = size;
    }
    labelChanged();
}

const Size& Text::getTextAreaSize() const
{
    return _labelRenderer->getDimensions();
}

void Text::setTextHorizontalAlignment(TextHAlignment alignment)
{
    // The label takes both alignments in one call, so the other one is read back and passed along
    // unchanged.
    _labelRenderer->setAlignment(alignment, _labelRenderer->getVerticalAlignment());
}

TextHAlignment Text::getTextHorizontalAlignment() const
{
    return _labelRenderer->getHorizontalAlignment();
}

void Text::setTextVerticalAlignment(TextVAlignment alignment)
{
    _labelRenderer->setAlignment(_labelRenderer->getHorizontalAlignment(), alignment);
}

TextVAlignment Text::getTextVerticalAlignment() const
{
    return _labelRenderer->getVerticalAlignment();
}

void Text::setTextColor(const Color4B& color)
{
    _labelRenderer->setTextColor(color);
}

const Color4B& Text::getTextColor() const
{
    return _labelRenderer->getTextColor();
}

// Effects.

void Text::enableShadow(const Color4B& shadowColor, const Size& offset, int blurRadius)
{
    // Remembered for getShadowBlurRadius() and for cloning, which cannot ask the label for it.
    _shadowBlurRadius = static_cast<float>(blurRadius);
    _labelRenderer->enableShadow(shadowColor, offset, blurRadius);
}

void Text::enableOutline(const Color4B& outlineColor, int outlineSize)
{
    _labelRenderer->enableOutline(outlineColor, outlineSize);
    labelChanged();
}

void Text::enableGlow(const Color4B& glowColor)
{
    if (_type == Type::TTF) {
        _labelRenderer->enableGlow(glowColor);
    }
}

void Text::disableEffect()
{
    _labelRenderer->disableEffect();
    labelChanged();
}

void Text::disableEffect(LabelEffect effect)
{
    _labelRenderer->disableEffect(effect);
    // Of the single effects, only the outline is treated as changing the label's size, matching
    // enableOutline(); removing a shadow or glow needs no refit.
    if (effect == LabelEffect::OUTLINE) {
        labelChanged();
    }
}

bool Text::isShadowEnabled() const
{
    return _labelRenderer->isShadowEnabled();
}

Size Text::getShadowOffset() const
{
    return _labelRenderer->getShadowOffset();
}

Color4B Text::getShadowColor() const
{
    return toBytes(_labelRenderer->getShadowColor());
}

int Text::getOutlineSize() const
{
    return static_cast<int>(_labelRenderer->getOutlineSize());
}

LabelEffect Text::getLabelEffectType() const
{
    return _labelRenderer->getLabelEffectType();
}

Color4B Text::getEffectColor() const
{
    return toBytes(_labelRenderer->getEffectColor());
}

// Sizes and looks.

Node* Text::getVirtualRenderer()
{
    return _labelRenderer;
}

Size Text::getVirtualRendererSize() const
{
    return _labelRenderer->getContentSize();
}

// With a fixed size, the box is lifted for a moment to measure the text unwrapped, then set to the
// content size, the same box fitLabelToSize() uses. The dirty flag is not touched.
Size Text::getAutoRenderSize()
{
    Size size = _labelRenderer->getContentSize();
    if (!_ignoreSize) {
        _labelRenderer->setDimensions(0, 0);
        size = _labelRenderer->getContentSize();
        _labelRenderer->setDimensions(getContentSize().width, getContentSize().height);
    }
    return size;
}

void Text::onSizeChanged()
{
    Widget::onSizeChanged();
    _labelRendererAdaptDirty = true;
}

void Text::adaptRenderers()
{
    if (_labelRendererAdaptDirty) {
        fitLabelToSize();
        _labelRendererAdaptDirty = false;
    }
}

// Without a fixed size the label stays at scale 1. Otherwise it gets the content size as its box
// and is stretched by what is left over: a 200 x 50 widget whose label measures 100 x 50 gets
// scales 2 and 1. The axes are independent, so letters can be distorted.
void Text::fitLabelToSize()
{
    const Size& size = getContentSize();
    if (_ignoreSize) {
        _labelRenderer->setScale(1.0f);
        _normalScaleValueX = _normalScaleValueY = 1.0f;
    } else {
        _labelRenderer->setDimensions(size.width, size.height);
        const Size text = _labelRenderer->getContentSize();
        // A label with no extent, such as one without text, would lead to a division by zero
        // below.
        if (text.width <= 0.0f || text.height <= 0.0f) {
            _labelRenderer->setScale(1.0f);
            return;
        }
        _normalScaleValueX = size.width / text.width;
        _normalScaleValueY = size.height / text.height;
        _labelRenderer->setScaleX(_normalScaleValueX);
        _labelRenderer->setScaleY(_normalScaleValueY);
    }
    _labelRenderer->setPosition(Vec2(size.width * 0.5f, size.height * 0.5f));
}

void Text::showNormalLook()
{
    if (_touchScaleChangeEnabled) {
        _labelRenderer->setScaleX(_normalScaleValueX);
        _labelRenderer->setScaleY(_normalScaleValueY);
    }
}

// The offset is added to the fitted scale, not multiplied: with 0.5, a scale of 1 grows to 1.5 and
// a scale of 2 to 2.5. showNormalLook() undoes it by setting the stored scales again.
void Text::showPressedLook()
{
    if (_touchScaleChangeEnabled) {
        _labelRenderer->setScaleX(_normalScaleValueX + _onSelectedScaleOffset);
        _labelRenderer->setScaleY(_normalScaleValueY + _onSelectedScaleOffset);
    }
}

Sprite* Text::getLetter(int index)
{
    return _labelRenderer->getLetter(index);
}

void Text::setBlendFunc(const BlendFunc& blendFunc)
{
    _labelRenderer->setBlendFunc(blendFunc);
}

const BlendFunc& Text::getBlendFunc() const
{
    return _labelRenderer->getBlendFunc();
}

// Cloning.

Widget* Text::createCloneInstance()
{
    return create();
}

void Text::copyClassProperties(Widget* model)
{
    auto* source = dynamic_cast<Text*>(model);
    // The cast gives null for a null model or another widget class, and copying from itself would
    // be pointless; in these cases nothing changes.
    if (!source || source == this) {
        return;
    }
    // The font comes first because it sets _type anew from the file check, and enableGlow()
    // further down ignores the call unless that says TrueType.
    setFontName(source->_fontName);
    setFontSize(source->_fontSize);
    setTextColor(source->getTextColor());
    setString(source->getString());
    setTouchScaleChangeEnabled(source->_touchScaleChangeEnabled);
    setTextHorizontalAlignment(source->getTextHorizontalAlignment());
    setTextVerticalAlignment(source->getTextVerticalAlignment());
    setTextAreaSize(source->getTextAreaSize());
    // Comes after the text area, which may have changed the custom size, so the model's content
    // size has the last word.
    setContentSize(source->getContentSize());
    const Label* label = source->_labelRenderer;
    switch (label->getLabelEffectType()) {
    case LabelEffect::OUTLINE:
        enableOutline(source->getEffectColor(), source->getOutlineSize());
        break;
    case LabelEffect::GLOW:
        enableGlow(source->getEffectColor());
        break;
    default:
        break;
    }
    // Tested apart from the switch because a shadow can be on together with an outline or a glow.
    if (label->isShadowEnabled()) {
        enableShadow(source->getShadowColor(), label->getShadowOffset(), static_cast<int>(source->_shadowBlurRadius));
    }
}

} // namespace kite::ui
