/*
 * A sprite that stretches by nine-slice scaling: the borders keep their size while the centre
 * grows. The create functions go through one helper that owns the new sprite until its init
 * succeeds, and most init variants load through Sprite and then settle the cap insets and the gray
 * shader in a shared step. The four insets are stored as distances from the edges of the untrimmed
 * image, and setCapInsets turns them into the centre rectangle for drawing. Insets depend on the
 * image size, so an image has to be loaded before they are set.
 */
#include "ui/Scale9Sprite.h"

#include "2d/SpriteFrame.h"
#include "base/Director.h"
#include "console/Log.h"
#include "renderer/Texture2D.h"
#include "ui/TexturedShader.h"

#include <algorithm>
#include <new>

namespace kite::ui {

// Owns the sprite until init succeeds: a failed init deletes it and returns null, and a successful
// one is handed over autoreleased.
template <typename Init>
Scale9Sprite* Scale9Sprite::createWith(Init init)
{
    auto* sprite = new (std::nothrow) Scale9Sprite;
    if (!sprite) {
        return nullptr;
    }
    if (!init(sprite)) {
        delete sprite;
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}

Scale9Sprite* Scale9Sprite::createEmpty()
{
    return createWith([](Scale9Sprite* s) { return s->init(); });
}

Scale9Sprite* Scale9Sprite::create(const std::string& file)
{
    // Zero insets ask setCapInsets for its default, a centre of one third of the width and height.
    return createWithCapInsets(Rect::ZERO, file);
}

Scale9Sprite* Scale9Sprite::createWithFile(const std::string& file, const Rect& rect, const Rect& capInsets)
{
    return createWith([&](Scale9Sprite* s) { return s->initWithFile(file, rect, capInsets); });
}

Scale9Sprite* Scale9Sprite::createWithFile(const std::string& file, const Rect& rect)
{
    return createWithFile(file, rect, Rect::ZERO);
}

Scale9Sprite* Scale9Sprite::createWithCapInsets(const Rect& capInsets, const std::string& file)
{
    return createWith([&](Scale9Sprite* s) { return s->initWithFile(capInsets, file); });
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets)
{
    return createWith([&](Scale9Sprite* s) { return s->initWithSpriteFrame(frame, capInsets); });
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* frame)
{
    return createWithSpriteFrame(frame, Rect::ZERO);
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& name, const Rect& capInsets)
{
    return createWith([&](Scale9Sprite* s) { return s->initWithSpriteFrameName(name, capInsets); });
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& name)
{
    Scale9Sprite* sprite = createWithSpriteFrameName(name, Rect::ZERO);
    if (!sprite) {
        log("Could not allocate Scale9Sprite()");
    }
    return sprite;
}

bool Scale9Sprite::init()
{
    return withInsets(Sprite::init(), Rect::ZERO);
}

// Insets are computed from the loaded image's size, so they are applied only after a successful
// load. The shader follows because loading may have replaced the gray one.
bool Scale9Sprite::withInsets(bool loaded, const Rect& capInsets)
{
    if (loaded) {
        applyTextureCapInsets(getTexture(), capInsets);
        restoreStateShader();
    }
    return loaded;
}

template <typename Init>
bool Scale9Sprite::reinitKeepingInsets(Init init)
{
    // Read before init runs, since the result depends on the old image's size. Position and size
    // of the centre are kept, not the right and bottom borders: a 40 wide image with a centre at
    // 10, 20 wide, replaced by one 60 wide, goes from a right inset of 10 to 30.
    const Rect insets = getCapInsets();
    if (withInsets(init(), insets)) {
        return true;
    }
    // A failed load leaves no image rather than the previous one.
    Sprite::init();
    restoreStateShader();
    return false;
}

bool Scale9Sprite::initWithFile(const std::string& file)
{
    return reinitKeepingInsets([&] { return Sprite::initWithFile(file); });
}

bool Scale9Sprite::initWithFile(const std::string& file, const Rect& rect)
{
    return reinitKeepingInsets([&] { return Sprite::initWithFile(file, rect); });
}

bool Scale9Sprite::initWithSpriteFrameName(const std::string& name)
{
    return reinitKeepingInsets([&] { return Sprite::initWithSpriteFrameName(name); });
}

bool Scale9Sprite::initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets)
{
    // A zero rect stands for the whole file.
    return withInsets(rect.equals(Rect::ZERO) ? Sprite::initWithFile(file) : Sprite::initWithFile(file, rect),
                      capInsets);
}

bool Scale9Sprite::initWithFile(const Rect& capInsets, const std::string& file)
{
    return withInsets(Sprite::initWithFile(file), capInsets);
}

bool Scale9Sprite::initWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets)
{
    return withInsets(Sprite::initWithSpriteFrame(frame), capInsets);
}

bool Scale9Sprite::initWithSpriteFrameName(const std::string& name, const Rect& capInsets)
{
    return withInsets(Sprite::initWithSpriteFrameName(name), capInsets);
}

bool Scale9Sprite::initWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets)
{
    return initWithSprite(sprite, rect, rotated, Vec2(), rect.size, capInsets);
}

bool Scale9Sprite::initWithSprite(Sprite* sprite, const Rect& rect, const Rect& capInsets)
{
    return initWithSprite(sprite, rect, false, capInsets);
}

bool Scale9Sprite::initWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset,
                                  const Size& originalSize, const Rect& capInsets)
{
    // A null sprite is valid and gives a sprite without a texture, whereas a sprite that has no
    // texture fails below. There is no texture to ask for nine-patch data, so the insets are set
    // directly.
    if (!sprite) {
        if (!Sprite::initWithTexture(nullptr, rect, rotated)) {
            return false;
        }
        if (!_isPatch9) {
            setCapInsets(capInsets);
        }
        restoreStateShader();
        return true;
    }
    Texture2D* texture = sprite->getTexture();
    if (!texture) {
        return false;
    }
    const Rect area = rect.equals(Rect::ZERO) ? Rect(Vec2(), texture->getContentSize()) : rect;
    SpriteFrame* frame = SpriteFrame::createWithTexture(texture, area, rotated, offset, originalSize);
    return withInsets(frame && Sprite::initWithSpriteFrame(frame), capInsets);
}

bool Scale9Sprite::updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets)
{
    return updateWithSprite(sprite, rect, rotated, Vec2(), rect.size, capInsets);
}

bool Scale9Sprite::updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset,
                                    const Size& originalSize, const Rect& capInsets)
{
    Texture2D* texture = sprite ? sprite->getTexture() : nullptr;
    const float scale = Director::getInstance()->getContentScaleFactor();
    // The caller's values are in points and the frame is built in pixels. With a scale factor of
    // 2, a rect of 10, 5, 30, 20 becomes 20, 10, 60, 40. The cap insets are passed on unscaled.
    const Rect inPixels(rect.origin.x * scale, rect.origin.y * scale, rect.size.width * scale,
                        rect.size.height * scale);
    SpriteFrame* frame = SpriteFrame::createWithTexture(texture, inPixels, rotated, offset * scale,
                                                        Size(originalSize.width * scale, originalSize.height * scale));
    if (frame) {
        Sprite::setSpriteFrame(frame);
    }
    setCapInsets(capInsets);
    return true;
}

void Scale9Sprite::setSpriteFrame(SpriteFrame* frame, const Rect& capInsets)
{
    // The frame goes first because the insets are measured against its size.
    Sprite::setSpriteFrame(frame);
    setCapInsets(capInsets);
}

// Insets stored in a nine-patch texture take precedence over the caller's, which are used only for
// images not marked as nine-patch.
void Scale9Sprite::applyTextureCapInsets(Texture2D* texture, const Rect& capInsets)
{
    if (texture && texture->hasNinePatchInfo()) {
        const Rect patch = texture->getSpriteFrameCapInsets(getSpriteFrame());
        if (!patch.equals(Rect::ZERO)) {
            // 1.3 rather than 1 keeps linear filtering from bleeding the
            // nine-patch marker pixels into the image.
            const Rect& r = getTextureRect();
            // Trims the marker border before the insets are set, because setCapInsets reads the
            // texture rect. A 34 by 34 image at the origin becomes 32 by 32 starting at 1.3, 1.3.
            setTextureRect(Rect(r.origin.x + 1.3f, r.origin.y + 1.3f, r.size.width - 2, r.size.height - 2));
            _isPatch9 = true;
            setCapInsets(patch);
        }
    }
    if (!_isPatch9) {
        setCapInsets(capInsets);
    }
}

// The inverse of setCapInsets: rebuilds the centre rectangle from the four stored borders. A 60
// wide image with borders of 10 and 20 has a centre 30 wide.
Rect Scale9Sprite::getCapInsets() const
{
    const Size& untrimmed = getUntrimmedSize();
    return Rect(_insetLeft, _insetTop, untrimmed.width - _insetLeft - _insetRight,
                untrimmed.height - _insetTop - _insetBottom);
}

void Scale9Sprite::setCapInsets(const Rect& capInsets)
{
    const Size& untrimmed = getUntrimmedSize();
    const float W = untrimmed.width;
    const float H = untrimmed.height;
    // A zero rect selects the middle third, so a 90 wide image gets borders of 30. Below, an
    // origin beyond the image falls back to 0 and an oversized centre to 1.
    const Rect insets = capInsets.equals(Rect::ZERO) ? Rect(W / 3, H / 3, W / 3, H / 3) : capInsets;
    const float x = insets.origin.x > W ? 0.0f : insets.origin.x;
    const float y = insets.origin.y > H ? 0.0f : insets.origin.y;
    const float w = insets.size.width > W ? 1.0f : insets.size.width;
    const float h = insets.size.height > H ? 1.0f : insets.size.height;
    _insetLeft = x;
    _insetTop = y;
    _insetRight = W - x - w;
    _insetBottom = H - y - h;

    const Size& trimmed = getTextureRect().size;
    const Vec2& offset = getTrimmingOffset();
    // Moves the centre from untrimmed to trimmed coordinates. With W 60, a trimmed width of 50 and
    // an offset of 2, the left margin is 7, so x 10 becomes 3. The y offset is subtracted instead,
    // because it points up while insets count from the top.
    const float cx = x - ((W - trimmed.width) / 2 + offset.x);
    const float cy = y - ((H - trimmed.height) / 2 - offset.y);
    const float left = std::max(0.0f, cx);
    const float top = std::max(0.0f, cy);
    // Cuts the centre to the trimmed area. If cx is -3 and w is 20, left is 0 and the width is 17.
    const Rect centre(left, top, std::min(trimmed.width, cx + w) - left, std::min(trimmed.height, cy + h) - top);
    // The borders above are stored in any case, so they are ready when slicing is switched on
    // later.
    if (_renderingType == RenderingType::SLICE && getRenderMode() != RenderMode::POLYGON) {
        setCenterRect(centre);
    }
}

// Moves one border and leaves the other three, so the centre absorbs the change: on a 60 wide
// image with borders of 10, a left inset of 20 shrinks it from 40 to 30.
void Scale9Sprite::setInsetLeft(float left)
{
    _insetLeft = left;
    refreshCapInsets();
}

void Scale9Sprite::setInsetTop(float top)
{
    _insetTop = top;
    refreshCapInsets();
}

void Scale9Sprite::setInsetRight(float right)
{
    _insetRight = right;
    refreshCapInsets();
}

void Scale9Sprite::setInsetBottom(float bottom)
{
    _insetBottom = bottom;
    refreshCapInsets();
}

void Scale9Sprite::refreshCapInsets()
{
    if (_renderingType == RenderingType::SLICE) {
        setCapInsets(getCapInsets());
    }
}

void Scale9Sprite::setRenderingType(RenderingType type)
{
    if (getRenderMode() == RenderMode::POLYGON || type == _renderingType) {
        return;
    }
    // Must be stored before setCapInsets runs, which sets the centre rectangle only when the type
    // is SLICE.
    _renderingType = type;
    if (type == RenderingType::SLICE) {
        setCapInsets(getCapInsets());
    } else {
        // A centre covering the whole image leaves no fixed borders, so everything stretches
        // evenly. The stored insets are untouched and return with SLICE.
        setCenterRectNormalized(Rect(0, 0, 1, 1));
    }
}

void Scale9Sprite::setScale9Enabled(bool enabled)
{
    if (getRenderMode() == RenderMode::POLYGON) {
        return;
    }
    setRenderingType(enabled ? RenderingType::SLICE : RenderingType::SIMPLE);
    setStretchEnabled(enabled);
}

void Scale9Sprite::setState(State state)
{
    if (state == _brightState) {
        return;
    }
    _brightState = state;
    installStateShader();
}

void Scale9Sprite::installStateShader()
{
    // Other states leave the current shader alone.
    if (_brightState == State::NORMAL || _brightState == State::GRAY) {
        installTexturedShader(this, _brightState == State::GRAY);
    }
}

void Scale9Sprite::restoreStateShader()
{
    // Only gray needs putting back after a reload; the normal state is left with the shader the
    // load set up.
    if (_brightState == State::GRAY) {
        installStateShader();
    }
}

void Scale9Sprite::copyTo(Scale9Sprite* copy) const
{
    // Copying onto itself would reinitialise the very sprite being read.
    if (!copy || copy == this) {
        return;
    }
    copy->initWithSpriteFrame(getSpriteFrame(), getCapInsets());
    copy->setRenderingType(_renderingType);
    if (getRenderMode() != RenderMode::POLYGON) {
        copy->setScale9Enabled(_renderingType == RenderingType::SLICE);
    }
    copy->_isPatch9 = _isPatch9;
    copy->_brightState = _brightState;
    // Set after the init above, because loading a frame resizes the sprite to that frame.
    copy->setContentSize(getContentSize());
    copy->setPosition(getPosition());
    copy->setScaleX(getScaleX());
    copy->setScaleY(getScaleY());
    copy->setRotation(getRotation());
    copy->setRotationSkewX(getRotationSkewX());
    copy->setRotationSkewY(getRotationSkewY());
    copy->setColor(getColor());
    copy->setOpacity(getOpacity());
    copy->setUntrimmedSize(getUntrimmedSize());
}

// Makes a new autoreleased sprite from the same texture area with other insets, or null when this
// one has no texture. Position, scale, colour and state are not carried over; copyTo is the method
// that transfers those.
Scale9Sprite* Scale9Sprite::cloneWithCapInsets(const Rect& capInsets)
{
    Sprite* self = this;
    return createWith([&](Scale9Sprite* s) {
        return s->initWithSprite(self, getTextureRect(), isTextureRectRotated(), Vec2(), getUntrimmedSize(), capInsets);
    });
}

} // namespace kite::ui
