#include "navmesh/NavMeshLineBands.h"

namespace kite {

namespace {

// Which end a corner sits at, and on which side of the segment, in the
// order of the band's two triangles.
struct CornerPlace {
    float end;
    float side;
};

constexpr CornerPlace kCornerPlaces[kNavMeshBandCornersPerSegment] = {
    {0.0f, -1.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {0.0f, -1.0f}, {1.0f, 1.0f}, {1.0f, -1.0f},
};

} // namespace

void appendLineBands(const NavMeshDebugDraw::Vertex* ends, std::size_t count, float width,
                     std::vector<NavMeshDebugDraw::BandCorner>& out)
{
    const float half = (width > 0.0f ? width : 1.0f) * 0.5f;
    out.reserve(out.size() + count / 2 * kNavMeshBandCornersPerSegment);
    for (std::size_t i = 0; i + 1 < count; i += 2) {
        const NavMeshDebugDraw::Vertex& first = ends[i];
        const NavMeshDebugDraw::Vertex& second = ends[i + 1];
        for (const CornerPlace& place : kCornerPlaces) {
            const NavMeshDebugDraw::Vertex& own = place.end > 0.0f ? second : first;
            out.push_back(NavMeshDebugDraw::BandCorner{first.x, first.y, first.z, place.end, second.x, second.y,
                                                       second.z, place.side * half, own.r, own.g, own.b, own.a});
        }
    }
}

} // namespace kite
