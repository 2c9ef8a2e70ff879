/*
 * Keeps three image looks and an optional title in step with a button's state and size. Loading
 * goes through loadLook or a FromFrame method into setupLook, which records the image's size,
 * refreshes colours, settles the button's size for the normal look and marks the look dirty. A
 * size change marks the three looks dirty too, and adaptRenderers later stretches and centres just
 * the dirty ones. The show methods switch visibility, grey state and zoom, judging by the looks'
 * loaded flags. Title setters make the label on demand, and text or font changes can feed back
 * into the button's size through updateContentSize.
 */
#include "ui/Button.h"

#include "2d/Label.h"
#include "2d/ScaleActions.h"
#include "base/ObjectFactory.h"
#include "platform/FileUtils.h"
#include "ui/Scale9Sprite.h"
#include "ui/WidgetUtils.h"

#include <algorithm>
#include <cctype>

namespace kite::ui {

namespace {

// Exists for its constructor's effect, passing the type name and creator to ObjectFactory. Nothing
// refers to it by name.
const ObjectFactory::TypeEntry buttonType("Button", &Button::createInstance);

// The duration of the animated pressed zoom.
constexpr float kZoomActionTime = 0.05f;

std::string lowerCased(std::string text)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values other
    // than EOF, and a plain char can be negative for non-ASCII bytes.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

Button::Button()
{
    setTouchEnabled(true);
}

Button* Button::create()
{
    return createNode<Button>();
}

Button* Button::create(const std::string& normalImage, const std::string& selectedImage,
                       const std::string& disableImage, TextureResType texType)
{
    return createNode<Button>(normalImage, selectedImage, disableImage, texType);
}

Ref* Button::createInstance()
{
    return create();
}

bool Button::init()
{
    return Widget::init();
}

bool Button::init(const std::string& normalImage, const std::string& selectedImage, const std::string& disableImage,
                  TextureResType texType)
{
    // The base must be set up before any image is loaded, since loadLook dereferences the looks'
    // renderers.
    if (!Widget::init()) {
        return false;
    }
    loadTextures(normalImage, selectedImage, disableImage, texType);
    return true;
}

void Button::initRenderer()
{
    // The images sit at z-order -2 and the title at -1, which keeps the title in front of
    // whichever look is visible. SIMPLE matches _scale9Enabled starting out false.
    for (Look& look : _looks) {
        look.renderer = Scale9Sprite::createEmpty();
        look.renderer->setRenderingType(Scale9Sprite::RenderingType::SIMPLE);
        addProtectedChild(look.renderer, -2, -1);
    }
}

void Button::createTitleRenderer()
{
    _titleRenderer = Label::create();
    // updateTitleLocation puts the label at the button's midpoint, so any other anchor would push
    // the title off centre.
    _titleRenderer->setAnchorPoint(Vec2(0.5f, 0.5f));
    addProtectedChild(_titleRenderer, -1, -1);
}

void Button::ensureTitle()
{
    if (!_titleRenderer) {
        createTitleRenderer();
    }
}

// Swaps in a label made by the caller. Null just removes the present title, after which the next
// title setter makes a fresh label through ensureTitle. Passing the current label does nothing, so
// it is never removed and added again.
void Button::setTitleLabel(Label* label)
{
    if (label == _titleRenderer) {
        return;
    }
    if (_titleRenderer) {
        removeProtectedChild(_titleRenderer);
        _titleRenderer = nullptr;
    }
    if (label) {
        _titleRenderer = label;
        addProtectedChild(label, -1, -1);
        updateTitleLocation();
    }
}

// Images.

void Button::loadTextures(const std::string& normal, const std::string& selected, const std::string& disabled,
                          TextureResType texType)
{
    loadTextureNormal(normal, texType);
    loadTexturePressed(selected, texType);
    loadTextureDisabled(disabled, texType);
}

void Button::loadTextureNormal(const std::string& normal, TextureResType texType)
{
    loadLook(_looks[NORMAL_LOOK], normal, texType, true);
}

void Button::loadTexturePressed(const std::string& selected, TextureResType texType)
{
    loadLook(_looks[PRESSED_LOOK], selected, texType, false);
}

void Button::loadTextureDisabled(const std::string& disabled, TextureResType texType)
{
    loadLook(_looks[DISABLED_LOOK], disabled, texType, false);
}

void Button::loadLook(Look& look, const std::string& name, TextureResType type, bool isNormal)
{
    look.fileName = name;
    look.type = type;
    // An empty name clears the sprite instead of loading. setupLook then records the look as not
    // loaded, which is what the show methods test when they pick a fallback.
    if (name.empty()) {
        look.renderer->resetRenderState();
    } else if (type == TextureResType::SPRITE_FRAME) {
        look.renderer->initWithSpriteFrameName(name);
    } else {
        look.renderer->initWithFile(name);
    }
    // Only the normal image is offered as the button's size. The pressed and disabled images are
    // fitted to the button by adaptRenderers.
    if (isNormal) {
        adoptRendererSizeIfUnset(look.renderer->getContentSize());
    }
    setupLook(look, !name.empty(), isNormal);
}

// The renderer must already hold its new image, because its content size is read here as the
// texture size.
void Button::setupLook(Look& look, bool textureLoaded, bool isNormal)
{
    look.textureSize = look.renderer->getContentSize();
    refreshDisplayedColors();
    // Without unified sizing the image's own size is applied. With it, the larger of title and
    // image is applied, except in nine-slice mode, where the size in force is left as it is.
    if (isNormal) {
        if (!_unifySize) {
            applyRendererSize(look.textureSize);
        } else if (!_scale9Enabled) {
            applyRendererSize(getNormalSize());
        }
    }
    look.loaded = textureLoaded;
    look.dirty = true;
}

void Button::setupNormalTexture(bool textureLoaded)
{
    setupLook(_looks[NORMAL_LOOK], textureLoaded, true);
}

void Button::setupPressedTexture(bool textureLoaded)
{
    setupLook(_looks[PRESSED_LOOK], textureLoaded, false);
}

void Button::setupDisabledTexture(bool textureLoaded)
{
    setupLook(_looks[DISABLED_LOOK], textureLoaded, false);
}

void Button::loadTextureNormalFromFrame(SpriteFrame* frame)
{
    _looks[NORMAL_LOOK].renderer->initWithSpriteFrame(frame);
    // A null frame counts as no image, so the look is marked as not loaded.
    setupNormalTexture(frame != nullptr);
}

void Button::loadTexturePressedFromFrame(SpriteFrame* frame)
{
    _looks[PRESSED_LOOK].renderer->initWithSpriteFrame(frame);
    setupPressedTexture(frame != nullptr);
}

void Button::loadTextureDisabledFromFrame(SpriteFrame* frame)
{
    _looks[DISABLED_LOOK].renderer->initWithSpriteFrame(frame);
    setupDisabledTexture(frame != nullptr);
}

// Puts the look back to an unloaded state but keeps its cap insets. With dirty false,
// adaptRenderers skips the emptied sprite until a load or a size change marks it again.
void Button::resetLook(Look& look)
{
    look.fileName.clear();
    look.type = TextureResType::FILE;
    look.textureSize = Size::ZERO;
    look.loaded = false;
    look.dirty = false;
    look.renderer->resetRenderState();
}

void Button::resetNormalRender()
{
    resetLook(_looks[NORMAL_LOOK]);
}

void Button::resetPressedRender()
{
    resetLook(_looks[PRESSED_LOOK]);
}

void Button::resetDisabledRender()
{
    resetLook(_looks[DISABLED_LOOK]);
}

// Nine-slice scaling.

void Button::setScale9Enabled(bool enabled)
{
    // The early return protects _prevIgnoreSize: running the enable branch twice would overwrite
    // the saved value with the false that nine-slice mode itself sets.
    if (enabled == _scale9Enabled) {
        return;
    }
    _scale9Enabled = enabled;
    for (Look& look : _looks) {
        look.renderer->setRenderingType(enabled ? Scale9Sprite::RenderingType::SLICE
                                                : Scale9Sprite::RenderingType::SIMPLE);
    }
    if (enabled) {
        _prevIgnoreSize = _ignoreSize;
        // The base version is called on purpose. This class's override would store the forced
        // false in _prevIgnoreSize and lose the value saved on the line above.
        Widget::ignoreContentAdaptWithSize(false);
    } else {
        Widget::ignoreContentAdaptWithSize(_prevIgnoreSize);
    }
    // Insets set while nine-slice was off were only stored. With the flag now on, this pass hands
    // them to the renderers.
    for (Look& look : _looks) {
        applyCapInsets(look, look.capInsets);
    }
    // The style is cleared before the unchanged bright flag is set again, so no style applied
    // under the old rendering type is still on record.
    _brightStyle = BrightStyle::NONE;
    setBright(_bright);
    for (Look& look : _looks) {
        look.dirty = true;
    }
}

// Limits the insets to the look's texture size, so that size has to be current first. The renderer
// receives them only in nine-slice mode; otherwise they wait here for setScale9Enabled.
void Button::applyCapInsets(Look& look, const Rect& capInsets)
{
    look.capInsets = WidgetUtils::restrictCapInsetRect(capInsets, look.textureSize);
    if (_scale9Enabled) {
        look.renderer->setCapInsets(look.capInsets);
    }
}

void Button::setCapInsets(const Rect& capInsets)
{
    for (Look& look : _looks) {
        applyCapInsets(look, capInsets);
    }
}

void Button::setCapInsetsNormalRenderer(const Rect& capInsets)
{
    applyCapInsets(_looks[NORMAL_LOOK], capInsets);
}

void Button::setCapInsetsPressedRenderer(const Rect& capInsets)
{
    applyCapInsets(_looks[PRESSED_LOOK], capInsets);
}

void Button::setCapInsetsDisabledRenderer(const Rect& capInsets)
{
    applyCapInsets(_looks[DISABLED_LOOK], capInsets);
}

// Size.

void Button::ignoreContentAdaptWithSize(bool ignore)
{
    // Under unified sizing the argument is not used and the size is worked out anew.
    // ProtectedNode's setter goes round the Widget and Button versions, so onSizeChanged is called
    // by hand to centre the title and mark the looks dirty.
    if (_unifySize) {
        ProtectedNode::setContentSize(_scale9Enabled ? _customSize : getNormalSize());
        onSizeChanged();
        return;
    }
    // A nine-slice button is stretched to an explicit size, so a request to follow the image's
    // size is refused.
    if (_scale9Enabled && ignore) {
        return;
    }
    Widget::ignoreContentAdaptWithSize(ignore);
    _prevIgnoreSize = ignore;
}

// Run after a title change. With neither unified sizing nor _ignoreSize the button keeps its size,
// however large the title has become.
void Button::updateContentSize()
{
    if (_unifySize) {
        ProtectedNode::setContentSize(_scale9Enabled ? _customSize : getNormalSize());
        onSizeChanged();
    } else if (_ignoreSize) {
        setContentSize(getVirtualRendererSize());
    }
}

// A 120x20 title over an 80x40 image gives 120x40. Without a title the image's size stands alone.
Size Button::getNormalSize() const
{
    const Size title = _titleRenderer ? _titleRenderer->getContentSize() : Size::ZERO;
    const Size& image = _looks[NORMAL_LOOK].renderer->getContentSize();
    return Size(std::max(title.width, image.width), std::max(title.height, image.height));
}

Size Button::getVirtualRendererSize() const
{
    if (_unifySize) {
        return getNormalSize();
    }
    // A button with text but no normal image takes its size from the text. Once an image is
    // loaded, the title no longer counts here.
    if (_titleRenderer && !_looks[NORMAL_LOOK].loaded && !_titleRenderer->getString().empty()) {
        return _titleRenderer->getContentSize();
    }
    return _looks[NORMAL_LOOK].textureSize;
}

Node* Button::getVirtualRenderer()
{
    if (!_bright) {
        return _looks[DISABLED_LOOK].renderer;
    }
    switch (_brightStyle) {
    case BrightStyle::NORMAL:
        return _looks[NORMAL_LOOK].renderer;
    case BrightStyle::HIGHLIGHT:
        return _looks[PRESSED_LOOK].renderer;
    // Style NONE ends up here, so callers must be ready for null.
    default:
        return nullptr;
    }
}

// The title is moved at once, while the images are only marked and wait for adaptRenderers.
void Button::onSizeChanged()
{
    Widget::onSizeChanged();
    updateTitleLocation();
    for (Look& look : _looks) {
        look.dirty = true;
    }
}

// Fits each dirty look once and clears its flag, so an unchanged button costs three tests. For a
// 200x60 button the sprites are stretched to that size and placed at (100, 30).
void Button::adaptRenderers()
{
    const Size& size = getContentSize();
    for (Look& look : _looks) {
        if (look.dirty) {
            look.renderer->setPreferredSize(size);
            look.renderer->setPosition(Vec2(size.width * 0.5f, size.height * 0.5f));
            look.dirty = false;
        }
    }
}

void Button::updateTitleLocation()
{
    if (_titleRenderer) {
        _titleRenderer->setPosition(Vec2(getContentSize().width * 0.5f, getContentSize().height * 0.5f));
    }
}

// Looks.

void Button::scaleTitle(float scale, bool animated)
{
    if (!_titleRenderer) {
        return;
    }
    // A zoom still running would go on changing the scale after the new one is set.
    _titleRenderer->stopAllActions();
    if (animated) {
        _titleRenderer->runAction(ScaleTo::create(kZoomActionTime, scale, scale));
    } else {
        _titleRenderer->setScaleX(scale);
        _titleRenderer->setScaleY(scale);
    }
}

void Button::showNormalLook()
{
    Scale9Sprite* normal = _looks[NORMAL_LOOK].renderer;
    Scale9Sprite* pressed = _looks[PRESSED_LOOK].renderer;
    normal->setVisible(true);
    pressed->setVisible(false);
    _looks[DISABLED_LOOK].renderer->setVisible(false);
    normal->setState(Scale9Sprite::State::NORMAL);
    // Undoes what showPressedLook did, under the same conditions. With a pressed image the zoom
    // happens only if _pressedActionEnabled is set; without one it happens regardless, so the else
    // branch resets unconditionally.
    if (_looks[PRESSED_LOOK].loaded) {
        if (_pressedActionEnabled) {
            normal->stopAllActions();
            pressed->stopAllActions();
            normal->setScale(1.0f);
            pressed->setScale(1.0f);
            // The title eases back only under unified sizing and otherwise snaps to 1.
            scaleTitle(1.0f, _unifySize);
        }
    } else {
        normal->stopAllActions();
        normal->setScale(1.0f);
        scaleTitle(1.0f, false);
    }
}

void Button::showPressedLook()
{
    Scale9Sprite* normal = _looks[NORMAL_LOOK].renderer;
    Scale9Sprite* pressed = _looks[PRESSED_LOOK].renderer;
    // The default zoom scale of 0.1 gives 1.1.
    const float zoomed = 1.0f + _zoomScale;
    normal->setState(Scale9Sprite::State::NORMAL);
    _looks[DISABLED_LOOK].renderer->setVisible(false);
    if (_looks[PRESSED_LOOK].loaded) {
        normal->setVisible(false);
        pressed->setVisible(true);
        if (_pressedActionEnabled) {
            normal->stopAllActions();
            pressed->stopAllActions();
            // Only the visible pressed image and the title are animated; the hidden normal image
            // takes the final scale directly.
            pressed->runAction(ScaleTo::create(kZoomActionTime, zoomed, zoomed));
            normal->setScale(zoomed, zoomed);
            scaleTitle(zoomed, true);
        }
    } else {
        // With no pressed image to show, the normal one stays visible and is enlarged itself, at
        // once and whatever _pressedActionEnabled says.
        normal->setVisible(true);
        pressed->setVisible(true);
        normal->stopAllActions();
        normal->setScale(zoomed, zoomed);
        scaleTitle(zoomed, false);
    }
}

void Button::showDisabledLook()
{
    Scale9Sprite* normal = _looks[NORMAL_LOOK].renderer;
    Scale9Sprite* pressed = _looks[PRESSED_LOOK].renderer;
    if (_looks[DISABLED_LOOK].loaded) {
        normal->setVisible(false);
        _looks[DISABLED_LOOK].renderer->setVisible(true);
    } else if (_looks[NORMAL_LOOK].loaded) {
        normal->setState(Scale9Sprite::State::GRAY);
    }
    pressed->setVisible(false);
    // Drops the enlargement showPressedLook may have left on the normal image.
    normal->setScale(1.0f);
    pressed->setScale(1.0f);
}

// Title.

void Button::setTitleText(const std::string& text)
{
    // Unchanged text returns before ensureTitle, so setting empty text on a button without a title
    // makes no label.
    if (text == getTitleText()) {
        return;
    }
    ensureTitle();
    // A label with no usable font size gets 12 before its text is set, so the size taken below is
    // measured with a real font size.
    if (!_titleRenderer || getTitleFontSize() <= 0) {
        setTitleFontSize(12);
    }
    _titleRenderer->setString(text);
    // The button's size comes first, because the title is centred from it.
    updateContentSize();
    updateTitleLocation();
}

std::string Button::getTitleText() const
{
    return _titleRenderer ? _titleRenderer->getString() : std::string();
}

void Button::setTitleColor(const Color3B& color)
{
    ensureTitle();
    // The title colour carries no alpha, so the label is made fully opaque.
    _titleRenderer->setTextColor(Color4B(color.r, color.g, color.b, 255));
}

Color3B Button::getTitleColor() const
{
    if (!_titleRenderer) {
        return Color3B::WHITE;
    }
    const Color4B& color = _titleRenderer->getTextColor();
    return Color3B(color.r, color.g, color.b);
}

// How the size is applied depends on the kind of label, since each keeps its font settings in a
// different place.
void Button::setTitleFontSize(float size)
{
    ensureTitle();
    switch (_titleRenderer->getLabelType()) {
    case Label::LabelType::STRING_TEXTURE:
        _titleRenderer->setSystemFontSize(size);
        break;
    case Label::LabelType::TTF: {
        // The configuration is read, changed and set back whole, which keeps the font file and the
        // other settings.
        TTFConfig config = _titleRenderer->getTTFConfig();
        config.fontSize = size;
        _titleRenderer->setTTFConfig(config);
        break;
    }
    case Label::LabelType::BMFONT:
        // A bitmap-font label is left unchanged, so there is no new size to pass on.
        return;
    case Label::LabelType::CHARMAP:
        break;
    }
    updateContentSize();
}

// The -1 returned without a title falls under the "not above 0" test in setTitleText.
float Button::getTitleFontSize() const
{
    return _titleRenderer ? _titleRenderer->getRenderingFontSize() : -1.0f;
}

void Button::setTitleFontName(const std::string& fontName)
{
    ensureTitle();
    // A name that exists as a file is loaded as a font, and any other is taken as a system font's
    // name. Lower-casing lets "Title.FNT" count as a bitmap font too.
    if (FileUtils::getInstance()->isFileExist(fontName)) {
        if (lowerCased(fontName).find(".fnt") != std::string::npos) {
            _titleRenderer->setBMFontFilePath(fontName, Vec2::ZERO, 0.0f);
        } else {
            TTFConfig config = _titleRenderer->getTTFConfig();
            config.fontFilePath = fontName;
            _titleRenderer->setTTFConfig(config);
        }
    } else {
        _titleRenderer->setSystemFontName(fontName);
    }
    _fontName = fontName;
    updateContentSize();
}

// Mirrors setTitleFontName: the label's type tells where the name was stored. A character-map
// label has none and gives an empty string.
std::string Button::getTitleFontName() const
{
    if (!_titleRenderer) {
        return {};
    }
    switch (_titleRenderer->getLabelType()) {
    case Label::LabelType::TTF:
        return _titleRenderer->getTTFConfig().fontFilePath;
    case Label::LabelType::BMFONT:
        return _titleRenderer->getBMFontFilePath();
    case Label::LabelType::STRING_TEXTURE:
        return _titleRenderer->getSystemFontName();
    default:
        return {};
    }
}

void Button::setTitleAlignment(TextHAlignment hAlignment)
{
    ensureTitle();
    _titleRenderer->setAlignment(hAlignment, _titleRenderer->getVerticalAlignment());
}

void Button::setTitleAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    ensureTitle();
    _titleRenderer->setAlignment(hAlignment, vAlignment);
}

// Cloning.

Widget* Button::createCloneInstance()
{
    return create();
}

void Button::copyClassProperties(Widget* model)
{
    // A model of another class, or the button itself, is ignored.
    auto* source = dynamic_cast<Button*>(model);
    if (!source || source == this) {
        return;
    }
    // Copied before the mode switch, because turning nine-slice off restores this value.
    _prevIgnoreSize = source->_prevIgnoreSize;
    setScale9Enabled(source->_scale9Enabled);
    for (int i = NORMAL_LOOK; i <= DISABLED_LOOK; ++i) {
        const Look& from = source->_looks[i];
        Look& to = _looks[i];
        from.renderer->copyTo(to.renderer);
        to.fileName = from.fileName;
        to.type = from.type;
        to.textureSize = from.textureSize;
        setupLook(to, !to.fileName.empty(), i == NORMAL_LOOK);
    }
    // Insets follow the images because applyCapInsets limits them by the texture sizes that the
    // loop above has just set.
    for (int i = NORMAL_LOOK; i <= DISABLED_LOOK; ++i) {
        applyCapInsets(_looks[i], source->_looks[i].capInsets);
    }
    // Going through the public setters makes this button's own label and refreshes its size, so
    // the source's label is never shared.
    if (source->_titleRenderer) {
        setTitleText(source->getTitleText());
        setTitleFontName(source->getTitleFontName());
        setTitleFontSize(source->getTitleFontSize());
        setTitleColor(source->getTitleColor());
    }
    _pressedActionEnabled = source->_pressedActionEnabled;
    _zoomScale = source->_zoomScale;
}

} // namespace kite::ui
