/*
 * Draws a gauge by showing part of one bar renderer. Loading an image records its full size and
 * texture rectangle, and later percent changes are cut from those records, not from what the
 * renderer currently shows. The total length comes from the image or from the widget's size, and
 * it has to be known before a percent can be drawn. Size changes just set a dirty flag, and
 * adaptRenderers does the fitting later.
 */
#include "ui/LoadingBar.h"

#include "base/ObjectFactory.h"
#include "ui/Scale9Sprite.h"
#include "ui/WidgetUtils.h"

#include <algorithm>
#include <cmath>

namespace kite::ui {

namespace {

const ObjectFactory::TypeEntry loadingBarType("LoadingBar", &LoadingBar::createInstance);

} // namespace

LoadingBar* LoadingBar::create()
{
    return createNode<LoadingBar>();
}

LoadingBar* LoadingBar::create(const std::string& textureName, float percentage)
{
    return create(textureName, TextureResType::FILE, percentage);
}

LoadingBar* LoadingBar::create(const std::string& textureName, TextureResType texType, float percentage)
{
    LoadingBar* bar = create();
    if (bar) {
        bar->loadTexture(textureName, texType);
        bar->setPercent(percentage);
    }
    return bar;
}

Ref* LoadingBar::createInstance()
{
    return create();
}

void LoadingBar::initRenderer()
{
    _barRenderer = Scale9Sprite::createEmpty();
    _barRenderer->setScale9Enabled(false);
    addProtectedChild(_barRenderer, -1, -1);
    _barRenderer->setAnchorPoint(Vec2(0.0f, 0.5f));
}

void LoadingBar::loadTexture(const std::string& texture, TextureResType texType)
{
    if (texture.empty()) {
        return;
    }
    _textureFile = texture;
    _renderBarTexType = texType;
    if (texType == TextureResType::FILE) {
        _barRenderer->setTexture(texture);
    } else {
        _barRenderer->setSpriteFrame(texture);
    }
    adoptRendererSizeIfUnset(_barRenderer->getContentSize());
    setupTexture();
}

void LoadingBar::loadTexture(SpriteFrame* spriteFrame)
{
    _barRenderer->initWithSpriteFrame(spriteFrame);
    setupTexture();
}

void LoadingBar::setupTexture()
{
    // Both values must be read while the renderer still shows the whole image; once
    // updateProgressBar has cut it, they would describe a part.
    _barRendererTextureSize = _barRenderer->getContentSize();
    _originalRect = _barRenderer->getTextureRect();
    _barRenderer->setAnchorPoint(_direction == Direction::RIGHT ? Vec2(1.0f, 0.5f) : Vec2(0.0f, 0.5f));
    if (!_scale9Enabled) {
        // A plain bar growing from the right is mirrored, so the image's starting edge lies at the
        // right end.
        _barRenderer->setFlippedX(_direction == Direction::RIGHT);
    }
    _barRenderer->setCapInsets(_capInsets);
    refreshDisplayedColors();
    // The fit sets the total length, which updateProgressBar multiplies by the fraction for a
    // sliced bar, so it has to come first.
    fitBarToSize();
    applyRendererSize(_barRendererTextureSize);
    updateProgressBar();
    _barRendererAdaptDirty = true;
}

void LoadingBar::setDirection(Direction direction)
{
    if (_direction == direction) {
        return;
    }
    _direction = direction;
    placeByDirection();
    if (!_scale9Enabled) {
        _barRenderer->setFlippedX(direction != Direction::LEFT);
    }
}

void LoadingBar::placeByDirection()
{
    const float middle = getContentSize().height * 0.5f;
    if (_direction == Direction::LEFT) {
        _barRenderer->setAnchorPoint(Vec2(0.0f, 0.5f));
        _barRenderer->setPosition(Vec2(0.0f, middle));
    } else if (_direction == Direction::RIGHT) {
        _barRenderer->setAnchorPoint(Vec2(1.0f, 0.5f));
        _barRenderer->setPosition(Vec2(_totalLength, middle));
    }
}

void LoadingBar::setPercent(float percent)
{
    // std::clamp lets a NaN through.
    if (!std::isfinite(percent)) {
        return;
    }
    percent = std::clamp(percent, 0.0f, 100.0f);
    if (_percent == percent) {
        return;
    }
    _percent = percent;
    // The percent is already stored, so a bar without a length shows it when setupTexture next
    // updates the progress.
    if (_totalLength <= 0) {
        return;
    }
    updateProgressBar();
}

void LoadingBar::updateProgressBar()
{
    const float fraction = _percent / 100.0f;
    if (_scale9Enabled) {
        // At 25 percent of a total length of 200 the sliced image is made 50 wide, its insets
        // still applied.
        _barRenderer->setPreferredSize(Size(fraction * _totalLength, getContentSize().height));
    } else {
        Rect rect = _originalRect;
        // The cut starts from the recorded rectangle, so repeated changes do not add up: an image
        // 100 wide at 25 percent shows its first 25 units, and raising the percent brings the rest
        // back.
        rect.size.width = _barRendererTextureSize.width * fraction;
        _barRenderer->setTextureRect(rect, _barRenderer->isTextureRectRotated(), rect.size);
    }
}

void LoadingBar::setScale9Enabled(bool enabled)
{
    if (_scale9Enabled == enabled) {
        return;
    }
    _scale9Enabled = enabled;
    _barRenderer->setScale9Enabled(enabled);
    if (enabled) {
        // Slicing needs the widget's own size, so ignoring it is switched off and the former
        // setting kept for later. The base method is called directly because this class's override
        // would overwrite the saved value.
        _prevIgnoreSize = _ignoreSize;
        Widget::ignoreContentAdaptWithSize(false);
    } else {
        Widget::ignoreContentAdaptWithSize(_prevIgnoreSize);
    }
    setCapInsets(_capInsets);
    updateProgressBar();
    _barRendererAdaptDirty = true;
}

void LoadingBar::applyInsetsToFullImage()
{
    // A plain bar may have left the renderer cut to its fraction. The insets were restricted
    // against the full image, so that image has to be back before they are applied.
    _barRenderer->setTextureRect(_originalRect, _barRenderer->isTextureRectRotated(), _barRendererTextureSize);
    _barRenderer->setCapInsets(_capInsets);
}

void LoadingBar::setCapInsets(const Rect& capInsets)
{
    _capInsets = WidgetUtils::restrictCapInsetRect(capInsets, _barRendererTextureSize);
    if (_scale9Enabled) {
        applyInsetsToFullImage();
    }
}

void LoadingBar::ignoreContentAdaptWithSize(bool ignore)
{
    // A sliced bar is sized from the widget, so a request to ignore that size is refused while
    // slicing is on.
    if (_scale9Enabled && ignore) {
        return;
    }
    Widget::ignoreContentAdaptWithSize(ignore);
    _prevIgnoreSize = ignore;
}

Node* LoadingBar::getVirtualRenderer()
{
    return _barRenderer;
}

void LoadingBar::onSizeChanged()
{
    Widget::onSizeChanged();
    _barRendererAdaptDirty = true;
}

void LoadingBar::adaptRenderers()
{
    if (_barRendererAdaptDirty) {
        fitBarToSize();
        _barRendererAdaptDirty = false;
    }
}

void LoadingBar::fitBarToSize()
{
    const Size& size = getContentSize();
    // Three sources of the length: a unified size takes the widget's width without touching the
    // scale, an ignored size takes the image's own width at scale 1, and otherwise the bar fills
    // the widget.
    if (_unifySize) {
        _totalLength = size.width;
    } else if (_ignoreSize) {
        if (!_scale9Enabled) {
            _totalLength = _barRendererTextureSize.width;
            _barRenderer->setScale(1.0f);
        }
    } else {
        _totalLength = size.width;
        if (_scale9Enabled) {
            // Sliced bars carry the percent in their size, so fitting must include it or the bar
            // would jump to full length.
            _barRenderer->setPreferredSize(Size(size.width * _percent / 100.0f, size.height));
            _barRenderer->setScale(1.0f);
        } else {
            const Size& texture = _barRendererTextureSize;
            // An image without an area would make the scale below a division by zero.
            if (texture.width <= 0.0f || texture.height <= 0.0f) {
                _barRenderer->setScale(1.0f);
                return;
            }
            // The scale is for the whole image and works together with the cut: a widget 200 wide
            // with an image 100 wide gives scale 2, so the 25 units shown at 25 percent cover 50,
            // a quarter of the widget.
            _barRenderer->setScaleX(size.width / texture.width);
            _barRenderer->setScaleY(size.height / texture.height);
        }
    }
    const float middle = size.height * 0.5f;
    _barRenderer->setPosition(_direction == Direction::RIGHT ? Vec2(_totalLength, middle) : Vec2(0.0f, middle));
}

Widget* LoadingBar::createCloneInstance()
{
    return create();
}

void LoadingBar::copyClassProperties(Widget* model)
{
    auto* source = dynamic_cast<LoadingBar*>(model);
    // Another kind of widget, or the bar itself, is no source to copy from and changes nothing.
    if (!source || source == this) {
        return;
    }
    _prevIgnoreSize = source->_prevIgnoreSize;
    setScale9Enabled(source->_scale9Enabled);
    source->_barRenderer->copyTo(_barRenderer);
    setupTexture();
    setCapInsets(source->_capInsets);
    setPercent(source->_percent);
    setDirection(source->_direction);
    _textureFile = source->_textureFile;
    _totalLength = source->_totalLength;
    _barRendererTextureSize = source->_barRendererTextureSize;
}

} // namespace kite::ui
