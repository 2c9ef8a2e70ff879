/*
 * Checks a node that keeps a second, protected list of children beside the ordinary one. The tests
 * fill both lists and compare how each takes part in drawing, fading, masks, removal, entering and
 * leaving. Draw order and lifecycle are read from the log that the probes share; the other tests
 * ask the children directly.
 */
#include "../base/EventStage.h"
#include "DrawProbe.h"

#include "2d/ProtectedNode.h"

#include <gtest/gtest.h>

using namespace kite;
using kite::test::DrawLog;
using kite::test::DrawProbe;

namespace {

class ProtectedNodeTest : public ::testing::Test {
protected:
    Node* probe(const std::string& name) { return DrawProbe<Node>::create(name, &log); }

    // Members are destroyed in reverse order, so the log outlives the stage and can still take
    // entries while the stage tears down.
    DrawLog log;
    EventStage stage;
};

TEST_F(ProtectedNodeTest, ProtectedChildrenInterleaveByZOrder)
{
    auto* node = DrawProbe<ProtectedNode>::create("N", &log);
    node->addChild(probe("o-1"), -1);
    node->addChild(probe("o0"), 0);
    node->addChild(probe("o2"), 2);
    node->addProtectedChild(probe("p-1"), -1);
    node->addProtectedChild(probe("p0"), 0);
    node->addProtectedChild(probe("p1"), 1);
    node->visit(stage.director->getRenderer(), Mat4::IDENTITY, 0);
    // Negative z-orders come before N, the ordinary child first on a tie. After N the protected
    // children precede the ordinary ones, so p1 is drawn before o0 despite its higher z-order.
    EXPECT_EQ(log.joined(), "o-1 p-1 N p0 p1 o0 o2");
}

TEST_F(ProtectedNodeTest, ProtectedChildrenAlwaysFadeWithTheirNode)
{
    ProtectedNode* node = ProtectedNode::create();
    Node* own = Node::create();
    Node* added = Node::create();
    node->addProtectedChild(own);
    node->addChild(added);
    node->setOpacity(128);
    EXPECT_EQ(own->getDisplayedOpacity(), 128) << "cascade off, yet the protected child fades";
    EXPECT_EQ(added->getDisplayedOpacity(), 255);
    node->setColor(Color3B(0, 255, 0));
    EXPECT_EQ(own->getDisplayedColor(), Color3B(0, 255, 0));
    EXPECT_EQ(added->getDisplayedColor(), Color3B(255, 255, 255));
    node->setCascadeOpacityEnabled(true);
    // Switching the cascade off puts children back to their own opacity, and here that includes
    // the protected one.
    node->setCascadeOpacityEnabled(false);
    EXPECT_EQ(own->getDisplayedOpacity(), 255);
}

TEST_F(ProtectedNodeTest, ListsStaySeparateForOrderRemovalAndMasks)
{
    ProtectedNode* node = ProtectedNode::create();
    Node* own = Node::create();
    Node* added = Node::create();
    node->addProtectedChild(own, 0, 7);
    node->addChild(added);
    EXPECT_EQ(node->getProtectedChildByTag(7), own);
    EXPECT_EQ(own->getParent(), node);

    // Global z-order is passed on to protected children and not to ordinary ones.
    node->setGlobalZOrder(5);
    EXPECT_EQ(own->getGlobalZOrder(), 5);
    EXPECT_EQ(added->getGlobalZOrder(), 0);
    node->setCameraMask(4);
    EXPECT_EQ(own->getCameraMask(), 4);

    // Empties the ordinary list alone; protected children have their own removal calls.
    node->removeAllChildren();
    EXPECT_EQ(node->getProtectedChildren().size(), 1);
    node->removeProtectedChildByTag(7);
    EXPECT_TRUE(node->getProtectedChildren().empty());
    EXPECT_EQ(own->getParent(), nullptr);
}

TEST_F(ProtectedNodeTest, LifecycleReachesProtectedChildrenAfterOrdinaryOnes)
{
    auto* node = DrawProbe<ProtectedNode>::create("N", &log);
    node->addProtectedChild(probe("p"));
    node->addChild(probe("o"));
    stage.scene->addChild(node);
    node->removeFromParent();
    // N and its ordinary child come first both ways, so the protected child is the last to enter
    // and the last to exit.
    EXPECT_EQ(log.joined(), "N enter o enter* p enter N exit o exit* p exit*");
}

TEST_F(ProtectedNodeTest, DestroyingTheNodeCleansUpItsProtectedChildren)
{
    ProtectedNode* node = ProtectedNode::create();
    Node* own = Node::create();
    // Keeps the child readable after its node is gone; the last line gives the reference back.
    own->retain();
    node->addProtectedChild(own);
    own->schedule([](float) {}, "tick");
    // The node was never added to a parent, so clearing the pool drops its last reference and
    // destroys it. The child survives on the reference retained above, without its timer and
    // parent.
    stage.pool.clear();
    EXPECT_FALSE(own->isScheduled("tick"));
    EXPECT_EQ(own->getParent(), nullptr);
    own->release();
}

} // namespace
