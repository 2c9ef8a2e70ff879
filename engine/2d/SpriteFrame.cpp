/*
 * Builds sprite frames and keeps the pixel and point forms of their geometry in step. The
 * factories share one helper that allocates a frame, runs an init on it and decides what a failed
 * init yields. Inits given points convert to pixels and forward to those given pixels, which
 * settle the texture or its file name and then derive the point values in setGeometry. Conversions
 * read the director's scale factor at the time of the call, so stored values do not follow a later
 * change of it.
 */
#include "2d/SpriteFrame.h"

#include "base/Director.h"
#include "base/RefHolding.h"
#include "platform/FileUtils.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

#include <cmath>
#include <limits>
#include <new>

namespace kite {

namespace {

// Pixels per point. Callers divide by it, so it must not be zero.
float scaleFactor()
{
    return Director::getInstance()->getContentScaleFactor();
}

// Scales origin and size alike. With a scale factor of 2, the points rect (10, 5, 20, 30) becomes
// (20, 10, 40, 60) in pixels, and a factor of 1/2 leads back.
Rect scaled(const Rect& rect, float factor)
{
    return Rect(rect.origin.x * factor, rect.origin.y * factor, rect.size.width * factor, rect.size.height * factor);
}

// Autoreleased when init succeeds, or when keepOnFailure; else destroyed.
template <typename Init>
SpriteFrame* made(Init init, bool keepOnFailure)
{
    auto* frame = new (std::nothrow) SpriteFrame;
    if (!frame) {
        return nullptr;
    }
    // Init runs in either case; keepOnFailure only decides the fate of a frame whose init returned
    // false.
    if (init(frame) || keepOnFailure) {
        frame->autorelease();
        return frame;
    }
    delete frame;
    return nullptr;
}

// Marks a value as unset. NaN compares unequal even to itself, so test for it with std::isnan, not
// ==. Zero could not serve, as (0, 0) is a usable anchor point.
constexpr float kNone = std::numeric_limits<float>::quiet_NaN();

} // namespace

SpriteFrame* SpriteFrame::create(const std::string& filename, const Rect& rect)
{
    return made([&](SpriteFrame* frame) { return frame->initWithTextureFilename(filename, rect); }, true);
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect)
{
    return made([&](SpriteFrame* frame) { return frame->initWithTexture(texture, rect); }, true);
}

SpriteFrame* SpriteFrame::create(const std::string& filename, const Rect& rect, bool rotated, const Vec2& offset,
                                 const Size& originalSize)
{
    return made(
        [&](SpriteFrame* frame) {
            return frame->initWithTextureFilename(filename, rect, rotated, offset, originalSize);
        },
        false);
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                            const Size& originalSize)
{
    return made(
        [&](SpriteFrame* frame) { return frame->initWithTexture(texture, rect, rotated, offset, originalSize); }, true);
}

SpriteFrame::~SpriteFrame()
{
    releaseAndClear(_texture);
}

// Treats the picture as untrimmed: no offset, no rotation, and the rect's own size as the original
// size.
bool SpriteFrame::initWithTexture(Texture2D* texture, const Rect& rect)
{
    const Rect inPixels = scaled(rect, scaleFactor());
    return initWithTexture(texture, inPixels, false, Vec2(), inPixels.size);
}

bool SpriteFrame::initWithTextureFilename(const std::string& filename, const Rect& rect)
{
    const Rect inPixels = scaled(rect, scaleFactor());
    return initWithTextureFilename(filename, inPixels, false, Vec2(), inPixels.size);
}

bool SpriteFrame::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                  const Size& originalSize)
{
    assignRetained(_texture, texture);
    setGeometry(rect, rotated, offset, originalSize);
    return true;
}

// Only checks that the file exists; loading the texture is left to getTexture.
bool SpriteFrame::initWithTextureFilename(const std::string& filename, const Rect& rect, bool rotated,
                                          const Vec2& offset, const Size& originalSize)
{
    if (!FileUtils::getInstance()->isFileExist(filename)) {
        return false;
    }
    // getTexture prefers a held texture to the file name, so an old one must go for the new name
    // to count.
    releaseAndClear(_texture);
    _textureFilename = filename;
    setGeometry(rect, rotated, offset, originalSize);
    return true;
}

// Takes pixels and divides to get points: at a factor of 2, an original size of 64 by 32 becomes
// 32 by 16. It also unsets anchor point and centre, so those must be set after an init.
void SpriteFrame::setGeometry(const Rect& rect, bool rotated, const Vec2& offset, const Size& originalSize)
{
    const float factor = scaleFactor();
    _rectInPixels = rect;
    _rect = scaled(rect, 1.0f / factor);
    _offsetInPixels = offset;
    _offset = Vec2(offset.x / factor, offset.y / factor);
    _originalSizeInPixels = originalSize;
    _originalSize = Size(originalSize.width / factor, originalSize.height / factor);
    _rotated = rotated;
    _anchorPoint = Vec2(kNone, kNone);
    _centerRect = Rect(kNone, kNone, kNone, kNone);
}

void SpriteFrame::setRect(const Rect& rect)
{
    _rect = rect;
    _rectInPixels = scaled(rect, scaleFactor());
}

void SpriteFrame::setRectInPixels(const Rect& rectInPixels)
{
    _rectInPixels = rectInPixels;
    _rect = scaled(rectInPixels, 1.0f / scaleFactor());
}

void SpriteFrame::setOffset(const Vec2& offset)
{
    const float factor = scaleFactor();
    _offset = offset;
    _offsetInPixels = Vec2(offset.x * factor, offset.y * factor);
}

void SpriteFrame::setOffsetInPixels(const Vec2& offsetInPixels)
{
    const float factor = scaleFactor();
    _offsetInPixels = offsetInPixels;
    _offset = Vec2(offsetInPixels.x / factor, offsetInPixels.y / factor);
}

void SpriteFrame::setCenterRectInPixels(const Rect& centerRect)
{
    _centerRect = scaled(centerRect, 1.0f / scaleFactor());
}

// Testing x is enough, because setGeometry unsets all four values together.
bool SpriteFrame::hasCenterRect() const
{
    return !std::isnan(_centerRect.origin.x);
}

bool SpriteFrame::hasAnchorPoint() const
{
    return !std::isnan(_anchorPoint.x);
}

Texture2D* SpriteFrame::getTexture() const
{
    if (_texture) {
        return _texture;
    }
    if (!_textureFilename.empty()) {
        return Director::getInstance()->getTextureCache()->addImage(_textureFilename);
    }
    return nullptr;
}

void SpriteFrame::setTexture(Texture2D* texture)
{
    assignRetained(_texture, texture);
}

void SpriteFrame::setPolygonInfo(const PolygonInfo& polygonInfo)
{
    _polygonInfo = polygonInfo;
}

// Hands the pixel values to initWithTexture, so the copy's point values are derived anew with the
// current scale factor.
SpriteFrame* SpriteFrame::clone() const
{
    auto* copy = new (std::nothrow) SpriteFrame;
    if (!copy) {
        return nullptr;
    }
    copy->initWithTexture(_texture, _rectInPixels, _rotated, _offsetInPixels, _originalSizeInPixels);
    copy->setPolygonInfo(_polygonInfo);
    copy->autorelease();
    return copy;
}

} // namespace kite
