/*
 * Maps the six affine values to and from a 16-float column-major matrix and applies such matrices
 * to points and rectangles.
 */
#include "base/TransformConversions.h"

#include <algorithm>

namespace kite {

void affineToMat4(const AffineTransform& t, float* m)
{
    // Only eight entries are set below; the rest must be zero.
    std::fill(m, m + 16, 0.0f);
    m[0] = t.a;
    m[1] = t.b;
    m[4] = t.c;
    m[5] = t.d;
    m[12] = t.tx;
    m[13] = t.ty;
    // Leaves z unchanged.
    m[10] = 1.0f;
    m[15] = 1.0f;
}

void mat4ToAffine(const float* m, AffineTransform* t)
{
    *t = AffineTransform{m[0], m[1], m[4], m[5], m[12], m[13]};
}

Vec2 pointApplyTransform(const Vec2& point, const Mat4& m)
{
    Vec3 out;
    // The fourth component of 1 makes the translation count.
    m.transformVector(point.x, point.y, 0.0f, 1.0f, &out);
    return Vec2(out.x, out.y);
}

Rect rectApplyTransform(const Rect& r, const Mat4& m)
{
    return boundingRectOfCorners(r, [&m](const Vec2& p) { return pointApplyTransform(p, m); });
}

Mat4 affineTransformConcat(const Mat4& t1, const Mat4& t2)
{
    return t1 * t2;
}

} // namespace kite
