/*
 * Steps wrapping and following actions through the fixture's action manager with chosen frame
 * lengths, then checks positions, received values and the number of actions still running. The
 * first step after an action is added counts as time zero whatever its dt, so a list such as {0,
 * 1} means start, then one second. Probe actions record the progress they are given and how often
 * they are stopped. Refused arguments are checked through null results and the fixture's logged
 * lines.
 */
#include "ActionFixture.h"

#include "../../app/ui/scene/VisibleArea.h"

#include "2d/ActionTween.h"
#include "2d/FadeActions.h"
#include "2d/Follow.h"
#include "2d/MoveActions.h"
#include "2d/Sequence.h"
#include "2d/Speed.h"
#include "2d/TargetedAction.h"

#include <string>
#include <utility>
#include <vector>

using namespace kite;

namespace {

using SpeedFollowTweenTest = kite::action_test::ActionFixture;
using kite::action_test::loggedLines;
using kite::action_test::Probe;

TEST_F(SpeedFollowTweenTest, SpeedScalesEveryDtOfItsInnerAction)
{
    // The second 0.5 s frame is doubled to 1 s of a 2 s move, hence x = 50. One more such frame
    // reaches 2 s and ends the action.
    run(Speed::create(MoveBy::create(2, Vec2(100, 0)), 2), {0.5f, 0.5f});
    EXPECT_EQ(node->getPosition(), Vec2(50, 0)) << "the first step ignores its dt";
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 1);
    manager->update(0.5f);
    EXPECT_EQ(node->getPosition(), Vec2(100, 0));
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0) << "done after 1 s of frames";

    Probe* held = Probe::create(1);
    // At speed 0 the inner action gets a dt of 0 on each step, so its progress stays at 0 and it
    // cannot finish by itself. It has to be stopped by hand, and that stop is passed on to the
    // inner action.
    auto* still = Speed::create(held, 0);
    run(still, {1, 1, 1});
    EXPECT_EQ(held->seen, (std::vector<float>{0, 0, 0}));
    EXPECT_FALSE(still->isDone());
    still->stop();
    EXPECT_EQ(held->stops, 1);

    // Reversing needs a reversible inner action: MoveTo gives no reverse, so the wrapper returns
    // null as well, while MoveBy works.
    EXPECT_EQ(Speed::create(MoveTo::create(1, Vec2()), 2)->reverse(), nullptr);
    EXPECT_NE(Speed::create(MoveBy::create(1, Vec2()), 2)->reverse(), nullptr);
    loggedLines().clear();
    EXPECT_EQ(Speed::create(nullptr, 1), nullptr);
    auto* empty = Speed::create(Probe::create(1), 1);
    empty->setInnerAction(empty->getInnerAction());
    EXPECT_EQ(empty->getInnerAction()->getDuration(), 1) << "set again, still held";
    empty->setInnerAction(nullptr);
    // Without an inner action, starting logs an error and does nothing more. It is the second
    // line, after the one from create(nullptr, 1).
    empty->startWithTarget(node);
    ASSERT_EQ(loggedLines().size(), 2u);
    EXPECT_EQ(loggedLines()[0], "Speed::initWithAction error: action is nullptr!");
    // rfind with position 0 compares just the start of the line, so the target printed after the
    // bracket does not matter.
    EXPECT_EQ(loggedLines()[1].rfind("Speed::startWithTarget error: target(", 0), 0u);
    EXPECT_EQ(empty->clone(), nullptr);
}

TEST_F(SpeedFollowTweenTest, FollowHoldsTheFollowedNodeAtTheCentreWithinTheWorld)
{
    VisibleArea area(480, 320);
    Node* hero = Node::create();
    // Following lasts only while the followed node is running, so the hero is entered by hand
    // instead of being put into a scene.
    hero->onEnter();
    hero->setPosition(Vec2(100, 50));

    // Rect::ZERO means no world limits. The position is half the window plus the offset minus the
    // hero: 240 + 10 - 100 = 150 and 160 - 10 - 50 = 100.
    run(Follow::createWithOffset(hero, 10, -10, Rect::ZERO), {0});
    EXPECT_EQ(node->getPosition(), Vec2(240 + 10 - 100, 160 - 10 - 50));

    // A world of the window's own size: the view never moves.
    Node* layer = Node::create();
    layer->setPosition(Vec2(7, 7));
    // With no room to scroll on either axis, the action leaves the position as it finds it and
    // does not force it to the origin.
    manager->addAction(Follow::create(hero, Rect(0, 0, 480, 320)), layer, false);
    manager->update(0);
    EXPECT_EQ(layer->getPosition(), Vec2(7, 7));

    // Narrower than the window and taller: X held at the middle, Y clamped.
    Node* tall = Node::create();
    // X is (480 - 200) / 2 = 140 wherever the hero stands. Y may run from 320 - 1000 = -680 to 0:
    // a hero at 900 asks for 160 - 900 = -740 and gets -680, and one at -300 asks for 460 and gets
    // 0.
    manager->addAction(Follow::create(hero, Rect(0, 0, 200, 1000)), tall, false);
    hero->setPosition(Vec2(0, 900));
    manager->update(0);
    EXPECT_EQ(tall->getPosition(), Vec2(140, -680));
    hero->setPosition(Vec2(-300, -300));
    manager->update(0);
    EXPECT_EQ(tall->getPosition(), Vec2(140, 0));
    hero->onExit();

    EXPECT_EQ(Follow::create(nullptr, Rect::ZERO), nullptr);
    EXPECT_EQ(loggedLines(), (std::vector<std::string>{"Follow::initWithTarget error: followedNode is nullptr!"}));
}

TEST_F(SpeedFollowTweenTest, FollowEndsWhenTheFollowedNodeLeavesTheStage)
{
    Node* hero = Node::create();
    hero->onEnter();
    run(Follow::create(hero, Rect::ZERO), {0});
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 1);
    hero->onExit();
    // A step of zero length is enough for the manager to see that the action is done and drop it;
    // no time has to pass.
    manager->update(0);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
}

// A node that is also a tween delegate: the action runs on it as a node and hands it values
// through the delegate interface. It keeps them in order of arrival, with their keys.
struct Zoomable : Node, ActionTweenDelegate {
    std::vector<std::pair<float, std::string>> received;
    static Zoomable* create() { return createNode<Zoomable>(); }
    void updateTweenAction(float value, const std::string& key) override { received.emplace_back(value, key); }
};

TEST_F(SpeedFollowTweenTest, TweenDeliversKeyedValuesAndFloatCallsBack)
{
    Zoomable* view = Zoomable::create();
    manager->addAction(ActionTween::create(0.5f, "zoomScale", 1, 2), view, false);
    // The first 0.25 s is ignored, so the steps fall at 0, 0.25 and 0.5 s of a 0.5 s tween and
    // give 1, 1.5 and 2.
    for (int i = 0; i < 3; ++i) {
        manager->update(0.25f);
    }
    using Got = std::vector<std::pair<float, std::string>>;
    EXPECT_EQ(view->received, (Got{{1, "zoomScale"}, {1.5f, "zoomScale"}, {2, "zoomScale"}}));
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(view), 0);
    run(ActionTween::create(0.5f, "zoomScale", 1, 2), {0, 1});

    std::vector<float> values;
    auto* ramp = ActionFloat::create(1, 10, 20, [&](float v) { values.push_back(v); });
    run(ramp, {0, 0.5f, 0.5f});
    // The reversed action keeps the same callback, so its values, 20 down to 10, are appended to
    // the same list.
    run(ramp->reverse(), {0, 0.5f, 0.5f});
    EXPECT_EQ(values, (std::vector<float>{10, 15, 20, 20, 15, 10}));
    // A null callback is accepted, and the action must still run to its end.
    run(ActionFloat::create(1, 0, 1, nullptr), {0, 1});
}

TEST_F(SpeedFollowTweenTest, TargetedActionDrivesItsForcedTarget)
{
    Node* other = Node::create();
    Probe* inner = Probe::create(1);
    auto* targeted = TargetedAction::create(other, MoveBy::create(1, Vec2(10, 0)));
    // The sequence runs on node while both inner actions act on other. The 1 s step completes the
    // move and starts the probe at progress 0; the next second takes it to 1.
    run(Sequence::create(targeted, TargetedAction::create(other, inner), nullptr), {0, 1});
    EXPECT_EQ(other->getPosition(), Vec2(10, 0));
    EXPECT_EQ(node->getPosition(), Vec2(0, 0));
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 1) << "held by the node it runs on";
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(other), 0);
    EXPECT_EQ(inner->getTarget(), other);
    manager->update(1);
    EXPECT_EQ(inner->getTarget(), nullptr) << "stopping it stops the inner action";
    EXPECT_EQ(inner->seen, (std::vector<float>{0, 1}));

    // The reverse keeps the forced target and reverses the inner move, so other returns from 10 to
    // 0. An inner MoveTo has no reverse, so the wrapper has none either.
    auto* back = targeted->reverse();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getForcedTarget(), other);
    run(back, {0, 1});
    EXPECT_EQ(other->getPosition(), Vec2(0, 0));
    EXPECT_EQ(TargetedAction::create(other, MoveTo::create(1, Vec2()))->reverse(), nullptr);

    targeted->setForcedTarget(other);
    targeted->setForcedTarget(targeted->getForcedTarget());
    EXPECT_EQ(targeted->getForcedTarget(), other);

    EXPECT_EQ(TargetedAction::create(other, nullptr), nullptr);
    EXPECT_EQ(loggedLines(), (std::vector<std::string>{"TargetedAction::initWithTarget error: action is nullptr!"}));
}

} // namespace
