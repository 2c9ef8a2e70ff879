/*
 * Checks when a node tells its components about being added, entering, updating, exiting and being
 * removed, and how components are filed by name. Recorder writes every notification into a log
 * that the fixture owns, and the tests compare that log as a whole, so order and missing calls
 * count too. step drives one frame through the scheduler, and the stage's scene supplies the
 * running parent.
 */
#include "../base/EventStage.h"

#include "2d/Component.h"
#include "2d/Node.h"
#include "base/Scheduler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kite;

namespace {

// Records its notifications; can remove its owner while it updates.
class Recorder : public Component {
public:
    // The result belongs to the autorelease pool until a node takes it. The log is set before
    // anyone can add the component, because the callbacks use the pointer unchecked and it must
    // outlive them.
    static Recorder* create(const std::string& name, std::vector<std::string>* log)
    {
        auto* r = new Recorder;
        r->setName(name);
        r->_log = log;
        r->autorelease();
        return r;
    }
    void onAdd() override { _log->push_back(getName() + " add"); }
    void onRemove() override { _log->push_back(getName() + " remove"); }
    void onEnter() override { _log->push_back(getName() + " enter"); }
    void onExit() override { _log->push_back(getName() + " exit"); }
    void update(float) override
    {
        _log->push_back(getName() + " update");
        if (removeOwner) {
            getOwner()->removeFromParent();
            // Reads the owner afresh after the removal: it is null only once the component has
            // been detached.
            _log->push_back(getOwner() ? "owner alive" : "owner gone");
        }
    }
    bool removeOwner = false;

private:
    std::vector<std::string>* _log = nullptr;
};

class ComponentTest : public ::testing::Test {
protected:
    void step() { stage.director->getScheduler()->update(1.0f / 60); }

    // Before the stage, which may still log while it tears down.
    std::vector<std::string> log;
    EventStage stage;
};

TEST_F(ComponentTest, ComponentsFollowTheirOwnersLifecycleAndFrames)
{
    Node* node = Node::create();
    Recorder* r = Recorder::create("r", &log);
    EXPECT_TRUE(node->addComponent(r));
    EXPECT_EQ(r->getOwner(), node);
    EXPECT_EQ(node->getComponent("r"), r);
    // The node is not in the scene yet, so this frame leaves no update in the log.
    step();
    stage.scene->addChild(node);
    step();
    // Leaving without cleanup ends in an exit but no remove: the component stays with its node.
    node->removeFromParentAndCleanup(false);
    EXPECT_EQ(log, (std::vector<std::string>{"r add", "r enter", "r update", "r exit"}));
}

TEST_F(ComponentTest, ADuplicateNameIsRefusedWithoutSideEffects)
{
    Node* node = Node::create();
    Recorder* first = Recorder::create("same", &log);
    Recorder* second = Recorder::create("same", &log);
    EXPECT_TRUE(node->addComponent(first));
    EXPECT_FALSE(node->addComponent(second));
    EXPECT_EQ(node->getComponent("same"), first);
    EXPECT_EQ(second->getOwner(), nullptr);
    // The one reference is the autorelease pool's, so the refusal kept none.
    EXPECT_EQ(second->getReferenceCount(), 1);
    EXPECT_FALSE(node->removeComponent(second)) << "only the filed component itself is removed";
    EXPECT_EQ(node->getComponent("same"), first);
}

TEST_F(ComponentTest, RemovalFindsComponentsByTheirNameAtFilingAndStopsTheUpdate)
{
    Node* node = Node::create();
    stage.scene->addChild(node);
    Recorder* r = Recorder::create("old", &log);
    node->addComponent(r);
    // The node goes on filing it under "old". Removal by pointer looks up the current name, so it
    // misses just as "new" does.
    r->setName("new");
    EXPECT_FALSE(node->removeComponent(r));
    EXPECT_FALSE(node->removeComponent("new"));
    EXPECT_FALSE(Node::create()->removeComponent("old")) << "no container";

    r->retain();
    EXPECT_TRUE(node->removeComponent("old"));
    EXPECT_EQ(r->getOwner(), nullptr);
    EXPECT_EQ(r->getReferenceCount(), 2) << "the test's and the autorelease pool's";
    r->release();

    node->addComponent(Recorder::create("x", &log));
    node->removeAllComponents();
    // Drops the lines of adding and removing, so that only what the next frame writes counts.
    log.clear();
    step();
    EXPECT_TRUE(log.empty()) << "removeAll unschedules the owner's update";
}

TEST_F(ComponentTest, AComponentMayRemoveItsOwnerDuringTheUpdate)
{
    Node* node = Node::create();
    Recorder* r = Recorder::create("r", &log);
    r->removeOwner = true;
    node->addComponent(r);
    stage.scene->addChild(node);
    // Leaves the scene as the node's holder and the node as the component's, so the removal inside
    // update takes away the last lasting reference. Neither pointer may be used after the step.
    stage.pool.clear();
    step();
    EXPECT_EQ(log, (std::vector<std::string>{"r add", "r enter", "r update", "r exit", "owner alive", "r remove"}))
        << "the owner lives until the pass ends";
    EXPECT_EQ(Component::create()->getOwner(), nullptr);
}

} // namespace
