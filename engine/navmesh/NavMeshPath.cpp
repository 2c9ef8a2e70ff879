// The smoothed path of NavMesh::computePath: polygon path, then steps of
// 0.5 along the straight path, over off-mesh connections where they lead.

#include "navmesh/NavMesh.h"

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>

namespace kite {

namespace {

constexpr int kMaxPolys = 256;
constexpr int kMaxPoints = 2048;
constexpr int kMaxVisited = 16;
constexpr int kMaxSteerPoints = 3;
constexpr int kMaxNeighbours = 16;
constexpr int kMaxLookAhead = 6;
constexpr float kStepSize = 0.5f;
constexpr float kSlop = 0.01f;
// The search for the start and end polygons reaches 2 to each side and 4 up and down.
constexpr float kHalfExtents[3] = {2.0f, 4.0f, 2.0f};

// Tests an upright cylinder around a: distance in the x-z plane against the radius, y separately.
// With radius 0.01 and height 1, a point 0.005 aside and 0.8 higher is in range.
bool inRange(const float* a, const float* b, float radius, float height)
{
    const float dx = b[0] - a[0];
    const float dy = b[1] - a[1];
    const float dz = b[2] - a[2];
    return dx * dx + dz * dz < radius * radius && std::abs(dy) < height;
}

struct SteerTarget {
    float position[3];
    unsigned char flags = 0;
    dtPolyRef ref = 0;
};

bool findSteerTarget(const dtNavMeshQuery& query, const float* start, const float* end, const dtPolyRef* path,
                     int pathSize, SteerTarget& target)
{
    float points[kMaxSteerPoints * 3];
    unsigned char flags[kMaxSteerPoints];
    dtPolyRef refs[kMaxSteerPoints];
    int count = 0;
    query.findStraightPath(start, end, path, pathSize, points, flags, refs, &count, kMaxSteerPoints);
    int i = 0;
    // Corners already underfoot are skipped, but the start of an off-mesh connection is not:
    // skipping it would lose the moment at which computePath has to cross.
    while (i < count && !(flags[i] & DT_STRAIGHTPATH_OFFMESH_CONNECTION) &&
           inRange(points + i * 3, start, kSlop, 1000.0f)) {
        ++i;
    }
    if (i >= count) {
        return false;
    }
    dtVcopy(target.position, points + i * 3);
    // With the start's own height the step towards the corner is level, so its length counts x and
    // z only.
    target.position[1] = start[1];
    target.flags = flags[i];
    target.ref = refs[i];
    return true;
}

// Replaces the start of the path by the polygons the surface move visited.
int fixUpCorridor(dtPolyRef* path, int pathSize, int capacity, const dtPolyRef* visited, int visitedCount)
{
    int furthestPath = -1;
    int furthestVisited = -1;
    // Searched from the end, so that the furthest path polygon that was visited is found and
    // everything before it can go.
    for (int i = pathSize - 1; i >= 0 && furthestPath == -1; --i) {
        for (int j = visitedCount - 1; j >= 0; --j) {
            if (path[i] == visited[j]) {
                furthestPath = i;
                furthestVisited = j;
            }
        }
    }
    if (furthestPath == -1) {
        return pathSize;
    }
    // Path A B C D with visited A B meets at B: one polygon is required and two are replaced,
    // giving B C D. Path A B with visited A X meets at A: two are required and one is replaced,
    // giving X A B.
    const int required = visitedCount - furthestVisited;
    const int kept = std::min(furthestPath + 1, pathSize);
    int size = std::max(0, pathSize - kept);
    // When the new start needs more room than the array has, the far end of the path is dropped.
    size = std::min(size, capacity - required);
    if (size > 0) {
        std::copy_backward(path + kept, path + kept + size, path + required + size);
    }
    for (int i = 0; i < required; ++i) {
        // The visited polygons run from the old position to the new one, so they go in reversed.
        // This keeps path[0] the polygon under the current point, which the calls in computePath
        // rely on.
        path[i] = visited[visitedCount - 1 - i];
    }
    return required + size;
}

// Drops the polygons between the first and a later neighbour of it.
int shortCut(dtPolyRef* path, int pathSize, const dtNavMesh& mesh)
{
    if (pathSize < 3) {
        return pathSize;
    }
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    if (dtStatusFailed(mesh.getTileAndPolyByRef(path[0], &tile, &poly))) {
        return pathSize;
    }
    dtPolyRef neighbours[kMaxNeighbours];
    int count = 0;
    for (unsigned int k = poly->firstLink; k != DT_NULL_LINK; k = tile->links[k].next) {
        if (tile->links[k].ref != 0 && count < kMaxNeighbours) {
            neighbours[count++] = tile->links[k].ref;
        }
    }
    int cut = 0;
    // Tries the furthest of the first six polygons first and stops at index 2, since index 1
    // already follows the first. In A B C D with C next to A, cut is 2 and the path becomes A C D.
    for (int i = std::min(kMaxLookAhead, pathSize) - 1; i > 1 && cut == 0; --i) {
        if (std::find(neighbours, neighbours + count, path[i]) != neighbours + count) {
            cut = i;
        }
    }
    if (cut > 1) {
        const int offset = cut - 1;
        pathSize -= offset;
        std::copy(path + 1 + offset, path + pathSize + offset, path + 1);
    }
    return pathSize;
}

Vec3 toVec3(const float* p)
{
    return Vec3(p[0], p[1], p[2]);
}

} // namespace

// Appends to points without clearing them, and appends nothing when no path is found. Each round
// picks a steering corner, moves at most one step along the surface, repairs the polygon path and
// records the point reached.
void NavMesh::computePath(const Vec3& start, const Vec3& end, std::vector<Vec3>& points)
{
    const dtQueryFilter filter;
    dtPolyRef startRef = 0;
    dtPolyRef endRef = 0;
    float startPoint[3] = {start.x, start.y, start.z};
    float endPoint[3] = {end.x, end.y, end.z};
    _navMeshQuery->findNearestPoly(startPoint, kHalfExtents, &filter, &startRef, nullptr);
    _navMeshQuery->findNearestPoly(endPoint, kHalfExtents, &filter, &endRef, nullptr);
    dtPolyRef path[kMaxPolys];
    int pathSize = 0;
    _navMeshQuery->findPath(startRef, endRef, startPoint, endPoint, &filter, path, &pathSize, kMaxPolys);
    // Also the way out when either end has no polygon within the search box: its reference stays 0
    // and findPath yields no path.
    if (pathSize == 0) {
        return;
    }
    float iteration[3];
    float target[3];
    _navMeshQuery->closestPointOnPoly(startRef, startPoint, iteration, nullptr);
    // Uses the path's last polygon rather than endRef, because findPath returns a partial path
    // when the end cannot be reached; the target is then the point of that polygon closest to the
    // end.
    _navMeshQuery->closestPointOnPoly(path[pathSize - 1], endPoint, target, nullptr);
    points.push_back(toVec3(iteration));
    int produced = 1;
    while (pathSize > 0 && produced < kMaxPoints) {
        SteerTarget steer;
        if (!findSteerTarget(*_navMeshQuery, iteration, target, path, pathSize, steer)) {
            break;
        }
        const bool endOfPath = (steer.flags & DT_STRAIGHTPATH_END) != 0;
        const bool offMesh = (steer.flags & DT_STRAIGHTPATH_OFFMESH_CONNECTION) != 0;
        float delta[3];
        dtVsub(delta, steer.position, iteration);
        const float length = dtVlen(delta);
        // A corner 2 away gives 0.25, a step of 0.5. An end or connection 0.3 away gives 1, so the
        // step lands on it instead of passing it. That also covers a connection start at distance
        // 0, where the division would fail.
        const float scale = (endOfPath || offMesh) && length < kStepSize ? 1.0f : kStepSize / length;
        float moveTarget[3];
        dtVmad(moveTarget, iteration, delta, scale);

        float result[3];
        dtPolyRef visited[kMaxVisited];
        int visitedCount = 0;
        _navMeshQuery->moveAlongSurface(path[0], iteration, moveTarget, &filter, result, visited, &visitedCount,
                                        kMaxVisited);
        // The path must be repaired before the height is read, since getPolyHeight needs path[0]
        // to be the polygon under the result. moveAlongSurface does not itself put the result on
        // the surface height.
        pathSize = fixUpCorridor(path, pathSize, kMaxPolys, visited, visitedCount);
        pathSize = shortCut(path, pathSize, *_navMesh);
        float height = 0.0f;
        _navMeshQuery->getPolyHeight(path[0], result, &height);
        result[1] = height;
        dtVcopy(iteration, result);

        if (endOfPath && inRange(iteration, steer.position, kSlop, 1.0f)) {
            dtVcopy(iteration, target);
            points.push_back(toVec3(iteration));
            break;
        }
        if (offMesh && inRange(iteration, steer.position, kSlop, 1.0f)) {
            dtPolyRef previous = 0;
            dtPolyRef polyRef = path[0];
            int skipped = 0;
            // Drops the path up to and including the connection. For A B K C with steer.ref K the
            // loop ends with previous B, polyRef K and skipped 3, leaving C. The polygon before
            // the connection tells which way it is crossed, and so which end is the start.
            while (skipped < pathSize && polyRef != steer.ref) {
                previous = polyRef;
                polyRef = path[skipped];
                ++skipped;
            }
            std::copy(path + skipped, path + pathSize, path);
            pathSize -= skipped;
            float connectionStart[3];
            float connectionEnd[3];
            if (dtStatusSucceed(
                    _navMesh->getOffMeshConnectionPolyEndPoints(previous, polyRef, connectionStart, connectionEnd))) {
                // Makes the count even before the far end is appended: 4 points become 6, and 5
                // become 6 as well. Taken in pairs from the path's first point, no pair then spans
                // the connection.
                const int copies = produced % 2 == 0 ? 2 : 1;
                for (int i = 0; i < copies; ++i) {
                    points.push_back(toVec3(connectionStart));
                    ++produced;
                }
                // The walk resumes at the far end, on the polygon after the connection, which is
                // now path[0].
                dtVcopy(iteration, connectionEnd);
                if (pathSize > 0) {
                    _navMeshQuery->getPolyHeight(path[0], iteration, &height);
                    iteration[1] = height;
                }
            }
        }
        points.push_back(toVec3(iteration));
        ++produced;
    }
}

} // namespace kite
