#include "navmesh/NavMeshObstacle.h"

#include "navmesh/NavMesh.h"
#include "navmesh/NavMeshNodeSpace.h"

#include <DetourTileCache.h>

#include <new>

namespace kite {

NavMeshObstacle* NavMeshObstacle::create(float radius, float height)
{
    auto* obstacle = new (std::nothrow) NavMeshObstacle;
    if (!obstacle) {
        return nullptr;
    }
    obstacle->initWithSize(radius, height);
    obstacle->autorelease();
    return obstacle;
}

const std::string& NavMeshObstacle::componentName()
{
    static const std::string name = "___NavMeshObstacleComponent___";
    return name;
}

bool NavMeshObstacle::initWithSize(float radius, float height)
{
    _radius = radius;
    _height = height;
    setName(componentName());
    return true;
}

void NavMeshObstacle::onEnter()
{
    passOwnersNavMesh(this, true, _obstacleId != -1, &NavMesh::addObstacle);
}

void NavMeshObstacle::onExit()
{
    passOwnersNavMesh(this, false, _obstacleId != -1, &NavMesh::removeObstacle);
}

void NavMeshObstacle::addToTileCache()
{
    const Vec3 position = worldPositionOf(getOwner());
    const float at[3] = {position.x, position.y, position.z};
    dtObstacleRef reference = 0;
    _tileCache->addObstacle(at, _radius, _height, &reference);
    _obstacleId = static_cast<int>(reference);
}

void NavMeshObstacle::joinTileCache(dtTileCache* tileCache)
{
    _tileCache = tileCache;
    addToTileCache();
}

void NavMeshObstacle::leaveTileCache()
{
    if (_tileCache && _obstacleId != -1) {
        _tileCache->removeObstacle(static_cast<dtObstacleRef>(_obstacleId));
    }
    _tileCache = nullptr;
    _obstacleId = -1;
}

void NavMeshObstacle::preUpdate(float)
{
    if (!(_syncFlags & NODE_TO_OBSTACLE) || !_tileCache) {
        return;
    }
    const dtTileCacheObstacle* obstacle = _tileCache->getObstacleByRef(static_cast<dtObstacleRef>(_obstacleId));
    if (!obstacle) {
        return;
    }
    const Vec3 position = worldPositionOf(getOwner());
    if (position.x != obstacle->cylinder.pos[0] || position.y != obstacle->cylinder.pos[1] || position.z != obstacle->cylinder.pos[2] ||
        _radius != obstacle->cylinder.radius || _height != obstacle->cylinder.height) {
        _tileCache->removeObstacle(static_cast<dtObstacleRef>(_obstacleId));
        addToTileCache();
    }
}

void NavMeshObstacle::postUpdate(float)
{
    if (!(_syncFlags & OBSTACLE_TO_NODE) || !_tileCache) {
        return;
    }
    const dtTileCacheObstacle* obstacle = _tileCache->getObstacleByRef(static_cast<dtObstacleRef>(_obstacleId));
    if (!obstacle) {
        return;
    }
    getOwner()->setPosition3D(
        pointInParentSpace(getOwner(), Vec3(obstacle->cylinder.pos[0], obstacle->cylinder.pos[1], obstacle->cylinder.pos[2])));
    _radius = obstacle->cylinder.radius;
    _height = obstacle->cylinder.height;
}

} // namespace kite
