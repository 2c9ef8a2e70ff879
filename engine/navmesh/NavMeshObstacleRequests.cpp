#include "navmesh/NavMeshObstacleRequests.h"

#include "navmesh/NavMeshTileCheck.h"

namespace kite {

bool NavMeshObstacleRequests::touchesATile(const NavMeshCylinder& cylinder) const
{
    // The bounds the tile cache gives a cylinder when it takes the request.
    const Vec3& at = cylinder.position;
    const float low[3] = {at.x - cylinder.radius, at.y, at.z - cylinder.radius};
    const float high[3] = {at.x + cylinder.radius, at.y + cylinder.height, at.z + cylinder.radius};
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
    if (!touchesATile(cylinder)) {
        return Placement::OFF_THE_MESH;
    }
    const float position[3] = {at.x, at.y, at.z};
    const dtStatus status = _tileCache->addObstacle(position, cylinder.radius, cylinder.height, &reference);
    if (dtStatusSucceed(status)) {
        return Placement::PLACED;
    }
    reference = 0;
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
    std::vector<dtObstacleRef> refused;
    refused.swap(_refusedRemovals);
    for (const dtObstacleRef reference : refused) {
        remove(reference);
    }
}

} // namespace kite
