/*
 * Drives nodes on and off a live scene and checks what goes with them: enter and exit order, the
 * attached-node count, timers and actions, and the opacity and colour shown. Tests start a change
 * by adding a node to stage.scene or removing it, and timers move when step() updates the
 * director's scheduler by hand. Results are read from a shared DrawLog that the probe nodes write
 * to, from counters captured by lambdas, or from the node's own getters.
 */
#include "../base/EventStage.h"
#include "DrawProbe.h"

#include "2d/Node.h"
#include "2d/TimingActions.h"
#include "base/Scheduler.h"

#include <gtest/gtest.h>

using namespace kite;
using kite::test::DrawLog;
using kite::test::DrawProbe;

namespace {

// Counts its per-frame updates.
class Counter : public Node {
public:
    static Counter* create() { return createNode<Counter>(); }
    void update(float dt) override
    {
        ++updates;
        Node::update(dt);
    }
    int updates = 0;
};

class NodeLifecycleTest : public ::testing::Test {
protected:
    // Advances the director's scheduler by one frame of 1/60 s, so a test decides exactly when
    // timers and actions can move.
    void step() { stage.director->getScheduler()->update(1.0f / 60); }

    // Before the stage, which may still log while it tears down.
    DrawLog log;
    EventStage stage;
};

TEST_F(NodeLifecycleTest, ParentsRunOnlyAfterTheirChildrenEnteredAndStopBeforeTheyExit)
{
    Node* parent = DrawProbe<Node>::create("p", &log);
    parent->addChild(DrawProbe<Node>::create("a", &log));
    parent->addChild(DrawProbe<Node>::create("b", &log));
    std::vector<std::string> callbacks;
    parent->setOnEnterCallback([&] { callbacks.push_back("enter"); });
    parent->setOnExitCallback([&] { callbacks.push_back("exit"); });

    stage.scene->addChild(parent);
    // Leaving here makes the exit callback run while callbacks, which the lambdas capture by
    // reference, is still in scope. The stage is a fixture member and outlives the locals of the
    // test body.
    parent->removeFromParent();
    EXPECT_EQ(log.joined(), "p enter a enter* b enter* p exit a exit* b exit*");
    EXPECT_EQ(callbacks, (std::vector<std::string>{"enter", "exit"}));
}

TEST_F(NodeLifecycleTest, TransitionFinishedReachesOnlyChildrenOfAFinishedParent)
{
    int finished = 0;
    Node* parent = Node::create();
    // Entering by hand gives a parent that is running but has not been told that its transition
    // finished, a state that lies between the two calls tested here.
    parent->onEnter();
    Node* early = Node::create();
    early->setOnEnterTransitionDidFinishCallback([&] { ++finished; });
    parent->addChild(early);
    EXPECT_EQ(finished, 0);

    // The parent hands the signal to the children it has, so early counts 1. The child added
    // afterwards gets it during addChild, which makes 2.
    parent->onEnterTransitionFinished();
    EXPECT_EQ(finished, 1);
    Node* late = Node::create();
    late->setOnEnterTransitionDidFinishCallback([&] { ++finished; });
    parent->addChild(late);
    EXPECT_EQ(finished, 2);
    // Pairs the direct onEnter above, since this parent is in no scene whose removal would make it
    // leave.
    parent->onExit();
}

TEST_F(NodeLifecycleTest, AttachedCountFollowsWholeSubtrees)
{
    Node* root = Node::create();
    root->addChild(Node::create());
    root->getChildren().at(0)->addChild(Node::create());
    // The count is static and shared by all nodes, so it is compared with a starting value and not
    // with zero. Root, child and grandchild add 3.
    const int before = Node::getAttachedNodeCount();
    stage.scene->addChild(root);
    EXPECT_EQ(Node::getAttachedNodeCount(), before + 3);
    root->removeFromParent();
    EXPECT_EQ(Node::getAttachedNodeCount(), before);
}

TEST_F(NodeLifecycleTest, TimersAndActionsWaitOffStageAndSurviveARemovalWithoutCleanup)
{
    Node* node = Node::create();
    // Keeps the node alive through two removals from its parents; the release at the end gives
    // this reference back.
    node->retain();
    int fired = 0;
    node->schedule([&](float) { ++fired; }, "tick");
    // The six steps of this test add up to 0.1 s, so a delay of 10 s cannot run out by itself and
    // a count of 0 at the end has to come from cleanup.
    node->runAction(DelayTime::create(10));
    step();
    step();
    EXPECT_EQ(fired, 0) << "registered while detached, so paused";

    stage.scene->addChild(node);
    step();
    step();
    // How often the timer fired is left open. The value serves as a baseline: an equal count later
    // means paused, a higher one means resumed.
    const int onStage = fired;
    EXPECT_GT(onStage, 0);

    // Passing false pauses the timer and the action but leaves both registered, which is why they
    // are still found below.
    node->removeFromParentAndCleanup(false);
    step();
    EXPECT_EQ(fired, onStage);
    EXPECT_TRUE(node->isScheduled("tick"));
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);

    Node* elsewhere = Node::create();
    stage.scene->addChild(elsewhere);
    elsewhere->addChild(node);
    step();
    EXPECT_GT(fired, onStage) << "resumed where it stopped";

    node->removeFromParent();
    EXPECT_FALSE(node->isScheduled("tick")) << "cleanup removes timers";
    EXPECT_EQ(node->getNumberOfRunningActions(), 0) << "and actions";
    node->release();
}

TEST_F(NodeLifecycleTest, ScheduleUpdateRegistersOnce)
{
    Counter* node = Counter::create();
    stage.scene->addChild(node);
    node->scheduleUpdate();
    // A second registration would make the next step count 2 updates instead of 1.
    node->scheduleUpdate();
    step();
    EXPECT_EQ(node->updates, 1);
    node->unscheduleUpdate();
    step();
    EXPECT_EQ(node->updates, 1);

    // No step runs before the lookup, so even a timer without delay is still pending, and
    // unschedule removes it before it can fire.
    node->scheduleOnce([](float) {}, 0.0f, "once");
    EXPECT_TRUE(node->isScheduled("once"));
    node->unschedule("once");
    EXPECT_FALSE(node->isScheduled("once"));
}

TEST_F(NodeLifecycleTest, ReplacingAManagerTakesTheNodeOffTheOldOne)
{
    Node* node = Node::create();
    stage.scene->addChild(node);
    node->schedule([](float) {}, "k");
    // The test owns the reference that new returns and gives it up on its last line.
    auto* scheduler = new Scheduler;
    node->setScheduler(scheduler);
    EXPECT_FALSE(stage.director->getScheduler()->isScheduled("k", node));
    node->setScheduler(scheduler);
    EXPECT_EQ(node->getScheduler(), scheduler) << "setting the held one again keeps it";
    scheduler->release();
}

TEST_F(NodeLifecycleTest, OpacityAndColourCascadeThroughEnabledParents)
{
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    child->setOpacity(128);
    parent->setCascadeOpacityEnabled(true);
    parent->setOpacity(128);
    EXPECT_EQ(child->getDisplayedOpacity(), 64) << "128 x 128 / 255 = 64.25, truncated";
    // The child's own 128 is stored apart from the displayed value, so an opaque parent brings it
    // back: 128 x 255 / 255 = 128.
    parent->setOpacity(255);
    EXPECT_EQ(child->getDisplayedOpacity(), 128);

    Node* late = Node::create();
    late->setOpacity(200);
    // 200 x 51 / 255 = 40, worked out while late is being added and without a further setOpacity.
    parent->setOpacity(51);
    parent->addChild(late);
    EXPECT_EQ(late->getDisplayedOpacity(), 40) << "a new child shows the product at once";

    parent->setCascadeOpacityEnabled(false);
    EXPECT_EQ(child->getDisplayedOpacity(), 128);

    parent->setCascadeColorEnabled(true);
    parent->setColor(Color3B(255, 0, 0));
    // Each channel is multiplied by the parent's: red 128 x 255 / 255 = 128, green and blue 128 x
    // 0 / 255 = 0.
    child->setColor(Color3B(128, 128, 128));
    EXPECT_EQ(child->getDisplayedColor(), Color3B(128, 0, 0));
    parent->setCascadeColorEnabled(false);
    EXPECT_EQ(child->getDisplayedColor(), Color3B(128, 128, 128));
    EXPECT_EQ(parent->getDisplayedColor(), Color3B(255, 0, 0));
}

TEST_F(NodeLifecycleTest, HeldObjectsCanBeSetAgain)
{
    Node* node = Node::create();
    Node* object = Node::create();
    node->setUserObject(object);
    node->setUserObject(node->getUserObject());
    // One reference dates from creation and one is held by the node. Setting the held object again
    // must neither add a third nor drop the node's own.
    EXPECT_EQ(object->getReferenceCount(), 2);
    node->setName("self");
    node->setName(node->getName());
    Node* parent = Node::create();
    parent->addChild(node);
    EXPECT_EQ(parent->getChildByName("self"), node);
}

} // namespace
