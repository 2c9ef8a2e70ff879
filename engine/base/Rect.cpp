/*
 * Tests float rectangles for overlap and containment and combines two into one. Edges count as
 * inside, so shapes that merely touch intersect. merge changes its own object, while unionWithRect
 * returns a new rectangle and accepts negative sizes; uniteAreas puts a rule for empty operands in
 * front of it.
 */
#include "base/Rect.h"

#include <algorithm>
#include <cmath>

namespace kite {

bool Rect::equals(const Rect& other) const
{
    return origin.equals(other.origin) && size.equals(other.size);
}

bool Rect::containsPoint(const Vec2& p) const
{
    return p.x >= getMinX() && p.x <= getMaxX() && p.y >= getMinY() && p.y <= getMaxY();
}

bool Rect::intersectsRect(const Rect& other) const
{
    // Two rectangles are apart only if one lies wholly beyond the other on some axis; the test
    // negates those four cases.
    return !(other.getMinX() > getMaxX() || getMinX() > other.getMaxX() || other.getMinY() > getMaxY() ||
             getMinY() > other.getMaxY());
}

bool Rect::intersectsCircle(const Vec2& centre, float radius) const
{
    Vec2 half(size.width * 0.5f, size.height * 0.5f);
    // Taking absolute offsets folds the four quadrants into one, leaving a single corner to test.
    Vec2 d(std::fabs(centre.x - (origin.x + half.x)), std::fabs(centre.y - (origin.y + half.y)));
    if (d.x > radius + half.x || d.y > radius + half.y) {
        return false;
    }
    // The centre is level with a side, and the check above has already bounded its distance.
    if (d.x <= half.x || d.y <= half.y) {
        return true;
    }
    // With half sizes of 2, d = (5, 6) and radius 5, ex = 3 and ey = 4, and 25 <= 25 counts as
    // touching.
    float ex = d.x - half.x;
    float ey = d.y - half.y;
    return ex * ex + ey * ey <= radius * radius;
}

void Rect::merge(const Rect& other)
{
    // All four edges are read before setRect overwrites the origin and size they come from.
    float left = std::min(getMinX(), other.getMinX());
    float bottom = std::min(getMinY(), other.getMinY());
    float right = std::max(getMaxX(), other.getMaxX());
    float top = std::max(getMaxY(), other.getMaxY());
    setRect(left, bottom, right - left, top - bottom);
}

Rect Rect::unionWithRect(const Rect& other) const
{
    // Origin 10 with extent -4 gives lo = 6 and hi = 10, so a negative size still covers its span.
    auto lo = [](float a, float extent) { return std::min(a, a + extent); };
    auto hi = [](float a, float extent) { return std::max(a, a + extent); };
    float left = std::min(lo(origin.x, size.width), lo(other.origin.x, other.size.width));
    float bottom = std::min(lo(origin.y, size.height), lo(other.origin.y, other.size.height));
    float right = std::max(hi(origin.x, size.width), hi(other.origin.x, other.size.width));
    float top = std::max(hi(origin.y, size.height), hi(other.origin.y, other.size.height));
    return Rect(left, bottom, right - left, top - bottom);
}

Rect Rect::uniteAreas(const Rect& a, const Rect& b)
{
    // An operand without area is ignored so that its origin cannot stretch the result; if both are
    // empty, b is returned.
    if (a.size.width <= 0 || a.size.height <= 0) {
        return b;
    }
    if (b.size.width <= 0 || b.size.height <= 0) {
        return a;
    }
    return a.unionWithRect(b);
}

} // namespace kite
