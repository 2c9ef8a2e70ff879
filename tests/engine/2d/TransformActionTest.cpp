/*
 * Runs the rotate, move, jump, bezier, skew, scale and resize actions on a node and checks the
 * values halfway and at the end. Time passes only through the steps given to the action manager,
 * so the results are exact. A first step of 0 usually lets an action take its start values before
 * any time counts. Several tests start an action from where the previous one left the node, so the
 * order of the blocks inside a test matters.
 */
#include "ActionFixture.h"

#include "2d/MoveActions.h"
#include "2d/Repeat.h"
#include "2d/ResizeActions.h"
#include "2d/RotateActions.h"
#include "2d/ScaleActions.h"
#include "2d/Sequence.h"
#include "2d/SkewActions.h"
#include "2d/Spawn.h"

#include <string>
#include <vector>

using namespace kite;

namespace {

using TransformActionTest = kite::action_test::ActionFixture;
using kite::action_test::loggedLines;

// Counts how the rotation reaches the node.
struct RotationLog : Node {
    // Counts calls to setRotation, while skewed counts the calls to both skew setters together.
    int plain = 0;
    int skewed = 0;
    static RotationLog* create() { return createNode<RotationLog>(); }
    void setRotation(float r) override
    {
        ++plain;
        // Passing the call on keeps the node's angles real, so a test can check the result as well
        // as the count.
        Node::setRotation(r);
    }
    void setRotationSkewX(float r) override
    {
        ++skewed;
        Node::setRotationSkewX(r);
    }
    void setRotationSkewY(float r) override
    {
        ++skewed;
        Node::setRotationSkewY(r);
    }
};

TEST_F(TransformActionTest, RotateToTurnsTheShorterWayFromTheReducedStart)
{
    struct Case {
        float from, to;
        // The node's angle after half a second and after a full one. It is not reduced to a single
        // turn, which is why a target of 10 can end at 370.
        float half, end;
    };
    const Case cases[] = {
        {350, 10, 360, 370},    // +20, past 360 rather than back
        {-350, 10, -350, -350}, // the difference of 360 wraps to no turn at all
        {720, 10, 5, 10},       // 720 is taken as 0
        {0, 180, 90, 180},      // exactly 180 is not wrapped
        {0, 190, -85, -170},    // 190 goes the other way, -170
        {10, -180, 95, 180},    // -190 wraps to +170
    };
    // One node serves every case. That works because the two half steps finish the turn before the
    // next case sets a new start.
    for (const Case& c : cases) {
        node->setRotation(c.from);
        auto* rotate = RotateTo::create(1, c.to);
        manager->addAction(rotate, node, false);
        manager->update(0);
        manager->update(0.5f);
        EXPECT_FLOAT_EQ(node->getRotation(), c.half) << c.from << " to " << c.to;
        manager->update(0.5f);
        EXPECT_FLOAT_EQ(node->getRotation(), c.end) << c.from << " to " << c.to;
        EXPECT_EQ(node->getRotationSkewX(), node->getRotationSkewY());
    }
}

TEST_F(TransformActionTest, RotationIsOneCallWhileTheTwoAnglesAgree)
{
    RotationLog* plain = RotationLog::create();
    manager->addAction(RotateTo::create(1, 90), plain, false);
    RotationLog* skewed = RotationLog::create();
    skewed->setRotationSkewX(10);
    // The call that sets up the unequal angles was counted too, so the counter starts again from
    // 0.
    skewed->skewed = 0;
    manager->addAction(RotateTo::create(1, 90), skewed, false);
    manager->update(0);
    manager->update(1);
    // Two updates give two plain calls here. The node with unequal angles gets both skew setters
    // per update, four calls in all.
    EXPECT_EQ(plain->plain, 2);
    EXPECT_EQ(plain->skewed, 0);
    EXPECT_EQ(skewed->plain, 0);
    EXPECT_EQ(skewed->skewed, 4);
    EXPECT_FLOAT_EQ(skewed->getRotationSkewX(), 90);
    EXPECT_FLOAT_EQ(skewed->getRotationSkewY(), 90);

    // 3-D mode drives all three angles.
    node->setRotation3D(Vec3(0, 0, 30));
    run(RotateTo::create(1, Vec3(90, -90, 0)), {0, 1});
    EXPECT_EQ(node->getRotation3D(), Vec3(90, -90, 0));
}

TEST_F(TransformActionTest, RotateByForeverTurnsOnceEachCycleFromWhereItStands)
{
    run(RepeatForever::create(RotateBy::create(1.5f, 360)), {0, 0.75f});
    EXPECT_FLOAT_EQ(node->getRotation(), 180);
    manager->update(0.75f);
    EXPECT_FLOAT_EQ(node->getRotation(), 360) << "restarted from where it stands";
    manager->update(0.75f);
    // Half a cycle further on is 360 + 180; the angle keeps growing instead of jumping back to 0.
    EXPECT_FLOAT_EQ(node->getRotation(), 540);

    auto* back = RotateBy::create(2, 30, 60)->reverse();
    Node* other = Node::create();
    manager->addAction(back, other, false);
    manager->update(0);
    manager->update(2);
    EXPECT_FLOAT_EQ(other->getRotationSkewX(), -30);
    EXPECT_FLOAT_EQ(other->getRotationSkewY(), -60);
}

TEST_F(TransformActionTest, MovesStackWithOtherMovesAndHandMoves)
{
    node->setPosition(Vec2(10, 10));
    // Each move adds its own change to the node's position instead of writing an absolute one, so
    // both take effect: (10 + 100, 10 + 50).
    run(Spawn::createWithTwoActions(MoveBy::create(1, Vec2(100, 0)), MoveBy::create(1, Vec2(0, 50))), {0, 0.5f, 0.5f});
    EXPECT_EQ(node->getPosition(), Vec2(110, 60));

    // A hand move during a MoveTo carries the end point with it.
    node->setPosition3D(Vec3(0, 0, 7));
    run(MoveTo::create(1, Vec2(100, 100)), {0, 0.5f});
    EXPECT_EQ(node->getPosition3D(), Vec3(50, 50, 3.5f));
    // The remaining half still adds (50, 50), so the shift of 5 survives and the move ends at 105.
    node->setPosition(node->getPosition() + Vec2(5, 0));
    manager->update(0.5f);
    EXPECT_EQ(node->getPosition3D(), Vec3(105, 100, 0)) << "a 2-D target drives Z to 0";

    auto* there = MoveBy::create(1, Vec3(1, 2, 3));
    // The two moves last two seconds together; the extra step checks that nothing moves once the
    // sequence is done.
    run(Sequence::create(there, there->reverse(), nullptr), {0, 1, 1, 1});
    EXPECT_EQ(node->getPosition3D(), Vec3(105, 100, 0));
}

TEST_F(TransformActionTest, JumpsArcAboveTheStraightPath)
{
    // A single jump peaks halfway, so the full height of 10 comes on top of the path at x = 50.
    run(JumpBy::create(1, Vec2(100, 0), 10, 1), {0, 0.5f});
    EXPECT_EQ(node->getPosition(), Vec2(50, 10));
    manager->update(0.5f);
    EXPECT_EQ(node->getPosition(), Vec2(100, 0));

    // A quarter of 40 is 10, so the y of 10 comes from the path alone, with nothing added by the
    // height.
    run(JumpBy::create(1, Vec2(0, 40), 10, 0), {0, 0.25f});
    EXPECT_EQ(node->getPosition(), Vec2(100, 10)) << "no jumps: a straight line";

    EXPECT_EQ(JumpBy::create(1, Vec2(), 10, -1), nullptr);
    EXPECT_EQ(JumpTo::create(1, Vec2(), 10, -1), nullptr);
    // The messages are compared letter for letter, so rewording either one breaks this test.
    EXPECT_EQ(loggedLines(), (std::vector<std::string>{"JumpBy::initWithDuration error: Number of jumps must be >= 0",
                                                       "JumpTo::initWithDuration error:Number of jumps must be >= 0"}));
}

TEST_F(TransformActionTest, BezierReverseRunsBackAlongTheCurve)
{
    node->setPosition(Vec2(10, 20));
    // The end point comes first, then the two control points, all relative to the start. Halfway,
    // x is 3/8 * 100 + 1/8 * 100 = 50 and y is 3/8 * 50 + 3/8 * 50 = 37.5, which from (10, 20)
    // gives (60, 57.5).
    auto* curve = BezierBy::create(1, {Vec2(100, 0), Vec2(0, 50), Vec2(100, 50)});
    // A clone is run, so the curve that is reversed below has never been started itself.
    run(curve->clone(), {0, 0.5f});
    EXPECT_EQ(node->getPosition(), Vec2(60, 57.5f));
    manager->update(0.5f);
    EXPECT_EQ(node->getPosition(), Vec2(110, 20));
    run(curve->reverse(), {0, 0.5f});
    EXPECT_EQ(node->getPosition(), Vec2(60, 57.5f)) << "the same midpoint on the way back";
    manager->update(0.5f);
    EXPECT_EQ(node->getPosition(), Vec2(10, 20));

    run(BezierTo::create(1, {Vec2(0, 0), Vec2(0, 0), Vec2(0, 0)}), {0, 1});
    EXPECT_EQ(node->getPosition(), Vec2(0, 0));
}

TEST_F(TransformActionTest, SkewToReducesTheStartAndWrapsTheChange)
{
    node->setSkewX(190);
    node->setSkewY(-370);
    run(SkewTo::create(1, 200, 20), {0, 0.5f});
    // X starts from 10 (190 modulo 180) and heads +190 - 360 = -170.
    EXPECT_FLOAT_EQ(node->getSkewX(), -75);
    // Y starts from -10 and turns +30.
    EXPECT_FLOAT_EQ(node->getSkewY(), 5);
    manager->update(0.5f);
    EXPECT_FLOAT_EQ(node->getSkewX(), -160);
    EXPECT_FLOAT_EQ(node->getSkewY(), 20);

    // The change is added to the skew reached above: -160 + 15 is -145, and the reverse takes it
    // back.
    auto* by = SkewBy::create(1, 15, -15);
    run(Sequence::create(by, by->reverse(), nullptr), {0, 1});
    EXPECT_FLOAT_EQ(node->getSkewX(), -145);
    manager->update(1);
    EXPECT_FLOAT_EQ(node->getSkewX(), -160);
    EXPECT_FLOAT_EQ(node->getSkewY(), 20);
}

TEST_F(TransformActionTest, ScaleAndResize)
{
    node->setScale(3);
    // ScaleBy multiplies: 3 * 2 = 6 on each axis, Z included. Its reverse therefore halves the
    // scale rather than subtracting from it.
    auto* grow = ScaleBy::create(1, 2);
    run(grow, {0, 1});
    EXPECT_EQ(node->getScaleX(), 6);
    EXPECT_EQ(node->getScaleZ(), 6);
    run(grow->reverse(), {0, 1});
    EXPECT_EQ(node->getScaleX(), 3);

    // Halfway, Y is between 3 and 4 and Z between 3 and 1, which gives 3.5 and 2.
    run(ScaleTo::create(1, 2, 4), {0, 0.5f});
    EXPECT_EQ(node->getScaleY(), 3.5f);
    EXPECT_EQ(node->getScaleZ(), 2);
    manager->update(0.5f);
    EXPECT_EQ(node->getScaleX(), 2);
    EXPECT_EQ(node->getScaleZ(), 1) << "the 2-D form leaves Z at 1";

    node->setContentSize(Size(10, 20));
    run(ResizeTo::create(1, Size(30, 0)), {0, 0.5f});
    EXPECT_EQ(node->getContentSize(), Size(20, 10));
    auto* resize = ResizeBy::create(1, Size(5, 5));
    // The first 0.5 lets the ResizeTo still under way reach (30, 0). The resize and its reverse
    // then cancel out, so that size remains.
    run(Sequence::create(resize, resize->reverse(), nullptr), {0.5f, 1, 1});
    EXPECT_EQ(node->getContentSize(), Size(30, 0));
}

TEST_F(TransformActionTest, OnlyTheByFormsReverse)
{
    // These actions aim at a fixed value and do not know where they will start, so they have no
    // reverse to offer. Cloning needs no start value and still works.
    const std::vector<Action*> absolute = {
        MoveTo::create(1, Vec2()),       RotateTo::create(1, 10), SkewTo::create(1, 1, 1), ResizeTo::create(1, Size()),
        JumpTo::create(1, Vec2(), 1, 1), BezierTo::create(1, {}), ScaleTo::create(1, 2),
    };
    for (Action* action : absolute) {
        EXPECT_EQ(action->reverse(), nullptr);
        EXPECT_NE(action->clone(), nullptr);
    }
    // One child without a reverse is enough to leave the whole sequence without one.
    EXPECT_EQ(Sequence::create(MoveBy::create(1, Vec2()), MoveTo::create(1, Vec2()), nullptr)->reverse(), nullptr);
}

} // namespace
