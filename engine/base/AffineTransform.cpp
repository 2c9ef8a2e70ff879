/*
 * Applies, combines and inverts 2D affine transforms held as six floats. The functions return new
 * values and share no state, so calls can be chained in any order the geometry needs. Rectangles
 * go through their four corners and come back as an upright bounding box.
 */
#include "base/AffineTransform.h"

#include <algorithm>
#include <cmath>

namespace kite {

AffineTransform affineTransformMake(float a, float b, float c, float d, float tx, float ty)
{
    return {a, b, c, d, tx, ty};
}

AffineTransform affineTransformMakeIdentity()
{
    return AffineTransform::IDENTITY;
}

Vec2 pointApplyAffineTransform(const Vec2& p, const AffineTransform& t)
{
    double x = static_cast<double>(t.a) * p.x + static_cast<double>(t.c) * p.y + t.tx;
    double y = static_cast<double>(t.b) * p.x + static_cast<double>(t.d) * p.y + t.ty;
    return Vec2(static_cast<float>(x), static_cast<float>(y));
}

Size sizeApplyAffineTransform(const Size& s, const AffineTransform& t)
{
    // A size has no position, so tx and ty are left out. Mirroring gives a negative result: a = -1
    // turns a width of 10 into -10.
    double w = static_cast<double>(t.a) * s.width + static_cast<double>(t.c) * s.height;
    double h = static_cast<double>(t.b) * s.width + static_cast<double>(t.d) * s.height;
    return Size(static_cast<float>(w), static_cast<float>(h));
}

Rect boundingRect(const Vec2& p0, const Vec2& p1, const Vec2& p2, const Vec2& p3)
{
    float minX = std::min({p0.x, p1.x, p2.x, p3.x});
    float maxX = std::max({p0.x, p1.x, p2.x, p3.x});
    float minY = std::min({p0.y, p1.y, p2.y, p3.y});
    float maxY = std::max({p0.y, p1.y, p2.y, p3.y});
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

Rect rectApplyAffineTransform(const Rect& r, const AffineTransform& t)
{
    return boundingRectOfCorners(r, [&t](const Vec2& p) { return pointApplyAffineTransform(p, t); });
}

AffineTransform affineTransformTranslate(const AffineTransform& t, float tx, float ty)
{
    // The offset passes through t first: with a = 2 and tx = 5, translating by 3 gives 2 * 3 + 5 =
    // 11.
    return {t.a, t.b, t.c, t.d, t.a * tx + t.c * ty + t.tx, t.b * tx + t.d * ty + t.ty};
}

AffineTransform affineTransformScale(const AffineTransform& t, float sx, float sy)
{
    return {t.a * sx, t.b * sx, t.c * sy, t.d * sy, t.tx, t.ty};
}

AffineTransform affineTransformRotate(const AffineTransform& t, float angle)
{
    float s = std::sin(angle);
    float c = std::cos(angle);
    // The angle is in radians. A quarter turn of the identity gives about {0, 1, -1, 0}, which
    // takes (1, 0) to (0, 1).
    return {t.a * c + t.c * s, t.b * c + t.d * s, t.c * c - t.a * s, t.d * c - t.b * s, t.tx, t.ty};
}

AffineTransform affineTransformConcat(const AffineTransform& t1, const AffineTransform& t2)
{
    // Order matters because t2 also acts on t1's translation: moving by 3 and then doubling gives
    // tx = 6, doubling first gives 3.
    return {t1.a * t2.a + t1.b * t2.c, t1.a * t2.b + t1.b * t2.d,           t1.c * t2.a + t1.d * t2.c,
            t1.c * t2.b + t1.d * t2.d, t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}

bool affineTransformEqualToTransform(const AffineTransform& t1, const AffineTransform& t2)
{
    // Exact comparison with no tolerance, so results that differ by rounding are unequal.
    return t1.a == t2.a && t1.b == t2.b && t1.c == t2.c && t1.d == t2.d && t1.tx == t2.tx && t1.ty == t2.ty;
}

AffineTransform affineTransformInvert(const AffineTransform& t)
{
    float k = 1.0f / (t.a * t.d - t.b * t.c);
    // k is one over the determinant. For a scale of 2 with tx = 6, k = 0.25, so a becomes 0.5 and
    // tx becomes 0.25 * (0 - 12) = -3.
    return {k * t.d, -k * t.b, -k * t.c, k * t.a, k * (t.c * t.ty - t.d * t.tx), k * (t.b * t.tx - t.a * t.ty)};
}

} // namespace kite
