// The navigation components and the tile cache used as a game would misuse
// them: components taken off their nodes, obstacles that move every frame,
// come and go outside the mesh or cannot be placed, and tile-cache files
// whose tiles do not decompress.

#include "../../support/LoggedLines.h"
#include "NavMeshSceneStage.h"

#include "console/Log.h"
#include "navmesh/NavMeshAgent.h"
#include "navmesh/NavMeshGeometry.h"
#include "navmesh/NavMeshObstacle.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourTileCache.h>
#include <DetourTileCacheBuilder.h>
#include <lz4.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <utility>

using namespace kite;
using kite::test::buildFloorTileCacheFile;
using kite::test::floorGeometry;
using kite::test::NavMeshFiles;

namespace {
// Enough updates for every request the tile cache refused to be taken:
// one update takes 64 requests.
constexpr int kSettleFrames = 10;

// The log forwarder is installed after the stage base has been built, so lines logged while the
// stage loads its mesh are not among those a test sees. Helpers here look into Detour's own
// structures, because the components' ids alone do not show whether an entry is stale, duplicated
// or left behind.
class NavMeshMisuseTest : public ::testing::Test, protected kite::test::NavMeshSceneStage {
protected:
    NavMeshMisuseTest() : NavMeshSceneStage("misuse")
    {
        // The list is shared by all tests, so lines kept by an earlier one are dropped first.
        kite::test::loggedLines.clear();
        setLogForwarder(kite::test::keepLoggedLine);
    }

    // Stops later tests from adding to the shared list.
    ~NavMeshMisuseTest() override { setLogForwarder(nullptr); }

    template <typename Entry>
    static bool listedIn(const std::vector<Entry*>& list, const Entry* entry)
    {
        // Compares addresses and never follows them, so it may be asked about a component that has
        // already been freed.
        return std::find(list.begin(), list.end(), entry) != list.end();
    }

    // Tile-cache obstacles holding a slot: being added, added or being
    // removed.
    int liveObstacles() const
    {
        const dtTileCache* cache = mesh->getTileCache();
        int live = 0;
        // The count is the capacity of the obstacle array, not the number in use, so free slots
        // are told apart by their state.
        for (int i = 0; i < cache->getObstacleCount(); ++i) {
            live += cache->getObstacle(i)->state != DT_OBSTACLE_EMPTY;
        }
        return live;
    }

    // Whether the obstacle is in the tile cache, not being removed.
    bool inTileCache(const NavMeshObstacle* obstacle) const
    {
        // Cast to the unsigned reference type, -1 would become a reference with all bits set, so
        // it is ruled out before the lookup.
        if (obstacle->getObstacleId() == -1) {
            return false;
        }
        const dtTileCacheObstacle* entry =
            mesh->getTileCache()->getObstacleByRef(static_cast<dtObstacleRef>(obstacle->getObstacleId()));
        // The lookup gives null for a reference whose slot has since been reused. An entry being
        // removed is still found, but does not count as present.
        return entry && (entry->state == DT_OBSTACLE_PROCESSING || entry->state == DT_OBSTACLE_PROCESSED);
    }

    // In the tile cache where its node is.
    bool atItsNode(const NavMeshObstacle* obstacle) const
    {
        // Also guarantees that the lookup below finds an entry to read the position from.
        if (!inTileCache(obstacle)) {
            return false;
        }
        const float* at =
            mesh->getTileCache()->getObstacleByRef(static_cast<dtObstacleRef>(obstacle->getObstacleId()))->cylinder.pos;
        const Vec3 node = obstacle->getOwner()->getPosition3D();
        // The comparison is exact, so the tile cache must hold the very floats of the node, and a
        // NaN position never matches. The position is relative to the parent, so this fits nodes
        // whose parent adds no transform of its own.
        return at[0] == node.x && at[1] == node.y && at[2] == node.z;
    }

    // The box the mesh's tiles fill, and its diagonal.
    struct MeshBox {
        float low[3] = {};
        float high[3] = {};
        float diagonal() const
        {
            return std::sqrt(dtSqr(high[0] - low[0]) + dtSqr(high[1] - low[1]) + dtSqr(high[2] - low[2]));
        }
    };
    MeshBox meshBox() const
    {
        const dtTileCache* cache = mesh->getTileCache();
        MeshBox box;
        bool first = true;
        for (int i = 0; i < cache->getTileCount(); ++i) {
            const dtTileCacheLayerHeader* header = cache->getTile(i)->header;
            // Tile slots without a tile have no header.
            if (!header) {
                continue;
            }
            for (int axis = 0; axis < 3; ++axis) {
                // The first tile sets the box instead of widening it: starting from the zeros, a
                // mesh lying between 5 and 10 would get a box from 0 to 10.
                box.low[axis] = first ? header->bmin[axis] : std::min(box.low[axis], header->bmin[axis]);
                box.high[axis] = first ? header->bmax[axis] : std::max(box.high[axis], header->bmax[axis]);
            }
            first = false;
        }
        return box;
    }

    // The tile coordinates the tile cache walks for a box, whether a tile
    // is there or not: the work of taking, rebuilding around or removing an
    // obstacle of that box.
    double tileCoordinatesOf(const float* low, const float* high) const
    {
        const dtTileCacheParams* params = mesh->getTileCache()->getParams();
        double count = 1.0;
        // Tiles lie on the ground plane, so x and z count and the height, axis 1, does not.
        for (const auto& [axis, cells] : {std::pair{0, params->width}, std::pair{2, params->height}}) {
            const double tile = static_cast<double>(cells) * params->cs;
            // Both end tiles are included: with tiles of 5 and an origin of 0, a box from 1 to 11
            // gives floor(2.2) - floor(0.2) + 1 = 3 on that axis. Counting in double keeps boxes
            // millions of units wide from overflowing an integer.
            count *= std::floor((high[axis] - params->orig[axis]) / tile) -
                     std::floor((low[axis] - params->orig[axis]) / tile) + 1.0;
        }
        return count;
    }

    // What the tile cache walks for the obstacle as it holds it.
    double tileCoordinatesWalked(const NavMeshObstacle* obstacle) const
    {
        dtTileCache* cache = mesh->getTileCache();
        float low[3];
        float high[3];
        // The obstacle must be in the tile cache, since the reference found is used without a null
        // check; callers assert inTileCache() first.
        cache->getObstacleBounds(cache->getObstacleByRef(static_cast<dtObstacleRef>(obstacle->getObstacleId())), low,
                                 high);
        return tileCoordinatesOf(low, high);
    }

    // The most an obstacle fitted to the mesh may cost: the coordinates of
    // the mesh's box grown by kFittedReach diagonals on every side (a
    // cylinder centred far off keeps its edge over the mesh from a few
    // dozen diagonals away).
    double fittedObstacleBound() const
    {
        MeshBox grown = meshBox();
        const float reach = kFittedReach * grown.diagonal();
        for (int axis = 0; axis < 3; ++axis) {
            grown.low[axis] -= reach;
            grown.high[axis] += reach;
        }
        return tileCoordinatesOf(grown.low, grown.high);
    }
    static constexpr float kFittedReach = 40.0f;

    // The sizes and ranges whose boxes the crowd walks cell by cell each
    // update reach no further than the mesh's diagonal (or the tile cache's
    // own walkable radius, when larger).
    void expectCrowdWithinTheMesh(const NavMeshAgent* agent) const
    {
        const dtCrowdAgent* crowdAgent = mesh->getCrowd()->getAgent(agent->getAgentId());
        // A failed ASSERT returns from this helper alone; the test that called it goes on.
        ASSERT_NE(crowdAgent, nullptr);
        const float reach = std::max(meshBox().diagonal(), mesh->getTileCache()->getParams()->walkableRadius);
        // Leaves room for float rounding in proportion to the size compared.
        const float tolerance = reach * 1e-5f;
        EXPECT_LE(crowdAgent->params.radius, reach + tolerance);
        EXPECT_LE(crowdAgent->params.collisionQueryRange, reach + tolerance);
        EXPECT_LE(crowdAgent->params.pathOptimizationRange, reach + tolerance);
    }

    bool logged(const std::string& part) const
    {
        // Finds the text in any line kept so far, so a test that expects a new message clears the
        // list first.
        return std::any_of(kite::test::loggedLines.begin(), kite::test::loggedLines.end(),
                           [&](const std::string& line) { return line.find(part) != std::string::npos; });
    }
};

// Every way a component leaves a node that is in the scene.
struct ComponentLeaving {
    const char* name;
    std::function<void(Node* node, Component* component)> leave;
};

// The name is copied into a string before the removal, so it does not depend on a component that
// the removal may free. The last entry takes the common parent away, and with it both nodes at
// once.
const ComponentLeaving kComponentLeavings[] = {
    {"the component by pointer", [](Node* node, Component* component) { node->removeComponent(component); }},
    {"the component by name",
     [](Node* node, Component* component) { node->removeComponent(std::string(component->getName())); }},
    {"every component", [](Node* node, Component*) { node->removeAllComponents(); }},
    {"the node", [](Node* node, Component*) { node->removeFromParent(); }},
    {"the node's parent", [](Node* node, Component*) { node->getParent()->removeFromParent(); }},
};

TEST_F(NavMeshMisuseTest, AComponentTakenOffItsNodeOrItsNodeRemovedLeavesTheMeshAtOnce)
{
    ASSERT_NE(mesh, nullptr);
    for (const ComponentLeaving& leaving : kComponentLeavings) {
        SCOPED_TRACE(leaving.name);
        Node* parent = Node::create();
        // Keeps the parent usable after the last kind of leaving has taken it out of the scene.
        parent->retain();
        stage.scene->addChild(parent);
        NavMeshAgent* agent = NavMeshAgent::create(NavMeshAgentParameters{});
        NavMeshObstacle* obstacle = NavMeshObstacle::create(0.5f, 1.0f);
        Node* walker = nodeWith(agent, Vec3(2, 0, 2), parent);
        Node* block = nodeWith(obstacle, Vec3(7, 0, 7), parent);
        agent->moveTo(Vec3(8, 0, 8));
        frames(2);
        // Noted now, because the agent may no longer exist when its crowd slot is looked at.
        const int crowdSlot = agent->getAgentId();
        ASSERT_NE(crowdSlot, -1);
        ASSERT_TRUE(inTileCache(obstacle));

        // The scene's tree and the pool hold the components only through
        // their nodes: a component the mesh still used after this would be
        // read freed.
        leaving.leave(walker, agent);
        // When the parent itself was removed, the obstacle has already left with it, and there is
        // no scene parent to remove a second time.
        if (parent->getParent()) {
            leaving.leave(block, obstacle);
        }
        // Drops the pool's references, so that components held by nothing else are freed here,
        // before the mesh runs again.
        stage.pool.clear();
        EXPECT_FALSE(listedIn(mesh->getAgents(), agent));
        EXPECT_FALSE(listedIn(mesh->getObstacles(), obstacle));
        // The crowd returns the record of a slot whether or not it is in use; the flag tells
        // which.
        EXPECT_FALSE(mesh->getCrowd()->getAgent(crowdSlot)->active) << "the crowd let the agent go";
        // Repeats the two checks as a fatal one: with a freed component still listed, the frames
        // below would use it.
        ASSERT_FALSE(listedIn(mesh->getAgents(), agent) || listedIn(mesh->getObstacles(), obstacle));
        frames(kSettleFrames);
        EXPECT_EQ(liveObstacles(), 0) << "the obstacle's tile-cache entry went with it";
        if (parent->getParent()) {
            parent->removeFromParent();
        }
        parent->release();
    }
}

TEST_F(NavMeshMisuseTest, AComponentAddedToANodeInTheSceneJoinsTheMeshAndLeavesItOnce)
{
    ASSERT_NE(mesh, nullptr);
    Node* node = Node::create();
    node->setPosition3D(Vec3(5, 0, 5));
    stage.scene->addChild(node);
    NavMeshAgent* agent = NavMeshAgent::create(NavMeshAgentParameters{});
    NavMeshObstacle* obstacle = NavMeshObstacle::create(0.5f, 1.0f);
    // The node is already in the scene, so each component has to join the mesh when it is added
    // and not when the node enters.
    node->addComponent(agent);
    node->addComponent(obstacle);
    EXPECT_TRUE(listedIn(mesh->getAgents(), agent));
    EXPECT_TRUE(listedIn(mesh->getObstacles(), obstacle));
    EXPECT_NE(agent->getAgentId(), -1);
    // The agent has its crowd slot at once, while the obstacle is looked for in the tile cache
    // after a frame.
    frames(1);
    EXPECT_TRUE(inTileCache(obstacle));

    // Leaving and entering again through the node, then taken off while out
    // of the scene: one registration at a time, none left behind.
    node->retain();
    node->removeFromParent();
    // The agent is removed while its node is outside, so the node's return must bring back the
    // obstacle alone.
    node->removeComponent(agent);
    stage.scene->addChild(node);
    node->release();
    EXPECT_FALSE(listedIn(mesh->getAgents(), agent));
    EXPECT_TRUE(listedIn(mesh->getObstacles(), obstacle));
    EXPECT_EQ(std::count(mesh->getObstacles().begin(), mesh->getObstacles().end(), obstacle), 1);
    frames(kSettleFrames);
    // Exactly one entry: the one from before the node left is gone, and the one from its return is
    // there.
    EXPECT_EQ(liveObstacles(), 1);
}

TEST_F(NavMeshMisuseTest, AnAgentRemovingItsOwnNodeFromItsMoveCallback)
{
    ASSERT_NE(mesh, nullptr);
    NavMeshAgent* agent = NavMeshAgent::create(NavMeshAgentParameters{});
    nodeWith(agent, Vec3(2, 0, 5));
    // Leaves the scene tree as the holder of the node and its agent, so the removal in the
    // callback can free the agent in the middle of the mesh's update.
    stage.pool.clear();
    int calls = 0;
    agent->moveTo(Vec3(8, 0, 5), [&calls](NavMeshAgent* self, float) {
        ++calls;
        self->getOwner()->removeFromParent();
    });
    frames(3);
    // Three frames ran, but the callback must not be called again once its agent has left.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(std::count(mesh->getAgents().begin(), mesh->getAgents().end(), nullptr), NavMesh::kMaxAgents);
}

TEST_F(NavMeshMisuseTest, AnAgentsMoveCallbackStartingTheNextMove)
{
    ASSERT_NE(mesh, nullptr);
    NavMeshAgent* agent = NavMeshAgent::create(NavMeshAgentParameters{});
    nodeWith(agent, Vec3(2, 0, 5));
    // Captures too large for the function's own storage: the callback's
    // state lives apart from the agent, where replacing it frees it.
    const std::string firstName(100, 'a');
    const std::string nextName(100, 'b');
    std::vector<std::string> calls;
    agent->moveTo(Vec3(8, 0, 5), [&calls, firstName, nextName](NavMeshAgent* self, float) {
        self->moveTo(Vec3(2, 0, 8), [&calls, nextName](NavMeshAgent*, float) { calls.push_back(nextName); });
        // Reads a capture of the callback that the moveTo() above has just replaced, so the
        // running function has to stay alive until it returns.
        calls.push_back(firstName);
    });
    frames(3);
    // The first frame runs the first callback, which installs the second; frames two and three run
    // the second. A fourth entry would mean the new callback ran in the frame that installed it.
    EXPECT_EQ(calls, (std::vector<std::string>{firstName, nextName, nextName}));
}

// The obstacles walk small circles on the floor, each a frame further.
Vec3 circlingPosition(int index, int frame)
{
    // The index shifts the phase so that neighbours do not move in step. Each frame adds 0.05
    // radians, a step of about 0.02 on a circle of radius 0.4.
    const float angle = static_cast<float>(frame) * 0.05f + static_cast<float>(index);
    // Seven circle centres to a row, 1.1 apart: index 39 circles around x = 1.5 + 4 * 1.1 = 5.9
    // and z = 1.5 + 5 * 1.1 = 7.
    return Vec3(1.5f + static_cast<float>(index % 7) * 1.1f + 0.4f * std::cos(angle), 0.0f,
                1.5f + static_cast<float>(index / 7) * 1.1f + 0.4f * std::sin(angle));
}

// The three counts lie around what one update can take: 20 obstacles make 40 requests a frame, 31
// make 62, just under 64, and 40 make 80, so that in the last round requests are refused while the
// obstacles keep moving.
TEST_F(NavMeshMisuseTest, ObstaclesMovingEveryFrameAreNeitherLostNorLeftBehind)
{
    ASSERT_NE(mesh, nullptr);
    // Each move is two requests to the tile cache, which takes 64 an update.
    for (const int count : {20, 31, 40}) {
        SCOPED_TRACE(count);
        std::vector<Node*> nodes;
        std::vector<NavMeshObstacle*> obstacles;
        for (int i = 0; i < count; ++i) {
            obstacles.push_back(NavMeshObstacle::create(0.3f, 1.0f));
            nodes.push_back(nodeWith(obstacles.back(), circlingPosition(i, 0)));
        }
        int lostDuringMoves = 0;
        for (int frame = 1; frame <= 300; ++frame) {
            for (int i = 0; i < count; ++i) {
                nodes[static_cast<std::size_t>(i)]->setPosition3D(circlingPosition(i, frame));
            }
            frames(1);
            // Keeps the worst frame of the 300, so an obstacle that vanishes briefly and comes
            // back is still noticed.
            lostDuringMoves = std::max<int>(
                lostDuringMoves, static_cast<int>(std::count_if(obstacles.begin(), obstacles.end(),
                                                                [&](NavMeshObstacle* o) { return !inTileCache(o); })));
        }
        EXPECT_EQ(lostDuringMoves, 0) << "the most obstacles missing from the tile cache after one frame";
        // Once the nodes stand still, the requests that were put off can catch up; exact positions
        // are checked after that and not during the moves.
        frames(kSettleFrames);
        EXPECT_EQ(std::count_if(obstacles.begin(), obstacles.end(), [&](NavMeshObstacle* o) { return !atItsNode(o); }),
                  0)
            << "obstacles not where their nodes stopped";
        EXPECT_EQ(liveObstacles(), count) << "one tile-cache entry each";

        for (Node* node : nodes) {
            node->removeFromParent();
        }
        // The same mesh serves the next count, so the removals are carried out and checked before
        // it starts.
        frames(kSettleFrames);
        EXPECT_EQ(liveObstacles(), 0) << "stale obstacles after every node is gone";
    }
}

TEST_F(NavMeshMisuseTest, ObstaclesOutsideTheMeshHoldNoSlot)
{
    ASSERT_NE(mesh, nullptr);
    // More obstacles than the mesh's 128, one after another: if each left a slot occupied, the
    // slots would run out before the loop ends.
    for (int i = 0; i < 200; ++i) {
        Node* node = nodeWith(NavMeshObstacle::create(0.5f, 1.0f), Vec3(100.0f + static_cast<float>(i), 0, 100.0f));
        frames(1);
        node->removeFromParent();
        frames(1);
    }
    EXPECT_EQ(liveObstacles(), 0) << "every slot is free";

    // One that leaves the mesh gives its slot back; one inside still gets
    // a real entry.
    NavMeshObstacle* leaving = NavMeshObstacle::create(0.5f, 1.0f);
    Node* node = nodeWith(leaving, Vec3(5, 0, 5));
    frames(1);
    EXPECT_TRUE(inTileCache(leaving));
    // Far off the mesh but still in the scene: the obstacle stays alive and registered, and gives
    // up its tile-cache entry.
    node->setPosition3D(Vec3(50, 0, 50));
    frames(kSettleFrames);
    EXPECT_EQ(leaving->getObstacleId(), -1);
    EXPECT_EQ(liveObstacles(), 0);
    node->setPosition3D(Vec3(4, 0, 4));
    frames(1);
    EXPECT_TRUE(atItsNode(leaving)) << "back on the mesh, it is placed again";
    EXPECT_TRUE(kite::test::loggedLines.empty()) << "an obstacle off the mesh is no fault";
}

TEST_F(NavMeshMisuseTest, RefusedObstacleRequestsAreRetriedAndWhatCannotBePlacedIsLogged)
{
    ASSERT_NE(mesh, nullptr);
    // 100 obstacles in one frame: the tile cache's queue takes 64.
    std::vector<NavMeshObstacle*> obstacles;
    for (int i = 0; i < 100; ++i) {
        obstacles.push_back(NavMeshObstacle::create(0.2f, 1.0f));
        nodeWith(obstacles.back(),
                 Vec3(1.0f + static_cast<float>(i % 10) * 0.8f, 0, 1.0f + static_cast<float>(i / 10) * 0.8f));
    }
    // The queue takes 64 of the 100 requests, so the other 36 have to be asked for again in a
    // later frame.
    frames(kSettleFrames);
    EXPECT_EQ(std::count_if(obstacles.begin(), obstacles.end(), [&](NavMeshObstacle* o) { return !atItsNode(o); }), 0);
    EXPECT_TRUE(kite::test::loggedLines.empty()) << "a full queue is waited out, not reported";

    // Past the mesh's 128 obstacles one is refused, and the log says so.
    for (int i = 100; i < 128; ++i) {
        // Adds 28 more, at x from 1 to 9.1, which brings the total to exactly 128.
        nodeWith(NavMeshObstacle::create(0.1f, 1.0f), Vec3(1.0f + static_cast<float>(i - 100) * 0.3f, 0, 9.0f));
    }
    NavMeshObstacle* extra = NavMeshObstacle::create(0.1f, 1.0f);
    nodeWith(extra, Vec3(9, 0, 5));
    EXPECT_FALSE(listedIn(mesh->getObstacles(), extra));
    // Logged as the obstacle enters the scene, before any frame has run.
    EXPECT_TRUE(logged("not placed")) << "the 129th obstacle";
    frames(kSettleFrames);
    EXPECT_EQ(liveObstacles(), 128);

    // An obstacle at no finite point cannot be placed, and says so; back at
    // a point it is placed.
    obstacles.front()->getOwner()->removeFromParent();
    // Removing one obstacle just before made room among the 128, so the next is turned down for
    // its position and not for a full list. The message from the 129th obstacle has to go too,
    // since it contains the same words.
    kite::test::loggedLines.clear();
    NavMeshObstacle* lost = NavMeshObstacle::create(0.5f, 1.0f);
    Node* node = nodeWith(lost, Vec3(std::numeric_limits<float>::quiet_NaN(), 0, 5));
    frames(kSettleFrames);
    EXPECT_EQ(lost->getObstacleId(), -1);
    EXPECT_TRUE(logged("not placed")) << "no finite point";
    // The 128 from before less the one removed; the obstacle at the NaN position takes no slot.
    EXPECT_EQ(liveObstacles(), 127);
    node->setPosition3D(Vec3(5, 0, 5));
    frames(kSettleFrames);
    EXPECT_TRUE(atItsNode(lost));
}

// The floor's tile-cache file with its first tile's compressed layer
// replaced: the header, then the layer as the given bytes.
std::vector<unsigned char>
floorWithTileData(const std::function<std::vector<unsigned char>(const std::vector<unsigned char>& layer)>& pack)
{
    const std::vector<unsigned char> floor = buildFloorTileCacheFile();
    constexpr std::size_t kFirstRecord = 92;
    int32_t size = 0;
    // Copied bytewise, as a position in a byte vector need not be aligned for an integer. The size
    // is stored 4 bytes into the record and the tile's data begins 8 bytes into it.
    std::memcpy(&size, floor.data() + kFirstRecord + 4, sizeof size);
    const std::size_t data = kFirstRecord + 8;
    // The compressed layer begins after the header's size rounded up to a multiple of 4.
    const std::size_t header = static_cast<std::size_t>(dtAlign4(static_cast<int>(sizeof(dtTileCacheLayerHeader))));
    dtTileCacheLayerHeader layerHeader;
    std::memcpy(&layerHeader, floor.data() + data, sizeof layerHeader);
    // Detour's layer holds three one-byte grids of width by height, so four bytes a cell are more
    // than it unpacks to.
    std::vector<unsigned char> layer(static_cast<std::size_t>(layerHeader.width) * layerHeader.height * 4);
    const int unpacked = LZ4_decompress_safe(
        reinterpret_cast<const char*>(floor.data() + data + header), reinterpret_cast<char*>(layer.data()),
        static_cast<int>(size) - static_cast<int>(header), static_cast<int>(layer.size()));
    // Cuts the buffer to what was unpacked; LZ4 reports failure as a negative number, which
    // becomes an empty layer.
    layer.resize(static_cast<std::size_t>(std::max(unpacked, 0)));

    std::vector<unsigned char> packed = pack(layer);
    // The new file is the old one up to the end of the tile header, then the new layer, then
    // everything that followed the old tile.
    std::vector<unsigned char> file(floor.begin(), floor.begin() + static_cast<std::ptrdiff_t>(data + header));
    const int32_t newSize = static_cast<int32_t>(header + packed.size());
    // The recorded size counts the header as well as the layer and has to match the new layer, or
    // the records after it would be read from the wrong place.
    std::memcpy(file.data() + kFirstRecord + 4, &newSize, sizeof newSize);
    file.insert(file.end(), packed.begin(), packed.end());
    file.insert(file.end(), floor.begin() + static_cast<std::ptrdiff_t>(data) + size, floor.end());
    return file;
}

// FastLZ's first level as literal runs only: a byte of run length - 1
// (at most 32), then the run.
std::vector<unsigned char> fastLZLiterals(const std::vector<unsigned char>& bytes)
{
    std::vector<unsigned char> out;
    // 70 bytes become runs of 32, 32 and 6 with leading bytes 31, 31 and 5, which makes 73 bytes
    // in all.
    for (std::size_t at = 0; at < bytes.size(); at += 32) {
        const std::size_t run = std::min<std::size_t>(32, bytes.size() - at);
        out.push_back(static_cast<unsigned char>(run - 1));
        out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                   bytes.begin() + static_cast<std::ptrdiff_t>(at + run));
    }
    return out;
}

TEST_F(NavMeshMisuseTest, AFileWhoseTilesDoNotDecompressFailsTheCreationWithALogLine)
{
    struct Packing {
        const char* name;
        std::function<std::vector<unsigned char>(const std::vector<unsigned char>&)> pack;
    };
    // Each entry repacks the same valid layer in a form that LZ4 cannot restore, from well-formed
    // data of another codec to a third of the length in bytes of 0xff.
    const Packing packings[] = {
        {"compressed with FastLZ", fastLZLiterals},
        {"not compressed", [](const std::vector<unsigned char>& layer) { return layer; }},
        {"damaged",
         [](const std::vector<unsigned char>& layer) { return std::vector<unsigned char>(layer.size() / 3, 0xff); }},
    };
    for (const Packing& packing : packings) {
        SCOPED_TRACE(packing.name);
        // Each packing has to log the message itself and not pass on the line of the one before.
        kite::test::loggedLines.clear();
        const NavMeshFiles files("undecompressed", floorWithTileData(packing.pack), floorGeometry());
        EXPECT_EQ(NavMesh::create(files.tilePath, files.geometryPath), nullptr);
        EXPECT_TRUE(logged("does not decompress"));
    }

    // The same file with the tile packed by LZ4 again loads.
    const NavMeshFiles files(
        "recompressed", floorWithTileData([](const std::vector<unsigned char>& layer) {
            std::vector<unsigned char> out(static_cast<std::size_t>(LZ4_compressBound(static_cast<int>(layer.size()))));
            // The buffer starts at LZ4's upper bound and is then cut to the bytes really written,
            // so no padding ends up in the tile.
            out.resize(static_cast<std::size_t>(
                LZ4_compress_default(reinterpret_cast<const char*>(layer.data()), reinterpret_cast<char*>(out.data()),
                                     static_cast<int>(layer.size()), static_cast<int>(out.size()))));
            return out;
        }),
        floorGeometry());
    // Shows that rewriting the tile does not spoil the file by itself, so the refusals above come
    // from the packing.
    EXPECT_NE(NavMesh::create(files.tilePath, files.geometryPath), nullptr);
}

// One case of the table below: the name labels its failures, and the function acts on the
// fixture's mesh.
struct NavMeshMisuseRow {
    const char* name;
    std::function<void()> run;
};

// Default parameters with one field changed, the field chosen by a pointer to member, so a refusal
// can be put down to that field.
NavMeshAgentParameters withSize(float NavMeshAgentParameters::*field, float value)
{
    NavMeshAgentParameters parameters;
    parameters.*field = value;
    return parameters;
}

// All cases run on one mesh, one after another. Each is therefore followed by a cleanup and a
// check that no obstacle or agent is left, which also shows that the mesh still works after the
// values it was given.
TEST_F(NavMeshMisuseTest, ValuesPastWhatTheMeshHoldsAreRefusedOrFittedToIt)
{
    ASSERT_NE(mesh, nullptr);
    const std::vector<unsigned char> floor = buildFloorTileCacheFile();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const auto connectionsOf = [&](const char* geometry) {
        NavMesh* loaded = NavMesh::createWithData(floor.data(), floor.size(), geometry);
        // -1 marks a mesh that was not created, apart from 0 for one that loaded without
        // connections.
        return loaded ? loaded->getOffMeshConnections().count : -1;
    };
    // Puts an agent into the scene with a destination already set, so the next frames make it
    // walk.
    const auto walker = [this](const NavMeshAgentParameters& parameters, const Vec3& at) {
        NavMeshAgent* agent = NavMeshAgent::create(parameters);
        nodeWith(agent, at);
        agent->moveTo(Vec3(8, 0, 5));
        return agent;
    };

    const NavMeshMisuseRow rows[] = {
        {"a geometry-set connection with a NaN is left out, its line named",
         [&] {
             EXPECT_EQ(connectionsOf("f floor.obj\nc nan 0 1  9 0 9 0.5 1 0 1\nc 1 0 1  9 0 9 0.5 1 0 1\n"), 1);
             EXPECT_TRUE(logged("line 2 of the geometry set"));
         }},
        {"geometry-set connections past the world or their fields are left out",
         [&] {
             // Each of the first four lines has one value out of range: 1e30, -1, 64 and 70000.
             // The fifth is valid and is the one counted.
             EXPECT_EQ(connectionsOf("c 1e30 0 1  9 0 9 0.5 1 0 1\nc 1 0 1  9 0 9 -1 1 0 1\nc 1 0 1  9 0 9 0.5 1 64 1\n"
                                     "c 1 0 1  9 0 9 0.5 1 0 70000\nc 1 0 1  9 0 9 0.5 1 0 1\n"),
                       1);
             EXPECT_TRUE(logged("line 4 of the geometry set"));
         }},
        {"an obstacle far wider than the mesh costs what the mesh holds and covers it",
         [&] {
             NavMeshObstacle* wide = NavMeshObstacle::create(1e6f, 1.0f);
             Node* node = nodeWith(wide, Vec3(5, 0, 5));
             frames(kSettleFrames);
             ASSERT_TRUE(inTileCache(wide));
             // Taken at its own size, the obstacle would cover a box two million units wide, and
             // every tile coordinate in it would be walked.
             EXPECT_LE(tileCoordinatesWalked(wide), fittedObstacleBound());
             EXPECT_EQ(node->getPosition3D(), Vec3(5, 0, 5));
             EXPECT_EQ(wide->getRadius(), 1e6f) << "the obstacle keeps its own size";
             std::vector<Vec3> path;
             mesh->computePath(Vec3(1, 0, 1), Vec3(9, 0, 9), path);
             // With the whole floor covered, there is no path of even two points.
             EXPECT_LT(path.size(), 2u) << "the floor is cut away";
         }},
        {"an obstacle centred far off the mesh costs what the mesh holds",
         [&] {
             // The centre is ten million units to the left and the radius two units longer than
             // that, so the edge reaches x = 2 on the floor. A float still holds both numbers
             // exactly.
             NavMeshObstacle* far = NavMeshObstacle::create(1e7f + 2.0f, 1.0f);
             nodeWith(far, Vec3(-1e7f, 0, 5));
             frames(kSettleFrames);
             ASSERT_TRUE(inTileCache(far)) << "its edge reaches the floor";
             EXPECT_LE(tileCoordinatesWalked(far), fittedObstacleBound());
         }},
        {"an agent far wider than the mesh with a far query range costs what the mesh holds",
         [&] {
             NavMeshAgentParameters huge;
             huge.radius = 3e4f;
             huge.collisionQueryRange = 3e4f;
             huge.pathOptimizationRange = 3e4f;
             const NavMeshAgent* wide = walker(huge, Vec3(2, 0, 5));
             // An ordinary agent close by, so the crowd has a neighbour to handle along with the
             // huge one.
             walker(NavMeshAgentParameters{}, Vec3(2, 0, 2));
             frames(kSettleFrames);
             expectCrowdWithinTheMesh(wide);
             EXPECT_EQ(wide->getParameters().radius, huge.radius) << "the agent keeps its own size";
         }},
        {"agents with a NaN radius or an infinite speed are refused, and the others walk",
         [&] {
             EXPECT_EQ(NavMeshAgent::create(withSize(&NavMeshAgentParameters::radius, nan)), nullptr);
             EXPECT_EQ(NavMeshAgent::create(withSize(&NavMeshAgentParameters::maxSpeed, inf)), nullptr);
             EXPECT_EQ(NavMeshAgent::create(withSize(&NavMeshAgentParameters::separationWeight, -1.0f)), nullptr);
             EXPECT_TRUE(logged("a radius of nan is refused"));
             NavMeshAgent* steady = walker(NavMeshAgentParameters{}, Vec3(2, 0, 5));
             NavMeshAgent* other = walker(NavMeshAgentParameters{}, Vec3(2, 0, 3));
             // Unlike create(), which returns null, the setters ignore an unusable value and leave
             // the previous one in place.
             other->setRadius(nan);
             other->setMaxSpeed(inf);
             other->setHeight(-2.0f);
             EXPECT_EQ(other->getParameters().radius, NavMeshAgentParameters{}.radius);
             EXPECT_EQ(other->getMaxSpeed(), NavMeshAgentParameters{}.maxSpeed);
             EXPECT_EQ(other->getHeight(), NavMeshAgentParameters{}.height);
             frames(60);
             // A NaN or an infinity that got into the crowd could spread to the other agents, so a
             // second agent's progress is checked too.
             EXPECT_GT(steady->getOwner()->getPosition3D().x, 3.0f) << "the crowd still moves";
         }},
        {"an avoidance type past the crowd's table is refused",
         [&] {
             NavMeshAgent* agent = walker(NavMeshAgentParameters{}, Vec3(2, 0, 5));
             agent->setObstacleAvoidanceType(200);
             EXPECT_EQ(agent->getObstacleAvoidanceType(), NavMeshAgentParameters{}.obstacleAvoidanceType);
             NavMeshAgentParameters filtered;
             // Detour's crowd has 16 query filters, numbered 0 to 15, so 16 is the first number
             // past them.
             filtered.queryFilterType = 16;
             EXPECT_EQ(NavMeshAgent::create(filtered), nullptr);
             frames(2);
             EXPECT_TRUE(logged("obstacle avoidance type of 200"));
         }},
        {"an agent past the crowd's capacity is logged",
         [&] {
             for (int i = 0; i < NavMesh::kMaxAgents; ++i) {
                 // Spaced 0.06 apart, so that all of them fit on the floor in one line.
                 nodeWith(NavMeshAgent::create(NavMeshAgentParameters{}),
                          Vec3(1.0f + 0.06f * static_cast<float>(i), 0, 1));
             }
             // The agents that fill the crowd exactly must not cause the message, so what is found
             // below comes from the extra one.
             EXPECT_FALSE(logged("joins no crowd"));
             NavMeshAgent* extra = NavMeshAgent::create(NavMeshAgentParameters{});
             nodeWith(extra, Vec3(5, 0, 5));
             EXPECT_EQ(extra->getAgentId(), -1);
             EXPECT_TRUE(logged("joins no crowd"));
         }},
        {"a negative frame time moves no agent",
         [&] {
             NavMeshAgent* agent = walker(NavMeshAgentParameters{}, Vec3(2, 0, 5));
             frames(5);
             // Taken after some frames of walking, so the agent is under way and any time added by
             // mistake would show as movement.
             const Vec3 before = agent->getOwner()->getPosition3D();
             mesh->update(-2.0f);
             mesh->update(nan);
             EXPECT_EQ(agent->getOwner()->getPosition3D(), before);
         }},
        {"a move to a target off the mesh is logged once, its callback told so once more and then let go",
         [&] {
             NavMeshAgent* agent = NavMeshAgent::create(NavMeshAgentParameters{});
             nodeWith(agent, Vec3(2, 0, 5));
             int calls = 0;
             NavMeshAgent::MoveStatus seen = NavMeshAgent::MoveStatus::NONE;
             agent->moveTo(Vec3(60, 0, 60), [&](NavMeshAgent* moving, float) {
                 ++calls;
                 seen = moving->getMoveStatus();
             });
             frames(30);
             EXPECT_EQ(seen, NavMeshAgent::MoveStatus::UNREACHABLE);
             // The exact number of calls is left open; what matters is that it no longer grows in
             // the next 30 frames.
             const int called = calls;
             frames(30);
             EXPECT_EQ(calls, called) << "the callback was let go";
             EXPECT_EQ(
                 std::count_if(kite::test::loggedLines.begin(), kite::test::loggedLines.end(),
                               [](const std::string& line) { return line.find("cannot arrive") != std::string::npos; }),
                 1);
             agent->moveTo(Vec3(8, 0, 5));
             frames(2);
             EXPECT_EQ(agent->getMoveStatus(), NavMeshAgent::MoveStatus::UNDERWAY) << "a new target, a new move";
         }},
        {"tile-cache files with tiles or cells too small for a query to cross are refused at once",
         [&] {
             const char* geometry = "c 1 0 1  9 0 9 0.5 1 0 1\n";
             // The unchanged file loads with this geometry, so each refusal below is due to the
             // one value overwritten.
             ASSERT_NE(NavMesh::createWithData(floor.data(), floor.size(), geometry), nullptr);
             // Where the file keeps the tile width, the cell size and height.
             // Each is refused by the header's check, before any tile is
             // read or the mesh is made: no query ever walks its tiles.
             for (const std::size_t offset : {std::size_t{24}, std::size_t{52}, std::size_t{56}}) {
                 SCOPED_TRACE("a size of 3e-9 at byte " + std::to_string(offset));
                 kite::test::loggedLines.clear();
                 // A fresh copy each time, so one altered size is tested at a time.
                 std::vector<unsigned char> tiny = floor;
                 const float size = 3e-9f;
                 std::memcpy(tiny.data() + offset, &size, sizeof size);
                 EXPECT_EQ(NavMesh::createWithData(tiny.data(), tiny.size(), geometry), nullptr);
                 EXPECT_TRUE(logged("counts or sizes no usable mesh is built from"));
             }
         }},
        {"an obstacle of radius 0 is logged",
         [&] {
             NavMeshObstacle* flat = NavMeshObstacle::create(0.0f, 1.0f);
             nodeWith(flat, Vec3(5, 0, 5));
             EXPECT_FALSE(inTileCache(flat));
             // The message gives both sizes as numbers, so the text searched for depends on how
             // they are printed.
             EXPECT_TRUE(logged("of radius 0 and height 1 is not placed"));
         }},
        {"an obstacle of negative height is logged",
         [&] {
             NavMeshObstacle* sunk = NavMeshObstacle::create(0.5f, -1.0f);
             nodeWith(sunk, Vec3(5, 0, 5));
             frames(2);
             EXPECT_FALSE(inTileCache(sunk));
             EXPECT_TRUE(logged("of radius 0.5 and height -1 is not placed"));
         }},
    };
    for (const NavMeshMisuseRow& row : rows) {
        SCOPED_TRACE(row.name);
        kite::test::loggedLines.clear();
        // The scene may have children of its own, so the cleanup stops at this count instead of
        // emptying the scene.
        const int64_t before = stage.scene->getChildrenCount();
        // An ASSERT that fails inside a case returns from its lambda alone, so the cleanup below
        // still runs.
        row.run();
        while (stage.scene->getChildrenCount() > before) {
            stage.scene->getChildren().back()->removeFromParent();
        }
        // Frees what the case left in the pool before the mesh is updated again, so the frames run
        // without the removed components.
        stage.pool.clear();
        frames(kSettleFrames);
        EXPECT_EQ(liveObstacles(), 0);
        EXPECT_EQ(std::count(mesh->getAgents().begin(), mesh->getAgents().end(), nullptr), NavMesh::kMaxAgents);
    }
}

} // namespace
