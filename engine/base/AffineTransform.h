#pragma once

#include "base/Rect.h"
#include "base/Size.h"
#include "base/Vec2.h"

namespace kite {

// A 2D affine transform: (x, y) -> (a*x + c*y + tx, b*x + d*y + ty).
struct AffineTransform {
    float a, b, c, d;
    float tx, ty;

    static const AffineTransform IDENTITY;
};

inline constexpr AffineTransform AffineTransform::IDENTITY{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};

AffineTransform affineTransformMake(float a, float b, float c, float d, float tx, float ty);
AffineTransform affineTransformMakeIdentity();

// Point and size transforms work in double precision and round once.
Vec2 pointApplyAffineTransform(const Vec2& point, const AffineTransform& t);
Size sizeApplyAffineTransform(const Size& size, const AffineTransform& t);
// The bounding rectangle of the four transformed corners.
Rect rectApplyAffineTransform(const Rect& rect, const AffineTransform& t);

// Translate, scale and rotate act before t.
AffineTransform affineTransformTranslate(const AffineTransform& t, float tx, float ty);
AffineTransform affineTransformScale(const AffineTransform& t, float sx, float sy);
AffineTransform affineTransformRotate(const AffineTransform& t, float angle);
// Applies t1 first, then t2.
AffineTransform affineTransformConcat(const AffineTransform& t1, const AffineTransform& t2);
bool affineTransformEqualToTransform(const AffineTransform& t1, const AffineTransform& t2);
// A singular transform gives infinities or NaN.
AffineTransform affineTransformInvert(const AffineTransform& t);

// The bounding rectangle of four points.
Rect boundingRect(const Vec2& p0, const Vec2& p1, const Vec2& p2, const Vec2& p3);

// The bounding rectangle of rect's four corners passed through apply.
template <typename Apply>
Rect boundingRectOfCorners(const Rect& rect, Apply apply)
{
    return boundingRect(apply(Vec2(rect.getMinX(), rect.getMinY())), apply(Vec2(rect.getMaxX(), rect.getMinY())),
                        apply(Vec2(rect.getMinX(), rect.getMaxY())), apply(Vec2(rect.getMaxX(), rect.getMaxY())));
}

} // namespace kite
