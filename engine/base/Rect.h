#pragma once

#include "base/Size.h"
#include "base/Vec2.h"

#include <cstddef>
#include <vector>

namespace kite {

// An axis-aligned rectangle: origin is the corner of smallest x and y, the
// far corner is origin + size. A negative size is stored as given; only
// unionWithRect normalises it.
struct Rect {
    Vec2 origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(float x, float y, float width, float height) : origin(x, y), size(width, height) {}
    constexpr Rect(const Vec2& o, const Size& s) : origin(o), size(s) {}

    static const Rect ZERO;

    void setRect(float x, float y, float width, float height)
    {
        origin = Vec2(x, y);
        size = Size(width, height);
    }
    constexpr bool operator==(const Rect&) const = default;
    bool equals(const Rect& other) const;

    float getMinX() const { return origin.x; }
    float getMidX() const { return origin.x + size.width * 0.5f; }
    float getMaxX() const { return origin.x + size.width; }
    float getMinY() const { return origin.y; }
    float getMidY() const { return origin.y + size.height * 0.5f; }
    float getMaxY() const { return origin.y + size.height; }

    // Every edge and corner belongs to the rectangle.
    bool containsPoint(const Vec2& point) const;
    // Rectangles that only touch along an edge or at a corner intersect.
    bool intersectsRect(const Rect& other) const;
    bool intersectsCircle(const Vec2& centre, float radius) const;
    // Grows this rectangle to cover other; sizes are taken as they are.
    void merge(const Rect& other);
    // The smallest rectangle covering both, negative sizes normalised first.
    Rect unionWithRect(const Rect& other) const;
    // The smallest rectangle covering both areas, where an area of no
    // width or height is nothing (adds nothing, and is not a point).
    static Rect uniteAreas(const Rect& a, const Rect& b);
};

inline constexpr Rect Rect::ZERO{0.0f, 0.0f, 0.0f, 0.0f};

// Unites the parts that meet (as meet says) until no two do, keeping the
// order of the rest: a frame drawn in parts draws no pixel in two of them.
template <typename Area, typename Meet, typename Unite>
void uniteMeetingParts(std::vector<Area>& parts, Meet meet, Unite unite)
{
    size_t i = 0;
    while (i < parts.size()) {
        size_t j = i + 1;
        while (j < parts.size() && !meet(parts[i], parts[j])) {
            ++j;
        }
        if (j == parts.size()) {
            ++i;
            continue;
        }
        parts[i] = unite(parts[i], parts[j]);
        parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(j));
        i = 0;
    }
}

} // namespace kite
