/*
 * Builds and updates the layout's background: one colour renderer, solid or gradient, and one
 * image sprite, all added as protected children so that they stay out of the child list the layout
 * manager places. Each setter stores its value first and then forwards it if the matching renderer
 * exists, so values can be set in any order and are applied when the renderer is created. The
 * renderer pointers do not own their nodes and double as the existence test, so they must be
 * cleared whenever a node is removed.
 */
#include "2d/LayerColor.h"
#include "2d/LayerGradient.h"
#include "ui/Layout.h"
#include "ui/Scale9Sprite.h"

namespace kite::ui {

// The colour lies at z -2, behind the image at -1. Both renderers carry the same tag, so they are
// told apart by pointer.
void Layout::addColorRenderer(Node* renderer)
{
    addProtectedChild(renderer, BACKGROUND_COLOR_Z, BACKGROUND_RENDERER_TAG);
}

void Layout::setBackgroundColorType(BackgroundColorType type)
{
    if (_colorType == type) {
        return;
    }
    // First takes down what the old type used. From SOLID only the colour layer goes; NONE falls
    // through and clears both pointers.
    switch (_colorType) {
    case BackgroundColorType::NONE:
    case BackgroundColorType::SOLID:
        if (_colorRender) {
            removeProtectedChild(_colorRender, true);
            _colorRender = nullptr;
        }
        if (_colorType == BackgroundColorType::SOLID) {
            break;
        }
        [[fallthrough]];
    case BackgroundColorType::GRADIENT:
        if (_gradientRender) {
            removeProtectedChild(_gradientRender, true);
            _gradientRender = nullptr;
        }
        break;
    }
    _colorType = type;
    // The new renderer starts from the stored size, opacity and colours, including those set while
    // it did not exist.
    switch (_colorType) {
    case BackgroundColorType::SOLID:
        _colorRender = LayerColor::create();
        _colorRender->setContentSize(getContentSize());
        _colorRender->setOpacity(_cOpacity);
        _colorRender->setColor(_cColor);
        addColorRenderer(_colorRender);
        break;
    case BackgroundColorType::GRADIENT:
        _gradientRender = LayerGradient::create();
        _gradientRender->setContentSize(getContentSize());
        _gradientRender->setOpacity(_cOpacity);
        _gradientRender->setStartColor(_gStartColor);
        _gradientRender->setEndColor(_gEndColor);
        _gradientRender->setVector(_alongVector);
        addColorRenderer(_gradientRender);
        break;
    case BackgroundColorType::NONE:
        break;
    }
}

// Sets the solid colour alone; the gradient keeps its own pair, so switching types back and forth
// loses neither.
void Layout::setBackgroundColor(const Color3B& color)
{
    _cColor = color;
    if (_colorRender) {
        _colorRender->setColor(color);
    }
}

void Layout::setBackgroundColor(const Color3B& startColor, const Color3B& endColor)
{
    _gStartColor = startColor;
    _gEndColor = endColor;
    if (_gradientRender) {
        _gradientRender->setStartColor(startColor);
        _gradientRender->setEndColor(endColor);
    }
}

// One opacity serves both types: 128 set on a solid background is still used after a change to
// GRADIENT.
void Layout::setBackgroundColorOpacity(uint8_t opacity)
{
    _cOpacity = opacity;
    if (_colorType == BackgroundColorType::SOLID && _colorRender) {
        _colorRender->setOpacity(opacity);
    } else if (_colorType == BackgroundColorType::GRADIENT && _gradientRender) {
        _gradientRender->setOpacity(opacity);
    }
}

void Layout::setBackgroundColorVector(const Vec2& vector)
{
    _alongVector = vector;
    if (_gradientRender) {
        _gradientRender->setVector(vector);
    }
}

void Layout::addBackGroundImage()
{
    _backGroundImage = Scale9Sprite::createEmpty();
    _backGroundImage->setRenderingType(Scale9Sprite::RenderingType::SIMPLE);
    addProtectedChild(_backGroundImage, BACKGROUND_IMAGE_Z, BACKGROUND_RENDERER_TAG);
    _backGroundImage->setPosition(Vec2(getContentSize().width * 0.5f, getContentSize().height * 0.5f));
    _backGroundImage->setRenderingType(_backGroundScale9Enabled ? Scale9Sprite::RenderingType::SLICE
                                                                : Scale9Sprite::RenderingType::SIMPLE);
}

// Centres the image and picks its size. In a 200 by 100 layout a 64 by 64 image sits at (100, 50);
// it is stretched to 200 by 100 with nine-slice on and stays 64 by 64 with it off.
void Layout::fitBackGroundImage()
{
    if (!_backGroundImage) {
        return;
    }
    _backGroundImage->setPosition(Vec2(getContentSize().width * 0.5f, getContentSize().height * 0.5f));
    _backGroundImage->setPreferredSize(_backGroundScale9Enabled ? getContentSize() : _backGroundImageTextureSize);
}

void Layout::setBackgroundImage(const std::string& name, TextureResType type)
{
    if (name.empty()) {
        return;
    }
    if (!_backGroundImage) {
        addBackGroundImage();
    }
    _backGroundImageFileName = name;
    _bgImageTexType = type;
    if (type == TextureResType::FILE) {
        _backGroundImage->initWithFile(name);
    } else {
        _backGroundImage->initWithSpriteFrameName(name);
    }
    // Read while the sprite still has the size the load gave it, before the fit below sets a
    // preferred size; the unsliced mode depends on this value.
    _backGroundImageTextureSize = _backGroundImage->getContentSize();
    fitBackGroundImage();
    // Applied after each load, so a tint or opacity chosen before there was an image takes effect
    // now.
    _backGroundImage->setColor(_backGroundImageColor);
    _backGroundImage->setOpacity(_backGroundImageOpacity);
}

// Forgets the image's name and size but keeps the nine-slice flag, cap insets, tint and opacity
// for the next image.
void Layout::removeBackgroundImage()
{
    if (!_backGroundImage) {
        return;
    }
    removeProtectedChild(_backGroundImage, true);
    _backGroundImage = nullptr;
    _backGroundImageFileName.clear();
    _backGroundImageTextureSize = Size::ZERO;
}

void Layout::setBackgroundImageScale9Enabled(bool enabled)
{
    if (_backGroundScale9Enabled == enabled) {
        return;
    }
    _backGroundScale9Enabled = enabled;
    // The calls below use the sprite directly, so one is created here even when no image name has
    // been set.
    if (!_backGroundImage) {
        addBackGroundImage();
        setBackgroundImage(_backGroundImageFileName, _bgImageTexType);
    }
    _backGroundImage->setRenderingType(enabled ? Scale9Sprite::RenderingType::SLICE
                                               : Scale9Sprite::RenderingType::SIMPLE);
    _backGroundImage->setPreferredSize(enabled ? getContentSize() : _backGroundImageTextureSize);
    // Sends the stored insets again, since the setter merely records them while nine-slice is off.
    setBackgroundImageCapInsets(_backGroundImageCapInsets);
}

void Layout::setBackgroundImageCapInsets(const Rect& capInsets)
{
    _backGroundImageCapInsets = capInsets;
    if (_backGroundScale9Enabled && _backGroundImage) {
        _backGroundImage->setCapInsets(capInsets);
    }
}

void Layout::setBackgroundImageColor(const Color3B& color)
{
    _backGroundImageColor = color;
    if (_backGroundImage) {
        _backGroundImage->setColor(color);
    }
}

void Layout::setBackgroundImageOpacity(uint8_t opacity)
{
    _backGroundImageOpacity = opacity;
    if (_backGroundImage) {
        _backGroundImage->setOpacity(opacity);
    }
}

Layout::ResourceData Layout::getRenderFile() const
{
    return ResourceData{static_cast<int>(_bgImageTexType), _backGroundImageFileName, ""};
}

} // namespace kite::ui
