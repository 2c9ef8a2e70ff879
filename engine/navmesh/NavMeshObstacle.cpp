/*
 * Keeps a cylinder in the scene's tile cache in step with its node. joinTileCache takes the node's
 * cylinder and asks for a place; preUpdate notices a changed cylinder and asks again while
 * unsettled; postUpdate copies what the cache holds back to the node. _wanted, _settled and
 * _obstacleId carry the state between these calls, and they need _requests, which is set from
 * joinTileCache until leaveTileCache.
 */
#include "navmesh/NavMeshObstacle.h"

#include "console/Log.h"
#include "navmesh/NavMesh.h"
#include "navmesh/NavMeshNodeSpace.h"
#include "navmesh/NavMeshObstacleRequests.h"
#include "navmesh/NavMeshTileCheck.h"

#include <new>

namespace kite {

NavMeshObstacle* NavMeshObstacle::create(float radius, float height)
{
    // A failed allocation reaches the caller as null, not as an exception.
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

void NavMeshObstacle::joinNavMesh(NavMesh& mesh)
{
    mesh.addObstacle(this);
}

void NavMeshObstacle::leaveNavMesh(NavMesh& mesh)
{
    mesh.removeObstacle(this);
}

NavMeshCylinder NavMeshObstacle::cylinderAtNode() const
{
    return NavMeshCylinder{worldPositionOf(getOwner()), _radius, _height};
}

void NavMeshObstacle::giveUpPlace()
{
    if (_obstacleId != -1) {
        // A refused removal is kept by the requests object and retried there, so the id can be
        // forgotten at once.
        _requests->remove(static_cast<dtObstacleRef>(_obstacleId));
        _obstacleId = -1;
    }
}

void NavMeshObstacle::placeWanted()
{
    using Placement = NavMeshObstacleRequests::Placement;
    dtObstacleRef reference = 0;
    const Placement placement = _requests->place(_wanted, reference);
    switch (placement) {
    case Placement::PLACED:
        // The old place goes only once the new one is taken, so that the
        // obstacle is never missing from the cache.
        giveUpPlace();
        _obstacleId = static_cast<int>(reference);
        _settled = true;
        break;
    case Placement::OFF_THE_MESH:
        giveUpPlace();
        _settled = true;
        break;
    case Placement::IMPOSSIBLE:
        giveUpPlace();
        // Settled although nothing is placed: the same cylinder would fail again, so it is neither
        // asked for nor logged again until the node's cylinder changes.
        _settled = true;
        logWarning("NavMeshObstacle: an obstacle at (%g, %g, %g) of radius %g and height %g is not placed: the "
                   "navigation mesh takes finite values within %g of its origin",
                   _wanted.position.x, _wanted.position.y, _wanted.position.z, _wanted.radius, _wanted.height,
                   static_cast<double>(kNavMeshWorldLimit));
        break;
    case Placement::NO_SIZE:
        giveUpPlace();
        _settled = true;
        logWarning("NavMeshObstacle: an obstacle of radius %g and height %g is not placed: it needs a radius above 0 "
                   "and a height of 0 or more",
                   _wanted.radius, _wanted.height);
        break;
    case Placement::NO_FREE_SLOT:
        // The old place's slot comes free at the next update.
        giveUpPlace();
        _settled = false;
        break;
    case Placement::QUEUE_FULL:
        // The old id is kept, and with it the old place; the next preUpdate repeats the request.
        _settled = false;
        break;
    }
}

void NavMeshObstacle::joinTileCache(NavMeshObstacleRequests* requests)
{
    _requests = requests;
    _wanted = cylinderAtNode();
    placeWanted();
}

void NavMeshObstacle::leaveTileCache()
{
    if (_requests) {
        giveUpPlace();
    }
    // Cleared only after giveUpPlace, which works through it. Once null, both updates return at
    // once.
    _requests = nullptr;
    _settled = false;
}

void NavMeshObstacle::preUpdate(float)
{
    if (!_requests) {
        return;
    }
    // Without this flag _wanted stays as last taken, so neither a moved node nor setRadius or
    // setHeight reaches the cache.
    if (_syncFlags & NODE_TO_OBSTACLE) {
        const NavMeshCylinder atNode = cylinderAtNode();
        if (!atNode.sameAs(_wanted)) {
            _wanted = atNode;
            _settled = false;
        }
    }
    if (!_settled) {
        placeWanted();
    }
}

void NavMeshObstacle::postUpdate(float)
{
    // While a change waits, the node is where the obstacle is going, not
    // where it still stands.
    if (!(_syncFlags & OBSTACLE_TO_NODE) || !_requests || !_settled || _obstacleId == -1) {
        return;
    }
    const dtTileCacheObstacle* obstacle =
        _requests->getTileCache()->getObstacleByRef(static_cast<dtObstacleRef>(_obstacleId));
    if (!obstacle) {
        return;
    }
    // A cylinder fitted to the mesh is the cache's, not the obstacle's.
    const NavMeshCylinder held{Vec3(obstacle->cylinder.pos[0], obstacle->cylinder.pos[1], obstacle->cylinder.pos[2]),
                               obstacle->cylinder.radius, obstacle->cylinder.height};
    // Writing a fitted cylinder back would overwrite the size that was asked for, and the next
    // preUpdate could take the smaller size for a new request.
    if (!held.sameAs(_wanted)) {
        return;
    }
    // The cache holds world coordinates while the node's position is relative to its parent, hence
    // the conversion.
    getOwner()->setPosition3D(pointInParentSpace(
        getOwner(), Vec3(obstacle->cylinder.pos[0], obstacle->cylinder.pos[1], obstacle->cylinder.pos[2])));
    _radius = obstacle->cylinder.radius;
    _height = obstacle->cylinder.height;
}

} // namespace kite
