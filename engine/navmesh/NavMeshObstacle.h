#pragma once

#include "2d/Component.h"

#include <string>

class dtTileCache;

namespace kite {

// Makes its node a temporary cylinder in the scene's navigation-mesh tile
// cache, which the mesh cuts around; moved or resized, it is re-added.
class NavMeshObstacle : public Component {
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
    // The tile-cache reference; -1 while not in a tile cache.
    int getObstacleId() const { return _obstacleId; }

    void onEnter() override;
    void onExit() override;

    // Used by the navigation mesh.
    void joinTileCache(dtTileCache* tileCache);
    void leaveTileCache();
    void preUpdate(float dt);
    void postUpdate(float dt);

private:
    NavMeshObstacle() = default;
    ~NavMeshObstacle() override = default;
    void addToTileCache();

    float _radius = 0.0f;
    float _height = 0.0f;
    int _syncFlags = NODE_AND_OBSTACLE;
    int _obstacleId = -1;
    dtTileCache* _tileCache = nullptr;
};

} // namespace kite
