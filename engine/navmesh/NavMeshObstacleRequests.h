#pragma once

// The obstacle requests of a Detour tile cache, kept until the cache takes
// them. Private to the engine (Recast's headers are).

#include "navmesh/NavMeshBounds.h"

#include <DetourTileCache.h>

#include <vector>

namespace kite {

// The tile cache queues 64 requests between two updates and refuses the
// rest, and it completes a removal only as it rebuilds a tile the obstacle
// touches: an obstacle touching no tile kept its slot for ever. Here a
// refused removal is kept and asked for again, and an obstacle touching no
// tile is never handed to the cache. What the cache is handed is fitted to
// the mesh's bounds, so that no size costs it more than the mesh holds.
class NavMeshObstacleRequests {
public:
    enum class Placement {
        PLACED,
        // It touches no tile: nothing to cut, no slot taken.
        OFF_THE_MESH,
        // Until the next update; an obstacle being replaced keeps its old
        // place meanwhile.
        QUEUE_FULL,
        // Until an update frees a slot; an obstacle being replaced has to
        // give its old one up first.
        NO_FREE_SLOT,
        // No place or size within the world.
        IMPOSSIBLE,
        // A radius of 0 or less, or a negative height: it would cut
        // nothing.
        NO_SIZE,
    };

    NavMeshObstacleRequests(dtTileCache* tileCache, const NavMeshBounds& bounds)
        : _tileCache(tileCache), _bounds(bounds)
    {}

    // The reference is set when placed, 0 otherwise. The cache may hold a
    // cylinder fitted to the mesh in place of the one given.
    Placement place(const NavMeshCylinder& cylinder, dtObstacleRef& reference);
    // Asked now or, refused, at the next retry.
    void remove(dtObstacleRef reference);
    // The refused removals, asked again; before every update's placements.
    void retryRemovals();

    dtTileCache* getTileCache() const { return _tileCache; }

private:
    bool touchesATile(const NavMeshCylinder& cylinder) const;

    dtTileCache* _tileCache;
    NavMeshBounds _bounds;
    std::vector<dtObstacleRef> _refusedRemovals;
};

} // namespace kite
