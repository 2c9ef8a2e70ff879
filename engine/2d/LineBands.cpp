#include "2d/LineBands.h"

#include "base/Mat4.h"

#include <cmath>

namespace kite {

namespace {

// The node-to-scene map of the plane z = 0 without its translation.
struct PlaneMap {
    float xx, xy, yx, yy;

    Vec2 apply(const Vec2& v) const { return Vec2(xx * v.x + yx * v.y, xy * v.x + yy * v.y); }
    float determinant() const { return xx * yy - yx * xy; }
    Vec2 solve(const Vec2& v) const
    {
        const float d = determinant();
        return Vec2((yy * v.x - yx * v.y) / d, (xx * v.y - xy * v.x) / d);
    }
};

} // namespace

void buildLineBands(const V2F_C4B_T2F* ends, std::size_t count, const Mat4& transform, float width,
                    std::vector<V2F_C4B_T2F>& out)
{
    const PlaneMap map{transform.m[0], transform.m[1], transform.m[4], transform.m[5]};
    const bool invertible = map.determinant() != 0.0f;
    const float half = (width > 0.0f ? width : 1.0f) * 0.5f;
    out.resize(count / 2 * kLineBandVerticesPerLine);
    V2F_C4B_T2F* at = out.data();
    for (std::size_t i = 0; i + 1 < count; i += 2) {
        const V2F_C4B_T2F& a = ends[i];
        const V2F_C4B_T2F& b = ends[i + 1];
        // The half width across the line in the scene, brought back into
        // the node; a line of no length or a flattened node keeps no area.
        const Vec2 along = map.apply(b.vertices - a.vertices);
        const float length = along.length();
        Vec2 across;
        if (invertible && length > 0.0f) {
            across = map.solve(Vec2(-along.y, along.x) * (half / length));
        }
        const V2F_C4B_T2F corners[4] = {
            {a.vertices - across, a.colors, Tex2F{0, 0}},
            {a.vertices + across, a.colors, Tex2F{0, 0}},
            {b.vertices + across, b.colors, Tex2F{0, 0}},
            {b.vertices - across, b.colors, Tex2F{0, 0}},
        };
        const int order[kLineBandVerticesPerLine] = {0, 1, 2, 0, 2, 3};
        for (int k : order) {
            *at++ = corners[k];
        }
    }
}

} // namespace kite
