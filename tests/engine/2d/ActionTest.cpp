#include "2d/ActionManager.h"
#include "2d/InstantActions.h"
#include "2d/Node.h"
#include "2d/Repeat.h"
#include "2d/Sequence.h"
#include "2d/Spawn.h"
#include "2d/TimingActions.h"
#include "console/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kite;

namespace {

std::vector<std::string> logged;
void capture(const char* line) { logged.emplace_back(line); }

struct Probe : ActionInterval {
    std::vector<float> seen;
    void update(float t) override { seen.push_back(t); }
};

class ActionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        manager = new ActionManager;
        node = Node::create();
        node->retain();
        logged.clear();
        setLogForwarder(capture);
    }
    void TearDown() override
    {
        setLogForwarder(nullptr);
        manager->release();
        node->release();
    }
    ActionManager* manager = nullptr;
    Node* node = nullptr;
};

TEST_F(ActionTest, SteppingRuleTable)
{
    struct Case {
        float duration;
        std::vector<float> dts;
        std::vector<float> progress;
        bool done;
    };
    const Case cases[] = {
        {0.0f, {0.5f}, {1.0f}, true},
        {1.0f, {9.0f, 0.5f, 0.5f}, {0.0f, 0.5f, 1.0f}, true},
        {1.0f, {0.0f, 5.0f}, {0.0f, 1.0f}, true},
        {1.0f, {0.0f, -2.0f}, {0.0f, 0.0f}, false},
    };
    for (const Case& c : cases) {
        Probe probe;
        probe.initWithDuration(c.duration);
        probe.startWithTarget(node);
        for (float dt : c.dts) {
            probe.step(dt);
        }
        EXPECT_EQ(probe.seen, c.progress) << "duration " << c.duration;
        EXPECT_EQ(probe.isDone(), c.done) << "duration " << c.duration;
        probe.stop();
    }
}

TEST_F(ActionTest, DelayThenCallbackFiresOnFifthStep)
{
    int calls = 0;
    manager->addAction(Sequence::create(DelayTime::create(1), CallFunc::create([&] { ++calls; }), nullptr), node,
                       false);
    for (int step = 1; step <= 4; ++step) {
        manager->update(0.25f);
        EXPECT_EQ(calls, 0) << "step " << step;
    }
    manager->update(0.25f);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
}

TEST_F(ActionTest, CallbackStoppingItsOwnNodeIsSafe)
{
    int later = 0;
    manager->addAction(CallFunc::create([&] { manager->removeAllActionsFromTarget(node); }), node, false);
    manager->addAction(CallFunc::create([&] { ++later; }), node, false);
    manager->update(0.1f);
    EXPECT_EQ(later, 0);
    EXPECT_EQ(manager->getNumberOfRunningActions(), 0);
}

TEST_F(ActionTest, RemovingAnEarlierActionDoesNotSkipTheNext)
{
    auto* first = DelayTime::create(5);
    int ran = 0;
    manager->addAction(first, node, false);
    manager->addAction(CallFunc::create([&] { manager->removeAction(first); }), node, false);
    manager->addAction(CallFunc::create([&] { ++ran; }), node, false);
    manager->update(0.1f);
    EXPECT_EQ(ran, 1);
}

TEST_F(ActionTest, RepeatOfDurationZeroRunsEveryRepetitionOnce)
{
    int calls = 0;
    manager->addAction(Repeat::create(CallFunc::create([&] { ++calls; }), 3), node, false);
    manager->update(0.1f);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(manager->getNumberOfRunningActions(), 0);
}

TEST_F(ActionTest, NullInputsLogTheirLines)
{
    EXPECT_EQ(Sequence::createWithTwoActions(nullptr, DelayTime::create(1)), nullptr);
    EXPECT_EQ(Spawn::createWithTwoActions(nullptr, nullptr), nullptr);
    EXPECT_EQ(RepeatForever::create(nullptr), nullptr);
    EXPECT_EQ(Sequence::create(nullptr), nullptr);
    manager->addAction(FlipX::create(true), node, false);
    manager->update(0.1f);
    const std::vector<std::string> expected = {
        "Sequence::initWithTwoActions error: action is nullptr!!",
        "Spawn::initWithTwoActions error: action is nullptr!",
        "RepeatForever::initWithAction error:action is nullptr!",
        "FlipX::update error: target is not a Sprite!",
    };
    EXPECT_EQ(logged, expected);
}

TEST_F(ActionTest, DescriptionKeepsNoClosingBracket)
{
    auto* action = DelayTime::create(1);
    action->setTag(7);
    EXPECT_EQ(action->description(), "<Action | Tag = 7");
}

TEST_F(ActionTest, SpawnPadsTheShorterActionAndRepeatForeverCarriesOvershoot)
{
    auto* spawn = Spawn::createWithTwoActions(DelayTime::create(0.4f), DelayTime::create(0.2f));
    EXPECT_FLOAT_EQ(spawn->getDuration(), 0.4f);

    auto* inner = DelayTime::create(1.5f);
    manager->addAction(RepeatForever::create(inner), node, false);
    manager->update(0.0f);
    manager->update(1.6f);
    EXPECT_NEAR(inner->getElapsed(), 0.1f, 1e-5f) << "restarted and advanced by the overshoot";
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 1);
}

} // namespace
