/*
 * Loads a tile-cache file into Detour's navigation mesh, tile cache, crowd and query, then steps
 * agents and obstacles against them. Loading checks the header, copies each tile into the tile
 * cache and builds its mesh tile; the crowd, the query and the slot tables follow once the tiles
 * are in. Agents and obstacles sit in fixed-size tables where a null marks a free slot and an
 * entry holds one reference. An update carries component changes into Detour, steps the crowd and
 * the tile cache, and then lets the components read the results. Adding and stepping rely on a
 * finished load, which the create functions ensure by returning null otherwise.
 */
#include "navmesh/NavMesh.h"

#include "console/Log.h"
#include "navmesh/NavMeshAgent.h"
#include "navmesh/NavMeshBounds.h"
#include "navmesh/NavMeshDebugDraw.h"
#include "navmesh/NavMeshGeometry.h"
#include "navmesh/NavMeshObstacle.h"
#include "navmesh/NavMeshObstacleRequests.h"
#include "navmesh/NavMeshTileCacheHooks.h"
#include "navmesh/NavMeshTileCheck.h"
#include "platform/FileUtils.h"

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourTileCache.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace kite {

namespace {

// The bytes "TEST" read as a little-endian integer.
constexpr int32_t kTileCacheMagic = 0x54534554;
constexpr int32_t kTileCacheVersion = 1;
constexpr std::size_t kNavMeshHeaderSize = 92;
// The file starts with three 4-byte integers (12 bytes), then 28 bytes of mesh parameters up to
// 40, then 52 bytes of cache parameters up to 92, where the first tile entry begins.
constexpr std::size_t kMeshParamsOffset = 12;
constexpr std::size_t kTileCacheParamsOffset = 40;
constexpr std::size_t kScratchBytes = 32000;
constexpr int kQueryNodes = 2048;
// Beyond these the file's counts size no sane table: tile and polygon
// references share 22 bits, and a layer is at most 255 cells wide.
constexpr int kMaxTableEntries = 1 << 16;
constexpr int kReferenceBits = 22;
constexpr int kMaxLayerCells = 255;
// The smallest cell and tile sizes taken: below them the library's queries
// walk millions of tiles or cells (a tile 3e-9 wide made one nearest-polygon
// search take seconds).
constexpr float kMinCellSize = 1e-3f;
constexpr float kMinTileSize = 1e-2f;

// Filled piece by piece from the offsets above, in the machine's own byte order. The assertions
// below stop the build if a Detour parameter struct changes size and no longer fits the file's
// layout.
struct TileCacheFileHeader {
    int32_t magic;
    int32_t version;
    int32_t tileCount;
    dtNavMeshParams meshParams;
    dtTileCacheParams cacheParams;
};
static_assert(sizeof(dtNavMeshParams) == kTileCacheParamsOffset - kMeshParamsOffset);
static_assert(sizeof(dtTileCacheParams) == kNavMeshHeaderSize - kTileCacheParamsOffset);

// Copies the bytes instead of casting the pointer: tile data may have any length, so a later entry
// can start at an address not aligned for an integer.
int32_t readInt(const unsigned char* at)
{
    int32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// The bits needed to number count entries: 1 gives 0, 5 gives 3 (8 is the first power of two not
// below it) and 256 gives 8. The count must be bounded first, or the shift would run past an int.
int bitsFor(int count)
{
    int bits = 0;
    while ((1 << bits) < count) {
        ++bits;
    }
    return bits;
}

bool positive(float value)
{
    return isWithinNavMeshWorld(value) && value > 0.0f;
}

bool withinWorld(const float (&point)[3])
{
    return std::all_of(point, point + 3, isWithinNavMeshWorld);
}

bool atLeast(float value, float floor)
{
    return isWithinNavMeshWorld(value) && value >= floor;
}

bool within(int value, int low, int high)
{
    return value >= low && value <= high;
}

// Counts the library would take at their word and sizes from which it
// builds nothing usable.
bool plausible(const TileCacheFileHeader& header)
{
    const dtNavMeshParams& mesh = header.meshParams;
    const dtTileCacheParams& cache = header.cacheParams;
    // The order matters: the counts are limited to 65536 before bitsFor sees them, so it returns
    // at most 16. As an example, 256 tiles (8 bits) with 16384 polygons (14 bits) use exactly the
    // 22 bits and pass; 16385 polygons need 15 bits and are refused.
    return within(mesh.maxTiles, 1, kMaxTableEntries) && within(mesh.maxPolys, 1, kMaxTableEntries) &&
           bitsFor(mesh.maxTiles) + bitsFor(mesh.maxPolys) <= kReferenceBits &&
           within(cache.maxTiles, 1, kMaxTableEntries) && within(cache.maxObstacles, 0, kMaxTableEntries) &&
           within(cache.width, 1, kMaxLayerCells) && within(cache.height, 1, kMaxLayerCells) &&
           positive(cache.walkableRadius) && atLeast(cache.cs, kMinCellSize) && atLeast(cache.ch, kMinCellSize) &&
           atLeast(mesh.tileWidth, kMinTileSize) && atLeast(mesh.tileHeight, kMinTileSize) && withinWorld(mesh.orig) &&
           withinWorld(cache.orig) && isWithinNavMeshWorld(cache.walkableHeight) &&
           isWithinNavMeshWorld(cache.walkableClimb) && isWithinNavMeshWorld(cache.maxSimplificationError);
}

template <typename Entry>
void retainInFreeSlot(std::vector<Entry*>& list, Entry* entry, std::size_t& slot)
{
    // The list's size stands for "nothing stored" and is what the caller sees for a null entry, an
    // entry already listed or a full table. With {A, null, B}, adding C yields slot 1, while
    // adding A yields 3.
    slot = list.size();
    if (!entry || std::find(list.begin(), list.end(), entry) != list.end()) {
        return;
    }
    auto free = std::find(list.begin(), list.end(), nullptr);
    if (free != list.end()) {
        slot = static_cast<std::size_t>(free - list.begin());
        *free = entry;
        entry->retain();
    }
}

template <typename Entry>
bool releaseFromList(std::vector<Entry*>& list, Entry* entry)
{
    auto found = entry ? std::find(list.begin(), list.end(), entry) : list.end();
    if (found == list.end()) {
        return false;
    }
    *found = nullptr;
    // The slot is emptied before this release, which may destroy the entry, so the table never
    // holds a pointer to a dead object.
    entry->release();
    return true;
}

// Each entry is kept alive through its own step: a move callback may
// remove its node, or another's, from the scene.
template <typename Entry, typename Action>
void forEachEntry(const std::vector<Entry*>& list, Action action)
{
    // Actions may empty or fill slots while this loop runs because the tables keep their size
    // after loading. An entry put into a later slot during the pass is still visited in it.
    for (Entry* entry : list) {
        if (entry) {
            entry->retain();
            action(entry);
            entry->release();
        }
    }
}

} // namespace

NavMesh::NavMesh() = default;

// Also cleans up after a load that stopped halfway: the tables are then empty and Detour's free
// functions accept null. Components are detached first, while the crowd and the tile cache they
// leave still exist. The allocator, compressor and mesh process handed to the tile cache are
// members, so they outlive it.
NavMesh::~NavMesh()
{
    for (NavMeshAgent*& agent : _agents) {
        if (agent) {
            agent->leaveCrowd();
            agent->setNavigationQuery(nullptr);
            agent->setNavMesh(nullptr);
            agent->release();
            agent = nullptr;
        }
    }
    for (NavMeshObstacle*& obstacle : _obstacles) {
        if (obstacle) {
            obstacle->leaveTileCache();
            obstacle->setNavMesh(nullptr);
            obstacle->release();
            obstacle = nullptr;
        }
    }
    dtFreeTileCache(_tileCache);
    dtFreeCrowd(_crowd);
    dtFreeNavMesh(_navMesh);
    dtFreeNavMeshQuery(_navMeshQuery);
}

template <typename Init>
NavMesh* NavMesh::createInitialised(Init init)
{
    auto* mesh = new (std::nothrow) NavMesh;
    if (!mesh) {
        return nullptr;
    }
    if (!init(*mesh)) {
        // The destructor frees whatever part of the load was done before it failed.
        delete mesh;
        return nullptr;
    }
    mesh->autorelease();
    return mesh;
}

NavMesh* NavMesh::create(const std::string& navFilePath, const std::string& geomFilePath)
{
    return createInitialised([&](NavMesh& mesh) { return mesh.initWithFiles(navFilePath, geomFilePath); });
}

NavMesh* NavMesh::createWithData(const unsigned char* navData, std::size_t navSize, std::string_view geometryText)
{
    return createInitialised([&](NavMesh& mesh) { return mesh.initWithData(navData, navSize, geometryText); });
}

bool NavMesh::initWithFiles(const std::string& navFilePath, const std::string& geomFilePath)
{
    // Kept for the loader's log lines; a mesh made from memory has no path and is logged as "in
    // memory".
    _navFilePath = navFilePath;
    _geomFilePath = geomFilePath;
    FileUtils* files = FileUtils::getInstance();
    const Data geometry = files->getDataFromFile(geomFilePath);
    if (geometry.isNull()) {
        return false;
    }
    const Data tiles = files->getDataFromFile(navFilePath);
    return initWithData(tiles.getBytes(), static_cast<std::size_t>(tiles.getSize()),
                        std::string_view(reinterpret_cast<const char*>(geometry.getBytes()),
                                         static_cast<std::size_t>(geometry.getSize())));
}

bool NavMesh::initWithData(const unsigned char* navData, std::size_t navSize, std::string_view geometryText)
{
    // A mesh loads once. A second load would overwrite the Detour pointers without freeing them
    // and replace the connections that the mesh process was given a pointer to.
    if (geometryText.empty() || _navMesh) {
        return false;
    }
    _geometry = std::make_unique<NavMeshOffMeshConnections>();
    // The connections have to be parsed before the tiles load, since building a mesh tile runs the
    // mesh process that is given them.
    parseGeometrySet(geometryText, *_geometry);
    return navData && loadTileCache(navData, navSize);
}

bool NavMesh::loadTileCache(const unsigned char* data, std::size_t size)
{
    // Besides guarding the header copies, this starts the rule the tile loop depends on: the read
    // position never exceeds size, so the unsigned size - at cannot wrap.
    if (size < kNavMeshHeaderSize) {
        return false;
    }
    TileCacheFileHeader header;
    std::memcpy(&header.magic, data, 12);
    std::memcpy(&header.meshParams, data + kMeshParamsOffset, sizeof header.meshParams);
    std::memcpy(&header.cacheParams, data + kTileCacheParamsOffset, sizeof header.cacheParams);
    if (header.magic != kTileCacheMagic || header.version != kTileCacheVersion) {
        return false;
    }
    if (!plausible(header)) {
        logWarning("NavMesh: the tile-cache file %s has counts or sizes no usable mesh is built from",
                   _navFilePath.empty() ? "in memory" : _navFilePath.c_str());
        return false;
    }
    _navMesh = dtAllocNavMesh();
    if (!_navMesh || dtStatusFailed(_navMesh->init(&header.meshParams))) {
        return false;
    }
    _tileCache = dtAllocTileCache();
    if (!_tileCache) {
        return false;
    }
    _allocator = std::make_unique<LinearAllocator>(kScratchBytes);
    _compressor = std::make_unique<LZ4TileCompressor>();
    _meshProcess = std::make_unique<MeshProcess>(_geometry.get());
    if (dtStatusFailed(
            _tileCache->init(&header.cacheParams, _allocator.get(), _compressor.get(), _meshProcess.get()))) {
        return false;
    }
    NavMeshBounds bounds;
    std::size_t at = kNavMeshHeaderSize;
    // Each entry is a 4-byte reference, a 4-byte length and that many bytes of data. If the first
    // tile has 500 bytes, its data spans 100 to 599 and the next entry starts at 600. The file's
    // tile count is only an upper limit: the loop also ends when fewer than 8 bytes remain.
    for (int32_t i = 0; i < header.tileCount && size - at >= 8; ++i) {
        const int32_t tileRef = readInt(data + at);
        const int32_t dataSize = readInt(data + at + 4);
        at += 8;
        // The length is known to be positive before it is cast to unsigned. A bad entry ends the
        // loop because the next one can no longer be located; the tiles read so far are kept.
        if (tileRef == 0 || dataSize <= 0 || static_cast<std::size_t>(dataSize) > size - at) {
            break;
        }
        const TileCheck check = checkTile(*_compressor, header.cacheParams, data + at, dataSize);
        if (check == TileCheck::NOT_DECOMPRESSIBLE) {
            // Not a damaged tile but a file of another kind: an empty mesh
            // would pass for a loaded one.
            logWarning("NavMesh: tile %d of the tile-cache file %s does not decompress with LZ4 (a file compressed "
                       "with FastLZ does not load)",
                       i, _navFilePath.empty() ? "in memory" : _navFilePath.c_str());
            return false;
        }
        if (check == TileCheck::UNBUILDABLE) {
            // The position must move past the skipped data, or the next turn would read tile bytes
            // as an entry header.
            at += static_cast<std::size_t>(dataSize);
            continue;
        }
        // The tile cache takes ownership of this copy through DT_COMPRESSEDTILE_FREE_DATA and
        // frees it with Detour's allocator, so it must come from dtAlloc. If addTile fails,
        // ownership stays here and the copy is freed below.
        auto* tileData = static_cast<unsigned char*>(dtAlloc(static_cast<unsigned int>(dataSize), DT_ALLOC_PERM));
        if (!tileData) {
            break;
        }
        std::memcpy(tileData, data + at, static_cast<std::size_t>(dataSize));
        at += static_cast<std::size_t>(dataSize);
        dtCompressedTileRef tile = 0;
        if (dtStatusFailed(_tileCache->addTile(tileData, dataSize, DT_COMPRESSEDTILE_FREE_DATA, &tile))) {
            dtFree(tileData);
            continue;
        }
        if (tile) {
            const dtTileCacheLayerHeader* layer = _tileCache->getTileByRef(tile)->header;
            // Only tiles the cache accepted widen the bounds, which later limit the obstacle
            // requests and the agents' reach.
            bounds.include(layer->bmin, layer->bmax);
            _tileCache->buildNavMeshTile(tile, _navMesh);
        }
    }
    _crowd = dtAllocCrowd();
    _navMeshQuery = dtAllocNavMeshQuery();
    if (!_crowd || !_crowd->init(kMaxAgents, header.cacheParams.walkableRadius, _navMesh) || !_navMeshQuery ||
        dtStatusFailed(_navMeshQuery->init(_navMesh, kQueryNodes))) {
        return false;
    }
    _obstacleRequests = std::make_unique<NavMeshObstacleRequests>(_tileCache, bounds);
    // The walkable radius, already checked to be positive, is the lower limit, so a mesh with few
    // or no tiles does not shrink agents to nothing.
    _reach = std::max(bounds.diagonal(), header.cacheParams.walkableRadius);
    _agents.assign(kMaxAgents, nullptr);
    // The table has as many slots as the tile cache takes obstacles, which may be none.
    _obstacles.assign(static_cast<std::size_t>(header.cacheParams.maxObstacles), nullptr);
    return true;
}

void NavMesh::addAgent(NavMeshAgent* agent)
{
    if (!agent || std::find(_agents.begin(), _agents.end(), agent) != _agents.end()) {
        return;
    }
    std::size_t slot = 0;
    // The slot is taken before the crowd is asked, so a crowd refusal has to undo both the table
    // entry and the reference.
    retainInFreeSlot(_agents, agent, slot);
    if (slot != _agents.size()) {
        agent->joinCrowd(_crowd, _reach);
        if (agent->getAgentId() == -1) {
            // The full crowd refused it: it holds no slot.
            _agents[slot] = nullptr;
            agent->release();
            // Reuses the "nothing stored" value, so a full table and a full crowd share the one
            // log line and return below.
            slot = _agents.size();
        }
    }
    if (slot == _agents.size()) {
        logWarning("NavMesh: an agent joins no crowd: the crowd holds the most agents it takes (%d)", kMaxAgents);
        return;
    }
    // Set only once the agent has its crowd slot; a refused agent gets neither the query nor the
    // mesh.
    agent->setNavigationQuery(_navMeshQuery);
    agent->setNavMesh(this);
}

void NavMesh::removeAgent(NavMeshAgent* agent)
{
    if (!agent || std::find(_agents.begin(), _agents.end(), agent) == _agents.end()) {
        return;
    }
    // The agent is detached before its reference is dropped, as that release may destroy it.
    agent->leaveCrowd();
    agent->setNavigationQuery(nullptr);
    agent->setNavMesh(nullptr);
    releaseFromList(_agents, agent);
}

void NavMesh::addObstacle(NavMeshObstacle* obstacle)
{
    // An obstacle that already belongs to a mesh, this one or another, is ignored without a log
    // line.
    if (!obstacle || obstacle->getNavMesh()) {
        return;
    }
    std::size_t slot = 0;
    retainInFreeSlot(_obstacles, obstacle, slot);
    if (slot == _obstacles.size()) {
        logWarning("NavMesh: an obstacle is not placed: the mesh holds the most obstacles its tile cache takes (%zu)",
                   _obstacles.size());
        return;
    }
    obstacle->setNavMesh(this);
    // The obstacle gets the request queue rather than the tile cache itself; a request the cache
    // cannot take yet leaves it waiting, and preUpdateObstacles gives it another turn.
    obstacle->joinTileCache(_obstacleRequests.get());
}

void NavMesh::removeObstacle(NavMeshObstacle* obstacle)
{
    if (!obstacle || std::find(_obstacles.begin(), _obstacles.end(), obstacle) == _obstacles.end()) {
        return;
    }
    obstacle->leaveTileCache();
    obstacle->setNavMesh(nullptr);
    releaseFromList(_obstacles, obstacle);
}

// Walks the table as a ring. With 4 slots and a start of 2 the order is 2, 3, 0, 1; if slot 3 is
// the first still waiting, the next update starts at 3. With none waiting it starts at 0 again. An
// empty table never reaches the modulo.
void NavMesh::preUpdateObstacles(float dt)
{
    const std::size_t count = _obstacles.size();
    std::size_t firstWaiting = count;
    for (std::size_t turn = 0; turn < count; ++turn) {
        const std::size_t slot = (_firstObstacleTurn + turn) % count;
        NavMeshObstacle* obstacle = _obstacles[slot];
        if (!obstacle) {
            continue;
        }
        obstacle->retain();
        obstacle->preUpdate(dt);
        // Asked after the obstacle's own step, which may have placed its request; the reference is
        // therefore held until this answer is read.
        if (firstWaiting == count && obstacle->isWaitingForTileCache()) {
            firstWaiting = slot;
        }
        obstacle->release();
    }
    _firstObstacleTurn = firstWaiting == count ? 0 : firstWaiting;
}

void NavMesh::update(float dt)
{
    // A step back in time, or of no finite length, would move every agent
    // against its velocity or without end.
    if (!(dt >= 0.0f) || !std::isfinite(dt)) {
        return;
    }
    // A callback may replace the scene's mesh.
    retain();
    // Components hand over their changes before the crowd and the tile cache step, and read
    // results only after both. As the crowd moves first, it meets tiles rebuilt by this tile cache
    // step in the next update.
    _obstacleRequests->retryRemovals();
    forEachEntry(_agents, [dt](NavMeshAgent* agent) { agent->preUpdate(dt); });
    preUpdateObstacles(dt);
    _crowd->update(dt, nullptr);
    _tileCache->update(dt, _navMesh);
    forEachEntry(_agents, [dt](NavMeshAgent* agent) { agent->postUpdate(dt); });
    forEachEntry(_obstacles, [dt](NavMeshObstacle* obstacle) { obstacle->postUpdate(dt); });
    release();
}

} // namespace kite
