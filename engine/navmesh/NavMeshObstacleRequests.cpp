/*
 * Stands between the obstacles and Detour's tile cache, turning a wanted cylinder into an add
 * request and keeping the removals the cache refused. place tests range, size, fit and contact
 * with a tile in that order, and the cache is asked only when all have passed. Its result tells
 * the caller whether asking again can help.
 */
#include "navmesh/NavMeshObstacleRequests.h"

#include "navmesh/NavMeshTileCheck.h"

#include <algorithm>

namespace kite {

bool NavMeshObstacleRequests::touchesATile(const NavMeshCylinder& cylinder) const
{
    // The bounds the tile cache gives a cylinder when it takes the request,
    // within the mesh's.
    const Vec3& at = cylinder.position;
    const float low[3] = {std::max(at.x - cylinder.radius, _bounds.low[0]), at.y,
                          std::max(at.z - cylinder.radius, _bounds.low[2])};
    const float high[3] = {std::min(at.x + cylinder.radius, _bounds.high[0]), at.y + cylinder.height,
                           std::min(at.z + cylinder.radius, _bounds.high[2])};
    // Room for one is enough, as only whether some tile is touched matters.
    dtCompressedTileRef touched[1];
    int count = 0;
    _tileCache->queryTiles(low, high, touched, &count, 1);
    return count > 0;
}

NavMeshObstacleRequests::Placement NavMeshObstacleRequests::place(const NavMeshCylinder& cylinder,
                                                                  dtObstacleRef& reference)
{
    reference = 0;
    const Vec3& at = cylinder.position;
    for (const float value : {at.x, at.y, at.z, cylinder.radius, cylinder.height}) {
        if (!isWithinNavMeshWorld(value)) {
            return Placement::IMPOSSIBLE;
        }
    }
    // A height of 0 passes but a radius of 0 does not: radius 0.5 with height 0 goes on, radius 0
    // with height 2 is NO_SIZE.
    if (!(cylinder.radius > 0.0f) || cylinder.height < 0.0f) {
        return Placement::NO_SIZE;
    }
    const std::optional<NavMeshCylinder> fitted = fitCylinderToMesh(cylinder, _bounds);
    if (!fitted || !touchesATile(*fitted)) {
        return Placement::OFF_THE_MESH;
    }
    const float position[3] = {fitted->position.x, fitted->position.y, fitted->position.z};
    const dtStatus status = _tileCache->addObstacle(position, fitted->radius, fitted->height, &reference);
    if (dtStatusSucceed(status)) {
        return Placement::PLACED;
    }
    reference = 0;
    // Detour reports a lack of free obstacles as out of memory; every other failure is treated as
    // a full queue.
    return dtStatusDetail(status, DT_OUT_OF_MEMORY) ? Placement::NO_FREE_SLOT : Placement::QUEUE_FULL;
}

void NavMeshObstacleRequests::remove(dtObstacleRef reference)
{
    if (dtStatusFailed(_tileCache->removeObstacle(reference))) {
        _refusedRemovals.push_back(reference);
    }
}

void NavMeshObstacleRequests::retryRemovals()
{
    // Emptied into a local list first, because remove appends to _refusedRemovals whatever is
    // refused again. Each reference is thus asked for once per call.
    std::vector<dtObstacleRef> refused;
    refused.swap(_refusedRemovals);
    for (const dtObstacleRef reference : refused) {
        remove(reference);
    }
}

} // namespace kite
