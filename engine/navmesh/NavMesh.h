#pragma once

#include "base/Ref.h"
#include "base/Vec3.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class dtCrowd;
class dtNavMesh;
class dtNavMeshQuery;
class dtTileCache;

namespace kite {

class LinearAllocator;
class LZ4TileCompressor;
class MeshProcess;
class NavMeshAgent;
class NavMeshDebugDraw;
class NavMeshObstacle;
class NavMeshObstacleRequests;
class Renderer;
struct NavMeshOffMeshConnections;

// Path finding and crowd movement over a pre-built, tiled navigation mesh
// with temporary obstacles, loaded from a tile-cache file and a geometry-set
// file. A scene steps it once a frame and draws its debug view.
class NavMesh : public Ref {
public:
    static constexpr int kMaxAgents = 128;

    // Autoreleased; null when either file does not load. A tile-cache file
    // whose counts or sizes build no usable mesh (cells under 0.001 or tiles
    // under 0.01 across among them) is refused with a log line.
    static NavMesh* create(const std::string& navFilePath, const std::string& geomFilePath);
    bool initWithFiles(const std::string& navFilePath, const std::string& geomFilePath);
    // The same from the two files' contents.
    static NavMesh* createWithData(const unsigned char* navData, std::size_t navSize, std::string_view geometryText);
    bool initWithData(const unsigned char* navData, std::size_t navSize, std::string_view geometryText);

    // Called by the components when their node enters or leaves the scene,
    // or they are added to or taken off a node in it. An agent past the
    // crowd's room and an obstacle past the list's are refused with a log
    // line.
    void addAgent(NavMeshAgent* agent);
    void removeAgent(NavMeshAgent* agent);
    void addObstacle(NavMeshObstacle* obstacle);
    void removeObstacle(NavMeshObstacle* obstacle);

    // The obstacle removals the tile cache refused before, agents and
    // obstacles before, the crowd, the tile cache, then agents and obstacles
    // after. The obstacles' turn starts where the last update's first
    // refused request was, so that none waits behind the others for good.
    // A negative or non-finite time is no step.
    void update(float dt);

    // Appends the points of a smoothed path from start to end, 0.5 apart.
    void computePath(const Vec3& start, const Vec3& end, std::vector<Vec3>& points);

    void setDebugDrawEnabled(bool enabled) { _debugDrawEnabled = enabled; }
    bool isDebugDrawEnabled() const { return _debugDrawEnabled; }
    // While enabled: the obstacles, the mesh, the agents and the off-mesh
    // connections, queued into the renderer.
    void debugDraw(Renderer* renderer);
    // The same shapes, collected without clearing or drawing.
    void collectDebugShapes();

    dtNavMesh* getDtNavMesh() const { return _navMesh; }
    dtNavMeshQuery* getNavMeshQuery() const { return _navMeshQuery; }
    dtCrowd* getCrowd() const { return _crowd; }
    dtTileCache* getTileCache() const { return _tileCache; }
    const NavMeshOffMeshConnections& getOffMeshConnections() const { return *_geometry; }
    // Slot tables, not lists: kMaxAgents agent slots and the file's obstacle
    // capacity of obstacle slots, a free slot null. Skip the nulls.
    const std::vector<NavMeshAgent*>& getAgents() const { return _agents; }
    const std::vector<NavMeshObstacle*>& getObstacles() const { return _obstacles; }
    // Made on first use.
    NavMeshDebugDraw& getDebugDraw();

protected:
    NavMesh();
    ~NavMesh() override;

private:
    template <typename Init>
    static NavMesh* createInitialised(Init init);
    bool loadTileCache(const unsigned char* data, std::size_t size);
    void preUpdateObstacles(float dt);
    void drawObstacles();
    void drawAgents();
    void drawOffMeshConnections();

    dtNavMesh* _navMesh = nullptr;
    dtNavMeshQuery* _navMeshQuery = nullptr;
    dtCrowd* _crowd = nullptr;
    dtTileCache* _tileCache = nullptr;
    std::unique_ptr<LinearAllocator> _allocator;
    std::unique_ptr<LZ4TileCompressor> _compressor;
    std::unique_ptr<MeshProcess> _meshProcess;
    std::unique_ptr<NavMeshOffMeshConnections> _geometry;
    std::unique_ptr<NavMeshObstacleRequests> _obstacleRequests;
    std::vector<NavMeshAgent*> _agents;
    std::vector<NavMeshObstacle*> _obstacles;
    std::size_t _firstObstacleTurn = 0;
    // The longest distance within the mesh's tiles: no agent's size or
    // query range reaches further.
    float _reach = 0.0f;
    std::unique_ptr<NavMeshDebugDraw> _debugDraw;
    std::string _navFilePath;
    std::string _geomFilePath;
    bool _debugDrawEnabled = false;
};

} // namespace kite
