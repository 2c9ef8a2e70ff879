#pragma once

#include "navmesh/NavMeshComponent.h"
#include "navmesh/NavMeshCylinder.h"

#include <string>

namespace kite {

class NavMeshObstacleRequests;

// Makes its node a temporary cylinder in the scene's navigation-mesh tile
// cache, which the mesh cuts around; moved or resized, it is re-added.
// A change the tile cache cannot take yet is offered again at every update
// until it is taken; meanwhile the obstacle stays where it was. An obstacle
// touching no tile holds no place in the cache; one at no finite point, of
// a radius of 0 or less or of a negative height is not placed, which the
// log says. One larger than the mesh is handed to the cache fitted to it.
class NavMeshObstacle : public NavMeshComponent {
public:
    enum SyncFlag { NODE_TO_OBSTACLE = 1, OBSTACLE_TO_NODE = 2, NODE_AND_OBSTACLE = 3 };

    // Autoreleased and named.
    static NavMeshObstacle* create(float radius, float height);
    // "___NavMeshObstacleComponent___".
    static const std::string& componentName();
    bool initWithSize(float radius, float height);

    // Reach the tile cache at the next pre-update.
    void setRadius(float radius) { _radius = radius; }
    float getRadius() const { return _radius; }
    void setHeight(float height) { _height = height; }
    float getHeight() const { return _height; }
    void setSyncFlags(int flags) { _syncFlags = flags; }
    // The tile-cache reference; -1 while the obstacle holds no place in a
    // tile cache.
    int getObstacleId() const { return _obstacleId; }

    // Used by the navigation mesh.
    void joinTileCache(NavMeshObstacleRequests* requests);
    void leaveTileCache();
    void preUpdate(float dt);
    void postUpdate(float dt);
    // A change the tile cache has not taken yet.
    bool isWaitingForTileCache() const { return _requests && !_settled; }

protected:
    void joinNavMesh(NavMesh& mesh) override;
    void leaveNavMesh(NavMesh& mesh) override;

private:
    NavMeshObstacle() = default;
    ~NavMeshObstacle() override = default;
    NavMeshCylinder cylinderAtNode() const;
    void placeWanted();
    void giveUpPlace();

    float _radius = 0.0f;
    float _height = 0.0f;
    int _syncFlags = NODE_AND_OBSTACLE;
    int _obstacleId = -1;
    NavMeshObstacleRequests* _requests = nullptr;
    // Where the obstacle is to be; the obstacle id stands there once
    // settled.
    NavMeshCylinder _wanted;
    // The wanted cylinder was placed, found off the mesh or found
    // impossible; false while a request waits.
    bool _settled = false;
};

} // namespace kite
