#pragma once

#include "2d/Action.h"
#include "2d/PolygonInfo.h"
#include "base/Rect.h"
#include "base/Ref.h"
#include "base/Size.h"
#include "base/Vec2.h"

#include <string>

namespace kite {

class Texture2D;

// One picture inside a texture: its rectangle, whether it is stored a
// quarter turn, how it was trimmed (offset and untrimmed size), and
// optionally an anchor point, a nine-slice centre and a polygon mesh. Every
// geometric value is kept in pixels and in points (pixels divided by the
// director's content scale factor). A frame holds its texture, or only the
// texture's file name and asks the texture cache for it.
class SpriteFrame : public Ref, public Clonable {
public:
    // Autoreleased; rect in points. Made even when the file is missing (then
    // without texture or file name).
    static SpriteFrame* create(const std::string& filename, const Rect& rect);
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect);
    // Autoreleased; values in pixels. Null when the file is missing.
    static SpriteFrame* create(const std::string& filename, const Rect& rect, bool rotated, const Vec2& offset,
                               const Size& originalSize);
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                          const Size& originalSize);

    SpriteFrame() = default;
    ~SpriteFrame() override;

    // Rect in points.
    bool initWithTexture(Texture2D* texture, const Rect& rect);
    bool initWithTextureFilename(const std::string& filename, const Rect& rect);
    // Values in pixels; a frame is initialised once.
    bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                         const Size& originalSize);
    // False, changing nothing, when the file does not exist.
    bool initWithTextureFilename(const std::string& filename, const Rect& rect, bool rotated, const Vec2& offset,
                                 const Size& originalSize);

    const Rect& getRect() const { return _rect; }
    void setRect(const Rect& rect);
    const Rect& getRectInPixels() const { return _rectInPixels; }
    void setRectInPixels(const Rect& rectInPixels);
    bool isRotated() const { return _rotated; }
    const Vec2& getOffset() const { return _offset; }
    void setOffset(const Vec2& offset);
    const Vec2& getOffsetInPixels() const { return _offsetInPixels; }
    void setOffsetInPixels(const Vec2& offsetInPixels);
    const Size& getUntrimmedSize() const { return _originalSize; }
    const Size& getUntrimmedSizeInPixels() const { return _originalSizeInPixels; }

    // Only the points form of the centre is kept.
    const Rect& getCenterRect() const { return _centerRect; }
    void setCenterRectInPixels(const Rect& centerRect);
    bool hasCenterRect() const;
    const Vec2& getAnchorPoint() const { return _anchorPoint; }
    void setAnchorPoint(const Vec2& anchorPoint) { _anchorPoint = anchorPoint; }
    bool hasAnchorPoint() const;

    // The frame's texture, else the texture cache's for its file name (not
    // kept), else null.
    Texture2D* getTexture() const;
    void setTexture(Texture2D* texture);

    // Deep copy.
    void setPolygonInfo(const PolygonInfo& polygonInfo);
    const PolygonInfo& getPolygonInfo() const { return _polygonInfo; }
    PolygonInfo& getPolygonInfo() { return _polygonInfo; }
    bool hasPolygonInfo() const { return _polygonInfo.triangles.vertCount != 0; }

    // Autoreleased: texture, pixel geometry and polygon, without file name,
    // anchor point or centre.
    SpriteFrame* clone() const override;

private:
    void setGeometry(const Rect& rect, bool rotated, const Vec2& offset, const Size& originalSize);

    Vec2 _offset;
    Vec2 _anchorPoint;
    Size _originalSize;
    Rect _rectInPixels;
    bool _rotated = false;
    Rect _rect;
    Rect _centerRect;
    Vec2 _offsetInPixels;
    Size _originalSizeInPixels;
    Texture2D* _texture = nullptr;
    std::string _textureFilename;
    PolygonInfo _polygonInfo;
};

} // namespace kite
