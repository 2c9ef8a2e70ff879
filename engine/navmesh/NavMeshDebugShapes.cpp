// The navigation mesh's debug view: obstacles, the mesh, the agents and the
// off-mesh connections, drawn with the library's routines.

#include "navmesh/NavMesh.h"

#include "navmesh/NavMeshAgent.h"
#include "navmesh/NavMeshDebugDraw.h"
#include "navmesh/NavMeshGeometry.h"
#include "navmesh/NavMeshObstacle.h"

#include <DebugDraw.h>
#include <DetourCrowd.h>
#include <DetourDebugDraw.h>
#include <DetourTileCache.h>

namespace kite {

namespace {

constexpr float kLineWidth = 2.0f;

// Yellow while the tile cache works the obstacle in, orange once it is in, red while it is being
// removed. Any other state gets alpha 0, which blending makes invisible.
unsigned int obstacleColor(unsigned char state)
{
    switch (state) {
    case DT_OBSTACLE_PROCESSING:
        return duRGBA(255, 255, 0, 128);
    case DT_OBSTACLE_PROCESSED:
        return duRGBA(255, 192, 0, 192);
    case DT_OBSTACLE_REMOVING:
        return duRGBA(220, 0, 0, 128);
    default:
        return duRGBA(0, 0, 0, 0);
    }
}

// The caller picks the alpha, so an agent's body and the ring above it share a hue at different
// strengths. States without a case look like a valid target.
unsigned int targetStateColor(unsigned char targetState, int alpha)
{
    switch (targetState) {
    case DT_CROWDAGENT_TARGET_FAILED:
        return duRGBA(255, 32, 16, alpha);
    case DT_CROWDAGENT_TARGET_VALID:
        return duRGBA(220, 220, 220, alpha);
    case DT_CROWDAGENT_TARGET_REQUESTING:
    case DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE:
        return duRGBA(208, 192, 224, alpha);
    case DT_CROWDAGENT_TARGET_WAITING_FOR_PATH:
        return duRGBA(173, 109, 237, alpha);
    case DT_CROWDAGENT_TARGET_VELOCITY:
        return duRGBA(141, 237, 109, alpha);
    default:
        return duRGBA(220, 220, 220, alpha);
    }
}

} // namespace

// Made on first use, so that a mesh whose debug view is never asked for creates no shader programs
// or buffers for it.
NavMeshDebugDraw& NavMesh::getDebugDraw()
{
    if (!_debugDraw) {
        _debugDraw = std::make_unique<NavMeshDebugDraw>();
    }
    return *_debugDraw;
}

void NavMesh::debugDraw(Renderer* renderer)
{
    if (!_debugDrawEnabled) {
        return;
    }
    // The shapes are collected afresh on each call, as agents and obstacles change; without the
    // clear they would pile up on the earlier ones.
    getDebugDraw().clear();
    collectDebugShapes();
    _debugDraw->draw(renderer);
}

void NavMesh::collectDebugShapes()
{
    // Called for its side effect: the helpers below use _debugDraw without a null check.
    getDebugDraw();
    drawObstacles();
    // A batch copies the mask as it begins, so the obstacles above write depth and everything from
    // here on does not. These see-through shapes then blend over one another instead of hiding
    // what is drawn later.
    _debugDraw->depthMask(false);
    // Both the mesh and its query are dereferenced, so they must exist by now. The closed-list
    // flag also marks the polygons the query's last search visited.
    duDebugDrawNavMeshWithClosedList(_debugDraw->library(), *_navMesh, *_navMeshQuery,
                                     DU_DRAWNAVMESH_OFFMESHCONS | DU_DRAWNAVMESH_CLOSEDLIST);
    drawAgents();
    drawOffMeshConnections();
    // Put back so that the obstacles of the next collection write depth again.
    _debugDraw->depthMask(true);
}

void NavMesh::drawObstacles()
{
    duDebugDraw* dd = _debugDraw->library();
    for (const NavMeshObstacle* entry : _obstacles) {
        // The list may hold null entries, and the tile cache returns null for a reference that no
        // longer names an obstacle.
        const dtTileCacheObstacle* obstacle =
            entry ? _tileCache->getObstacleByRef(static_cast<dtObstacleRef>(entry->getObstacleId())) : nullptr;
        if (!obstacle || obstacle->state == DT_OBSTACLE_EMPTY) {
            continue;
        }
        float low[3];
        float high[3];
        // The cylinder drawn is the one that fills the obstacle's bounding box.
        _tileCache->getObstacleBounds(obstacle, low, high);
        const unsigned int color = obstacleColor(obstacle->state);
        duDebugDrawCylinder(dd, low[0], low[1], low[2], high[0], high[1], high[2], color);
        duDebugDrawCylinderWire(dd, low[0], low[1], low[2], high[0], high[1], high[2], duDarkenCol(color), kLineWidth);
    }
}

void NavMesh::drawAgents()
{
    duDebugDraw* dd = _debugDraw->library();
    for (const NavMeshAgent* agent : _agents) {
        // The crowd returns null for an index outside its agent array, so such an agent is
        // skipped.
        const dtCrowdAgent* crowdAgent = agent ? _crowd->getAgent(agent->getAgentId()) : nullptr;
        if (!crowdAgent) {
            continue;
        }
        const float* p = crowdAgent->npos;
        const float r = agent->getRadius();
        const float h = agent->getHeight();
        duDebugDrawCircle(dd, p[0], p[1], p[2], r, duRGBA(0, 0, 0, 32), kLineWidth);
        // The body starts a tenth of the radius above the agent's position, 0.05 for a radius of
        // 0.5, which keeps its base off the ground circle.
        duDebugDrawCylinder(dd, p[0] - r, p[1] + r * 0.1f, p[2] - r, p[0] + r, p[1] + h, p[2] + r,
                            targetStateColor(crowdAgent->targetState, 128));
    }
    // A second pass, so that rings and arrows come after all bodies: with depth writing off, a
    // body drawn later would blend over them.
    for (const NavMeshAgent* agent : _agents) {
        const dtCrowdAgent* crowdAgent = agent ? _crowd->getAgent(agent->getAgentId()) : nullptr;
        if (!crowdAgent) {
            continue;
        }
        const float* p = crowdAgent->npos;
        const float* v = crowdAgent->vel;
        const float height = crowdAgent->params.height;
        duDebugDrawCircle(dd, p[0], p[1] + height, p[2], crowdAgent->params.radius,
                          targetStateColor(crowdAgent->targetState, 192), kLineWidth);
        // The arrow is as long as the way covered in one second: a velocity of (3, 0, 0) puts its
        // tip 3 units along x. It has a head at the tip only.
        duDebugDrawArrow(dd, p[0], p[1] + height, p[2], p[0] + v[0], p[1] + height + v[1], p[2] + v[2], 0.0f, 0.4f,
                         duRGBA(0, 0, 0, 160), kLineWidth);
    }
}

void NavMesh::drawOffMeshConnections()
{
    duDebugDraw* dd = _debugDraw->library();
    const unsigned int base = duRGBA(0, 0, 0, 64);
    const unsigned int arc = duRGBA(192, 0, 128, 192);
    // One batch serves all connections, because the duAppend routines only add vertices to a batch
    // already open.
    dd->begin(DU_DRAW_LINES, kLineWidth);
    for (int i = 0; i < _geometry->count; ++i) {
        // Six floats a connection, the start and then the end: connection 2 begins at index 12.
        const float* v = &_geometry->endPoints[i * 6];
        dd->vertex(v[0], v[1], v[2], base);
        dd->vertex(v[0], v[1] + 0.2f, v[2], base);
        dd->vertex(v[3], v[4], v[5], base);
        dd->vertex(v[3], v[4] + 0.2f, v[5], base);
        duAppendCircle(dd, v[0], v[1] + 0.1f, v[2], _geometry->radii[i], base);
        duAppendCircle(dd, v[3], v[4] + 0.1f, v[5], _geometry->radii[i], base);
        // The far end always has an arrow head, the start only if the connection can be crossed
        // both ways. The arc rises by a quarter of its span, 2 units over 8.
        const float startHead = (_geometry->directions[i] & 1) ? 0.6f : 0.0f;
        duAppendArc(dd, v[0], v[1], v[2], v[3], v[4], v[5], 0.25f, startHead, 0.6f, arc);
    }
    dd->end();
}

} // namespace kite
