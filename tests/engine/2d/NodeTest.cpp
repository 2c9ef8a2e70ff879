/*
 * Checks how a node keeps its children and how a scene keeps its cameras: sorting, lookup by tag
 * and name, running state, the way up to the scene and camera order by depth. The fixture builds
 * small named trees and reads them back as one string of joined names, so an order can be compared
 * at a glance. Adding or moving a child does not sort the list by itself, so tests call
 * sortAllChildren before they read a sorted order.
 */
#include "../base/EventStage.h"

#include "2d/Camera.h"
#include "2d/Node.h"
#include "2d/Scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kite;

namespace {

class NodeTest : public ::testing::Test {
protected:
    Node* add(Node* parent, int z, const std::string& name)
    {
        Node* node = Node::create();
        node->setName(name);
        parent->addChild(node, z);
        return node;
    }

    // Reads the list in its stored order and does not sort it, so the result also shows whether a
    // sort has taken place.
    static std::string names(Node* parent)
    {
        std::string out;
        for (Node* child : parent->getChildren()) {
            out += child->getName();
        }
        return out;
    }

    EventStage stage;
};

TEST_F(NodeTest, ChildrenSortLazilyByZOrderThenArrival)
{
    Node* parent = Node::create();
    add(parent, 0, "a");
    add(parent, -1, "b");
    Node* c = add(parent, 0, "c");
    EXPECT_EQ(names(parent), "abc") << "insertion order until sorted";
    // b has z-order -1 and moves to the front; a and c tie at 0 and stay in order of arrival.
    parent->sortAllChildren();
    EXPECT_EQ(names(parent), "bac");

    // Equal z-order: the child moved last goes after its sibling.
    parent->reorderChild(parent->getChildByName("a"), 0);
    parent->sortAllChildren();
    EXPECT_EQ(names(parent), "bca");

    // Changing the z-order on the child itself must also mark the parent's list for sorting: -5
    // comes before b at -1 and a at 0.
    c->setLocalZOrder(-5);
    parent->sortAllChildren();
    EXPECT_EQ(names(parent), "cba");
    EXPECT_EQ(c->getLocalZOrder(), -5);
}

TEST_F(NodeTest, AddChildFormsKeepTagOrName)
{
    Node* parent = Node::create();
    Node* child = Node::create();
    child->setTag(7);
    child->setName("kept");
    parent->addChild(child);
    EXPECT_EQ(parent->getChildByTag(7), child);
    EXPECT_EQ(parent->getChildByName("kept"), child);
    EXPECT_EQ(parent->getChildByName("kep"), nullptr);
    EXPECT_EQ(child->getParent(), parent);

    Node* other = Node::create();
    other->setName("named");
    // This form replaces the tag but leaves the name alone, while the short form above keeps both.
    parent->addChild(other, 0, 9);
    EXPECT_EQ(other->getTag(), 9);
    EXPECT_EQ(other->getName(), "named");

    parent->removeChildByTag(7);
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_EQ(parent->getChildrenCount(), 1);
    EXPECT_EQ(Node::create()->getDescription(), "<Node | Tag = -1");
}

TEST_F(NodeTest, RunningStateFollowsTheStage)
{
    Node* parent = Node::create();
    Node* child = add(parent, 0, "child");
    EXPECT_FALSE(child->isRunning());
    const int attached = Node::getAttachedNodeCount();

    stage.scene->addChild(parent);
    EXPECT_TRUE(parent->isRunning());
    EXPECT_TRUE(child->isRunning());
    EXPECT_EQ(Node::getAttachedNodeCount(), attached + 2);

    Node* late = add(parent, 0, "late");
    EXPECT_TRUE(late->isRunning()) << "a child added to a running node enters at once";

    // Without this reference the removal could free the parent before its state is read.
    parent->retain();
    parent->removeFromParentAndCleanup(false);
    EXPECT_FALSE(parent->isRunning());
    EXPECT_FALSE(late->isRunning());
    // The count had grown by 3 with late, and one removal takes the whole subtree off again.
    EXPECT_EQ(Node::getAttachedNodeCount(), attached);
    parent->release();
}

TEST_F(NodeTest, GetSceneFindsOnlyASceneRoot)
{
    Node* inScene = add(stage.scene, 0, "n");
    Node* deep = add(inScene, 0, "d");
    EXPECT_EQ(deep->getScene(), stage.scene);
    // The search answers with the root above a node if that root is a scene. A scene asking for
    // its own gets null, as does a node under a plain root.
    EXPECT_EQ(stage.scene->getScene(), nullptr);
    Node* loose = Node::create();
    EXPECT_EQ(add(loose, 0, "x")->getScene(), nullptr);
}

TEST_F(NodeTest, SceneKeepsItsDefaultCameraAndSortsCamerasByDepth)
{
    Scene* scene = stage.scene;
    ASSERT_EQ(scene->getCameras().size(), 1u);
    Camera* defaultCamera = scene->getDefaultCamera();
    EXPECT_EQ(scene->getCameras()[0], defaultCamera);
    EXPECT_EQ(defaultCamera->getDepth(), 0);
    EXPECT_EQ(defaultCamera->getCameraFlag(), CameraFlag::DEFAULT);

    Camera* far = Camera::create();
    far->setDepth(2);
    Camera* near = Camera::create();
    near->setDepth(-1);
    Camera* alsoNear = Camera::create();
    alsoNear->setDepth(-1);
    scene->addChild(far);
    scene->addChild(near);
    scene->addChild(alsoNear);
    // Ascending depth: -1, -1, 0, 2. The two cameras at -1 keep the order in which they were
    // added.
    EXPECT_EQ(scene->getCameras(), (std::vector<Camera*>{near, alsoNear, defaultCamera, far}));
    // The render order follows the depth: the two values differ by 3, just as depths 2 and -1 do.
    EXPECT_EQ(far->getRenderOrder(), 32514);
    EXPECT_EQ(near->getRenderOrder(), 32511);

    // A depth changed after the camera joined the scene must still lead to a new sort; -2 now
    // comes before both cameras at -1.
    far->setDepth(-2);
    EXPECT_EQ(scene->getCameras().front(), far);

    // On a scene this spares the default camera, and the cameras that go also leave the camera
    // list.
    scene->removeAllChildren();
    EXPECT_EQ(scene->getChildrenCount(), 1);
    EXPECT_EQ(scene->getChildren().at(0), defaultCamera);
    EXPECT_EQ(scene->getCameras(), std::vector<Camera*>{defaultCamera});

    scene->setTag(5);
    EXPECT_EQ(scene->getDescription(), "<Scene | tag = 5>");
}

} // namespace
