/*
 * Checks action timing and the manager's bookkeeping by stepping actions with chosen frame times
 * and comparing recorded progress, call counts and log lines. The first table drives a probe by
 * hand; elsewhere the manager usually starts an action on its target, steps it once per update and
 * drops it when done. Many expected values rest on one rule: a started interval action takes its
 * first step as zero elapsed time, whatever the frame length. Probes and other actions are still
 * read after the manager has dropped them, which works because the fixture's pool holds them until
 * the test ends.
 */
#include "ActionFixture.h"

#include "2d/ActionManager.h"
#include "2d/InstantActions.h"
#include "2d/Node.h"
#include "2d/Repeat.h"
#include "2d/Sequence.h"
#include "2d/Spawn.h"
#include "2d/TimingActions.h"

#include <string>
#include <vector>

using namespace kite;

namespace {

using ActionTest = kite::action_test::ActionFixture;
using kite::action_test::expectProgress;
using kite::action_test::loggedLines;
using kite::action_test::Probe;

TEST_F(ActionTest, SteppingRuleTable)
{
    struct Case {
        float duration;
        std::vector<float> dts;
        std::vector<float> progress;
        bool done;
    };
    // Duration 0 reports progress 1 on its first step and is done. With duration 1 the first step
    // of 9 s counts as 0, so two steps of 0.5 s give 0.5 and 1. The last two rows show the
    // clamping: 5 s past the start gives 1, not 5, and a negative step gives 0, not -2.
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
        // Exact comparison works here because 0, 0.5 and 1 have exact float representations.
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
    // The first step counts as 0, so after four steps the delay has seen 0, 0.25, 0.5 and 0.75 s.
    // The fifth brings it to 1 s, and the callback, which takes no time itself, fires in that same
    // update.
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
    // The callback empties the list the manager is stepping at that moment, including the action
    // that is running it. The second callback was queued behind it on the same node and must not
    // be reached in this update.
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
    // When this runs, the manager stands at the second of three actions. Removing the first moves
    // the rest down by one place, so a loop that did not correct its position would step over the
    // third.
    manager->addAction(CallFunc::create([&] { manager->removeAction(first); }), node, false);
    manager->addAction(CallFunc::create([&] { ++ran; }), node, false);
    manager->update(0.1f);
    EXPECT_EQ(ran, 1);
}

TEST_F(ActionTest, RepeatOfDurationZeroRunsEveryRepetitionOnce)
{
    int calls = 0;
    manager->addAction(Repeat::create(CallFunc::create([&] { ++calls; }), 3), node, false);
    // A single update carries out the three repetitions, because a repetition of no length leaves
    // no time to wait for between them.
    manager->update(0.1f);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(manager->getNumberOfRunningActions(), 0);
}

TEST_F(ActionTest, NullInputsLogTheirLines)
{
    EXPECT_EQ(Sequence::createWithTwoActions(nullptr, DelayTime::create(1)), nullptr);
    EXPECT_EQ(Spawn::createWithTwoActions(nullptr, nullptr), nullptr);
    EXPECT_EQ(RepeatForever::create(nullptr), nullptr);
    // An empty argument list yields nullptr without a log line, which is why five cases here
    // produce four expected lines.
    EXPECT_EQ(Sequence::create(nullptr), nullptr);
    // The fixture's node is a plain Node, so the flip finds no sprite to act on and reports it
    // when it is stepped, not when it is added.
    manager->addAction(FlipX::create(true), node, false);
    manager->update(0.1f);
    const std::vector<std::string> expected = {
        "Sequence::initWithTwoActions error: action is nullptr!!",
        "Spawn::initWithTwoActions error: action is nullptr!",
        "RepeatForever::initWithAction error:action is nullptr!",
        "FlipX::update error: target is not a Sprite!",
    };
    EXPECT_EQ(loggedLines(), expected);
}

TEST_F(ActionTest, DescriptionKeepsNoClosingBracket)
{
    auto* action = DelayTime::create(1);
    action->setTag(7);
    // The missing closing bracket is the expected text; adding one to description() breaks this
    // test.
    EXPECT_EQ(action->description(), "<Action | Tag = 7");
}

TEST_F(ActionTest, SpawnPadsTheShorterActionAndRepeatForeverCarriesOvershoot)
{
    auto* spawn = Spawn::createWithTwoActions(DelayTime::create(0.4f), DelayTime::create(0.2f));
    EXPECT_FLOAT_EQ(spawn->getDuration(), 0.4f);

    auto* inner = DelayTime::create(1.5f);
    manager->addAction(RepeatForever::create(inner), node, false);
    // Uses up the zero-length first step, so the next update counts in full. Its 1.6 s end the 1.5
    // s delay and leave 0.1 s, which the restarted delay must receive instead of beginning at 0.
    manager->update(0.0f);
    manager->update(1.6f);
    EXPECT_NEAR(inner->getElapsed(), 0.1f, 1e-5f) << "restarted and advanced by the overshoot";
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 1);
}

TEST_F(ActionTest, PaddedSpawnRunsTheShorterActionInItsShareThenWaits)
{
    // 0.25 s beside 0.5 s: the short one runs in the first half of the
    // spawn, is finished and stopped at half time and sees nothing after.
    Probe* shorter = Probe::create(0.25f);
    auto* spawn = Spawn::createWithTwoActions(shorter, DelayTime::create(0.5f));
    // After 0.125 s the spawn stands at 0.125 / 0.5 = 0.25. The probe owns the first half of the
    // spawn, so it sees 0.25 / 0.5 = 0.5.
    run(spawn, {0.0f, 0.125f});
    EXPECT_EQ(shorter->seen, (std::vector<float>{0.0f, 0.5f}));
    manager->update(0.125f);
    EXPECT_EQ(shorter->seen, (std::vector<float>{0.0f, 0.5f, 1.0f}));
    EXPECT_EQ(shorter->stops, 1);
    EXPECT_EQ(shorter->getTarget(), nullptr);
    manager->update(0.125f);
    EXPECT_FALSE(spawn->isDone());
    manager->update(0.125f);
    EXPECT_EQ(shorter->seen.size(), 3u) << "the padding delay runs alone";
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
}

TEST_F(ActionTest, RepeatFinishesOvershotRepetitionsAndRestartsEach)
{
    Probe* inner = Probe::create(1.0f);
    auto* repeat = Repeat::create(inner, 3);
    EXPECT_FLOAT_EQ(repeat->getDuration(), 3.0f);
    // Half-way into the second repetition, then a frame long enough to
    // jump past the end: every repetition still ends with progress 1.
    run(repeat, {0.0f, 1.5f});
    // Progress is compared with a tolerance because the repeat works in shares of 3 s, and thirds
    // are not exact in float. At 1.5 s the first repetition is closed with 1, then the second
    // starts and reaches 0.5.
    expectProgress(inner->seen, {0.0f, 1.0f, 0.5f});
    EXPECT_EQ(inner->starts, 2);
    EXPECT_FALSE(repeat->isDone());
    // The 4 s frame goes far past the 1.5 s that remain. The second repetition gets its closing 1,
    // and the third is started and closed within the same update.
    manager->update(4.0f);
    expectProgress(inner->seen, {0.0f, 1.0f, 0.5f, 1.0f, 1.0f});
    EXPECT_TRUE(repeat->isDone());
    EXPECT_EQ(inner->getTarget(), nullptr) << "the last repetition is stopped";
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
}

TEST_F(ActionTest, PausedTargetsKeepTheirStateAndResumeWithTheFullFrame)
{
    Node* other = Node::create();
    Probe* mine = Probe::create(1.0f);
    Probe* theirs = Probe::create(1.0f);
    manager->addAction(mine, node, false);
    manager->addAction(theirs, other, true);
    manager->update(0.25f);
    EXPECT_EQ(mine->seen, (std::vector<float>{0.0f}));
    EXPECT_TRUE(theirs->seen.empty()) << "added paused";

    // An existing entry keeps its paused flag whatever a later add says.
    manager->addAction(DelayTime::create(5), other, false);
    manager->update(0.25f);
    EXPECT_TRUE(theirs->seen.empty());

    const Vector<Node*> paused = manager->pauseAllRunningActions();
    ASSERT_EQ(paused.size(), 1) << "only the entries that were running";
    EXPECT_EQ(paused.at(0), node);
    // Time that passes during the pause is lost to the action: it stands at 0.25 before this
    // update and at 0.75 after the 0.5 s frame that follows the resume.
    manager->update(0.25f);
    EXPECT_EQ(mine->seen.size(), 2u);

    manager->resumeTargets(paused);
    manager->update(0.5f);
    EXPECT_EQ(mine->seen, (std::vector<float>{0.0f, 0.25f, 0.75f}));
    manager->resumeTarget(other);
    manager->update(0.5f);
    // This is the first step the probe gets after being added paused, so the 0.5 s frame counts as
    // 0.
    EXPECT_EQ(theirs->seen, (std::vector<float>{0.0f}));

    // Neither a null target nor a node without an entry may change the remaining two actions, the
    // other node's probe and its delay.
    manager->pauseTarget(nullptr);
    manager->resumeTarget(Node::create());
    EXPECT_EQ(manager->getNumberOfRunningActions(), 2) << "mine finished in the last frame";
}

// Reports its own destruction through gone, which must point to a live flag before the last
// reference goes, as the destructor writes through it unconditionally.
struct Watched : Node {
    bool* gone = nullptr;
    ~Watched() override { *gone = true; }
};

TEST_F(ActionTest, TargetReleasedDuringItsStepIsDroppedAtTheEndOfItsTurn)
{
    bool gone = false;
    auto* watched = new Watched;
    watched->gone = &gone;
    int laterSteps = 0;
    // Releasing here gives up the reference from new while the manager is still stepping this
    // target. The manager's own reference then is the last one, and the node must survive until
    // its turn is over.
    manager->addAction(CallFunc::create([&] { watched->release(); }), watched, false);
    manager->addAction(RepeatForever::create(DelayTime::create(1)), watched, false);
    manager->addAction(RepeatForever::create(Probe::create(1)), node, false);
    manager->addAction(CallFunc::create([&] { ++laterSteps; }), node, false);
    manager->update(0.1f);
    EXPECT_TRUE(gone) << "only the manager held it, so its entry went";
    EXPECT_EQ(laterSteps, 1) << "entries after it are still stepped";
    EXPECT_EQ(manager->getNumberOfRunningActions(), 1);
    // A second pass over the entries checks that the list is still usable after one was dropped in
    // the middle of an update.
    manager->update(0.1f);
}

TEST_F(ActionTest, TagLookupsMatchTheTagAndRemovalsAlsoTheOwner)
{
    Node* other = Node::create();
    auto tagged = [](int tag, uint32_t flags) {
        auto* action = DelayTime::create(5);
        action->setTag(tag);
        action->setFlags(flags);
        return action;
    };
    DelayTime* shared = tagged(1, 0);
    DelayTime* first = tagged(1, 0b01);
    DelayTime* second = tagged(1, 0b10);
    DelayTime* plain = tagged(2, 0b11);
    manager->addAction(shared, node, false);
    manager->addAction(first, node, false);
    manager->addAction(second, node, false);
    manager->addAction(plain, node, false);
    // Held in both lists; its owner is now the other node.
    manager->addAction(shared, other, false);

    EXPECT_EQ(manager->getActionByTag(1, node), shared) << "the tag only";
    EXPECT_EQ(manager->getActionByTag(3, node), nullptr);
    EXPECT_EQ(manager->getNumberOfRunningActionsByTag(node, 1), 3u);
    EXPECT_EQ(manager->getNumberOfRunningActionsByTag(Node::create(), 1), 0u);

    // The lookup skips no one by owner, but removal does: shared comes first with tag 1, yet it
    // belongs to the other node by now, so first is removed in its place.
    manager->removeActionByTag(1, node);
    EXPECT_EQ(manager->getActionByTag(1, node), shared) << "not its own, so skipped";
    EXPECT_EQ(manager->getNumberOfRunningActionsByTag(node, 1), 2u) << "the first of its own went";

    // A mask of 0 has no bit in common with any action, so shared, second and plain stay.
    manager->removeActionsByFlags(0, node);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 3);
    manager->removeActionsByFlags(0b10, node);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 1) << "second and plain share the bit";

    // Removal by action looks in the owner's list.
    manager->removeAction(shared);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(other), 0);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 1);
    manager->removeAllActionsByTag(1, node);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 1) << "the one left is owned elsewhere";
    // Clearing a whole target ignores the owner, so it also takes shared, which the removals by
    // tag left in this list.
    manager->removeAllActionsFromTarget(node);
    EXPECT_EQ(manager->getNumberOfRunningActions(), 0);
}

} // namespace
