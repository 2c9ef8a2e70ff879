/*
 * Shows one image as a widget, drawn by a Scale9Sprite child either plainly or sliced by cap
 * insets. Loading a texture runs through setupTexture, which records the image's size, updates
 * colours and widget size, and marks the renderer as out of date. Size and mode changes set the
 * same mark, and adaptRenderers later does the actual fitting once for however many changes came
 * before. The recorded texture size also bounds the cap insets, so insets are best set after the
 * image.
 */
#include "ui/ImageView.h"

#include "base/ObjectFactory.h"
#include "ui/Scale9Sprite.h"
#include "ui/WidgetUtils.h"

namespace kite::ui {

namespace {

// Constructed during static initialisation, this ties the type name to createInstance so that the
// object factory can make the widget by name.
const ObjectFactory::TypeEntry imageViewType("ImageView", &ImageView::createInstance);

} // namespace

ImageView* ImageView::create()
{
    return createNode<ImageView>();
}

ImageView* ImageView::create(const std::string& imageFileName, TextureResType texType)
{
    return createNode<ImageView>(imageFileName, texType);
}

Ref* ImageView::createInstance()
{
    return create();
}

bool ImageView::init()
{
    if (!Widget::init()) {
        return false;
    }
    _imageTexType = TextureResType::FILE;
    return true;
}

bool ImageView::init(const std::string& imageFileName, TextureResType texType)
{
    if (!Widget::init()) {
        return false;
    }
    // Uses _imageRenderer, which has to exist by now. An empty name loads nothing, and init still
    // succeeds.
    loadTexture(imageFileName, texType);
    return true;
}

void ImageView::initRenderer()
{
    _imageRenderer = Scale9Sprite::createEmpty();
    _imageRenderer->setRenderingType(Scale9Sprite::RenderingType::SIMPLE);
    addProtectedChild(_imageRenderer, -1, -1);
}

void ImageView::loadTexture(const std::string& fileName, TextureResType texType)
{
    // An empty name keeps the current image along with its recorded name and type.
    if (fileName.empty()) {
        return;
    }
    _textureFile = fileName;
    _imageTexType = texType;
    if (texType == TextureResType::FILE) {
        _imageRenderer->initWithFile(fileName);
    } else {
        _imageRenderer->initWithSpriteFrameName(fileName);
    }
    adoptRendererSizeIfUnset(_imageRenderer->getContentSize());
    setupTexture();
}

void ImageView::loadTexture(SpriteFrame* spriteFrame)
{
    _imageRenderer->initWithSpriteFrame(spriteFrame);
    setupTexture();
}

void ImageView::setupTexture()
{
    // Taken first because the resize below and later calls to setCapInsets both work from this
    // size.
    _imageTextureSize = _imageRenderer->getContentSize();
    refreshDisplayedColors();
    applyRendererSize(_imageTextureSize);
    _imageRendererAdaptDirty = true;
}

void ImageView::setTextureRect(const Rect& rect)
{
    // In scale-9 mode the request is dropped, not stored for later.
    if (!_scale9Enabled) {
        _imageRenderer->setTextureRect(rect);
    }
}

void ImageView::setScale9Enabled(bool enabled)
{
    if (_scale9Enabled == enabled) {
        return;
    }
    _scale9Enabled = enabled;
    _imageRenderer->setRenderingType(enabled ? Scale9Sprite::RenderingType::SLICE
                                             : Scale9Sprite::RenderingType::SIMPLE);
    if (enabled) {
        _prevIgnoreSize = _ignoreSize;
        // Calls the base version because this class's override would overwrite the _prevIgnoreSize
        // just saved, and switching scale-9 off could then not restore it.
        Widget::ignoreContentAdaptWithSize(false);
    } else {
        Widget::ignoreContentAdaptWithSize(_prevIgnoreSize);
    }
    // Goes through the setter again because the renderer is given the insets only while scale-9 is
    // on; insets set earlier reach it here.
    setCapInsets(_capInsets);
    _imageRendererAdaptDirty = true;
}

void ImageView::setCapInsets(const Rect& capInsets)
{
    _capInsets = WidgetUtils::restrictCapInsetRect(capInsets, _imageTextureSize);
    if (_scale9Enabled) {
        _imageRenderer->setCapInsets(_capInsets);
    }
}

void ImageView::ignoreContentAdaptWithSize(bool ignore)
{
    // Scale-9 needs a size independent of the image, so true is refused while it is on. False is
    // accepted and also becomes the value restored when scale-9 is turned off.
    if (_scale9Enabled && ignore) {
        return;
    }
    Widget::ignoreContentAdaptWithSize(ignore);
    _prevIgnoreSize = ignore;
}

Node* ImageView::getVirtualRenderer()
{
    return _imageRenderer;
}

void ImageView::onSizeChanged()
{
    Widget::onSizeChanged();
    _imageRendererAdaptDirty = true;
}

void ImageView::adaptRenderers()
{
    if (_imageRendererAdaptDirty) {
        const Size& size = getContentSize();
        _imageRenderer->setPreferredSize(size);
        // Centres the renderer: a 100 by 60 widget puts it at (50, 30).
        _imageRenderer->setPosition(Vec2(size.width * 0.5f, size.height * 0.5f));
        _imageRendererAdaptDirty = false;
    }
}

void ImageView::setBlendFunc(const BlendFunc& blendFunc)
{
    _imageRenderer->setBlendFunc(blendFunc);
}

const BlendFunc& ImageView::getBlendFunc() const
{
    return _imageRenderer->getBlendFunc();
}

Widget* ImageView::createCloneInstance()
{
    return create();
}

void ImageView::copyClassProperties(Widget* model)
{
    auto* source = dynamic_cast<ImageView*>(model);
    if (!source || source == this) {
        return;
    }
    _prevIgnoreSize = source->_prevIgnoreSize;
    setScale9Enabled(source->_scale9Enabled);
    if (source->_imageRenderer) {
        _imageRenderer->initWithSpriteFrame(source->_imageRenderer->getSpriteFrame());
        setupTexture();
    }
    // Comes after setupTexture because insets are restricted to the recorded texture size; any
    // earlier, they would be cut to the size of this widget's former image.
    setCapInsets(source->_capInsets);
}

} // namespace kite::ui
