/*
 * Runs navigation agents and obstacles in a real scene and checks what reaches Detour's crowd and
 * tile cache. The stage base supplies the mesh, the scene and the helpers that put a component on
 * a node and run frames. Entering the scene gives a component an id and leaving it sets the id
 * back to -1, while changed settings and positions are carried over by the frames that follow. The
 * tests therefore run frames between a change and its check.
 */
#include "NavMeshSceneStage.h"

#include "2d/Camera.h"
#include "2d/Node.h"
#include "navmesh/NavMeshAgent.h"
#include "navmesh/NavMeshDebugDraw.h"
#include "navmesh/NavMeshObstacle.h"
#include "renderer/Renderer.h"

#include <DetourCrowd.h>
#include <DetourTileCache.h>

#include <gtest/gtest.h>

#include <algorithm>

using namespace kite;

namespace {

class NavMeshAgentTest : public ::testing::Test, protected kite::test::NavMeshSceneStage {
protected:
    NavMeshAgentTest() : NavMeshSceneStage("agents") {}

    bool listed(const NavMeshAgent* agent) const
    {
        // Compares pointers over the mesh's agent slots, where a free slot is a null entry.
        return std::find(mesh->getAgents().begin(), mesh->getAgents().end(), agent) != mesh->getAgents().end();
    }
};

TEST_F(NavMeshAgentTest, AnAgentWalksToItsDestinationAndFacesItsWay)
{
    ASSERT_NE(mesh, nullptr);
    NavMeshAgent* agent = NavMeshAgent::create(NavMeshAgentParameters{});
    EXPECT_FLOAT_EQ(agent->getRadius(), 0.6f);
    EXPECT_FLOAT_EQ(agent->getHeight(), 2.0f);
    EXPECT_FLOAT_EQ(agent->getMaxSpeed(), 3.5f);
    Node* node = nodeWith(agent, Vec3(2, 0, 5));
    ASSERT_NE(agent->getAgentId(), -1);
    float lastTime = 0.0f;
    agent->moveTo(Vec3(8, 0, 5), [&](NavMeshAgent*, float total) { lastTime = total; });
    // At 3.5 units a second the agent could cover at most about 3.5 units in this second, so
    // passing x = 3 from x = 2 leaves room for speeding up.
    frames(60);
    EXPECT_GT(node->getPosition3D().x, 3.0f) << "it walked towards x = 8";
    EXPECT_NEAR(node->getPosition3D().z, 5.0f, 0.5f);
    EXPECT_GT(lastTime, 0.9f);
    // Walking along +x, the node's +z axis was turned onto +x.
    Vec3 facing;
    node->getNodeToParentTransform().transformVector(Vec3(0, 0, 1), &facing);
    EXPECT_GT(facing.x, 0.9f);

    agent->setMaxSpeed(1.0f);
    frames(1);
    EXPECT_FLOAT_EQ(mesh->getCrowd()->getAgent(agent->getAgentId())->params.maxSpeed, 1.0f)
        << "the new speed reached the crowd";

    // The scene's reference goes with removeFromParent(), so this one keeps the node and its agent
    // alive until the scene holds them again.
    node->retain();
    node->removeFromParent();
    EXPECT_EQ(agent->getAgentId(), -1);
    EXPECT_FALSE(listed(agent));
    stage.scene->addChild(node);
    node->release();
    EXPECT_NE(agent->getAgentId(), -1);
    EXPECT_TRUE(listed(agent));
}

TEST_F(NavMeshAgentTest, The129thAgentIsRefusedAndHoldsNoSlot)
{
    ASSERT_NE(mesh, nullptr);
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < 129; ++i) {
        agents.push_back(NavMeshAgent::create(NavMeshAgentParameters{}));
        // Twelve to a row, 0.7 apart: the last one, i = 128, stands at x = 1 + 8 * 0.7 = 6.6 and z
        // = 1 + 10 * 0.7 = 8.
        nodeWith(agents.back(),
                 Vec3(1.0f + static_cast<float>(i % 12) * 0.7f, 0, 1.0f + static_cast<float>(i / 12) * 0.7f));
    }
    EXPECT_NE(agents[127]->getAgentId(), -1);
    EXPECT_EQ(agents[128]->getAgentId(), -1);
    EXPECT_FALSE(listed(agents[128]));
    // No null entry is left, so the first 128 agents fill every slot.
    EXPECT_EQ(std::count(mesh->getAgents().begin(), mesh->getAgents().end(), nullptr), 0);
    // Further frames must not let the refused agent in either.
    frames(2);
    EXPECT_EQ(agents[128]->getAgentId(), -1);

    agents[0]->getOwner()->removeFromParent();
    // The refused agent leaves too, with an id of -1, which must not disturb the slot that agent 0
    // has just freed.
    agents[128]->getOwner()->removeFromParent();
    Node* late = nodeWith(NavMeshAgent::create(NavMeshAgentParameters{}), Vec3(5, 0, 5));
    EXPECT_NE(static_cast<NavMeshAgent*>(late->getComponent(NavMeshAgent::componentName()))->getAgentId(), -1)
        << "a freed slot takes the next agent";
}

TEST_F(NavMeshAgentTest, AnObstacleThatMovesOrGrowsIsAddedAgain)
{
    ASSERT_NE(mesh, nullptr);
    NavMeshObstacle* obstacle = NavMeshObstacle::create(0.5f, 1.0f);
    Node* node = nodeWith(obstacle, Vec3(5, 0, 5));
    // The id is the tile cache's obstacle reference. Detour puts a counter into it that changes
    // when a slot is reused, so an obstacle added again gets a different id even in the same slot.
    const int first = obstacle->getObstacleId();
    ASSERT_NE(first, -1);
    frames(2);
    EXPECT_EQ(obstacle->getObstacleId(), first) << "unchanged, it stays";

    node->setPosition3D(Vec3(6, 0, 5));
    frames(1);
    const int moved = obstacle->getObstacleId();
    EXPECT_NE(moved, first);
    const dtTileCacheObstacle* entry = mesh->getTileCache()->getObstacleByRef(static_cast<dtObstacleRef>(moved));
    ASSERT_NE(entry, nullptr);
    EXPECT_FLOAT_EQ(entry->cylinder.pos[0], 6.0f);

    obstacle->setRadius(1.0f);
    frames(1);
    EXPECT_NE(obstacle->getObstacleId(), moved);
    // Looked up again, because the entry fetched before belongs to the reference that the new
    // radius replaced.
    entry = mesh->getTileCache()->getObstacleByRef(static_cast<dtObstacleRef>(obstacle->getObstacleId()));
    ASSERT_NE(entry, nullptr);
    EXPECT_FLOAT_EQ(entry->cylinder.radius, 1.0f);
    EXPECT_FLOAT_EQ(node->getPosition3D().x, 6.0f);

    node->removeFromParent();
    EXPECT_EQ(obstacle->getObstacleId(), -1);
}

TEST_F(NavMeshAgentTest, TheSceneDrawsTheMeshAfterItsNavigationDebugCamera)
{
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(stage.scene->getNavMesh(), mesh);
    mesh->setDebugDrawEnabled(true);
    Renderer* renderer = stage.director->getRenderer();
    // Debug drawing is enabled here, but without a debug camera the scene must not even collect
    // batches.
    stage.scene->render(renderer, Mat4::IDENTITY, nullptr);
    EXPECT_TRUE(mesh->getDebugDraw().getBatches().empty()) << "no navigation debug camera yet";

    stage.scene->setNavMeshDebugCamera(stage.scene->getDefaultCamera());
    stage.scene->render(renderer, Mat4::IDENTITY, nullptr);
    EXPECT_FALSE(mesh->getDebugDraw().getBatches().empty());
    stage.scene->setNavMeshDebugCamera(nullptr);
}

} // namespace
