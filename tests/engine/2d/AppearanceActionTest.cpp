/*
 * Checks how fade, tint and blink actions change the opacity, colour and visibility of the
 * fixture's node over time. A test hands an action to run with a list of time steps, reads the
 * node, and may carry the same action further with manager->update. The fade tests rest on one
 * link: a reversed fade points to the fade it came from and takes its target from that fade's
 * recorded start when it begins itself. Runs within one test build on the state the run before
 * left.
 */
#include "ActionFixture.h"

#include "2d/Blink.h"
#include "2d/FadeActions.h"
#include "2d/Repeat.h"
#include "2d/Sequence.h"
#include "2d/TintActions.h"

#include <string>
#include <vector>

using namespace kite;

namespace {

using AppearanceActionTest = kite::action_test::ActionFixture;
using kite::action_test::loggedLines;

TEST_F(AppearanceActionTest, FadeToTruncatesTowardZero)
{
    run(FadeTo::create(0.4f, 127), {0, 0.2f});
    EXPECT_EQ(node->getOpacity(), 191) << "255 - 128 x 0.5 = 191";
    manager->update(0.2f);
    EXPECT_EQ(node->getOpacity(), 127);
    EXPECT_EQ(FadeTo::create(1, 0)->reverse(), nullptr);
}

TEST_F(AppearanceActionTest, FadeOutThenItsReverseReturnsToTheStartingOpacity)
{
    node->setOpacity(200);
    auto* out = FadeOut::create(1);
    // The sequence runs the very object the reverse is linked to, so the start of 200 is recorded
    // before the reverse asks for it.
    run(Sequence::create(out, out->reverse(), nullptr), {0, 1});
    EXPECT_EQ(node->getOpacity(), 0);
    manager->update(1);
    EXPECT_EQ(node->getOpacity(), 200) << "not 255";

    // Without a reverse action they go all the way.
    node->setOpacity(100);
    run(FadeIn::create(1), {0, 1});
    EXPECT_EQ(node->getOpacity(), 255);
    // A clone of an unlinked FadeOut has no reverse action either, so it goes from 255 down to 0.
    run(FadeOut::create(1)->clone(), {0, 1});
    EXPECT_EQ(node->getOpacity(), 0);
}

TEST_F(AppearanceActionTest, ReversedFadeKeepsItsFadeAliveAndHasAStartBeforeItRan)
{
    // The fades the reverses point to are gone from every pool and list
    // before the reverses start: the reverses hold them.
    FadeTo* backIn = nullptr;
    FadeTo* backOut = nullptr;
    {
        AutoreleasePool inner;
        backIn = FadeOut::create(1)->reverse();
        backOut = FadeIn::create(1)->reverse();
        // Without these retains the reverses would go with the inner pool as well.
        backIn->retain();
        backOut->retain();
    }
    node->setOpacity(100);
    run(backIn, {0, 1});
    EXPECT_EQ(node->getOpacity(), 255) << "the FadeOut never ran: fade in all the way";
    run(backOut, {0, 1});
    EXPECT_EQ(node->getOpacity(), 0) << "the FadeIn never ran: fade out all the way";
    backIn->release();
    backOut->release();

    // A fade linked to itself heads back to where it last started.
    auto* self = FadeIn::create(1);
    self->setReverseAction(self);
    self->setReverseAction(self);
    node->setOpacity(40);
    run(self, {0, 1});
    EXPECT_EQ(node->getOpacity(), 0) << "its own preset start";
    // The first run recorded 40 as its start, so this one climbs from 0 back to 40.
    run(self, {0, 1});
    EXPECT_EQ(node->getOpacity(), 40);
}

TEST_F(AppearanceActionTest, TintsPerComponent)
{
    node->setColor(Color3B(250, 10, 100));
    auto* tint = TintBy::create(1, 10, -20, 0);
    run(tint, {0, 1});
    // 250 + 10 = 260 wraps to 4, and 10 - 20 = -10 wraps to 246.
    EXPECT_EQ(node->getColor(), Color3B(4, 246, 100)) << "wraps past either end";
    run(tint->reverse(), {0, 1});
    EXPECT_EQ(node->getColor(), Color3B(250, 10, 100));

    run(TintTo::create(1, Color3B(0, 255, 101)), {0, 0.5f});
    // Half-way, 132.5 and 100.5 lose their fractions.
    EXPECT_EQ(node->getColor(), Color3B(125, 132, 100));
    manager->update(0.5f);
    EXPECT_EQ(node->getColor(), Color3B(0, 255, 101));
    EXPECT_EQ(TintTo::create(1, 1, 2, 3)->reverse(), nullptr);
}

TEST_F(AppearanceActionTest, BlinkHidesTheFirstHalfOfEachSliceAndRestoresAtStop)
{
    auto* blink = Blink::create(1, 5);
    // Sampling starts off the slice boundaries, so float rounding cannot decide whether a sample
    // is hidden.
    run(blink, {0, 0.025f});
    std::string seen(1, node->isVisible() ? 'v' : '-');
    for (int i = 0; i < 7; ++i) {
        manager->update(0.05f);
        seen += node->isVisible() ? 'v' : '-';
    }
    // Every 0.05 s from 0.025 s, across two slices of 0.2 s.
    EXPECT_EQ(seen, "--vv--vv");
    manager->update(1);
    EXPECT_TRUE(node->isVisible()) << "stopped: the visibility of the start";

    node->setVisible(true);
    run(Blink::create(1, 0), {0, 0.5f});
    EXPECT_FALSE(node->isVisible()) << "no blinks: hidden throughout";
    manager->update(0.5f);
    EXPECT_TRUE(node->isVisible());

    EXPECT_EQ(Blink::create(1, -1), nullptr);
    EXPECT_EQ(loggedLines(), (std::vector<std::string>{"Blink::initWithDuration error:blinks should be >= 0"}));
    EXPECT_NE(dynamic_cast<Blink*>(Blink::create(1, 2)->reverse()), nullptr);
}

TEST_F(AppearanceActionTest, StoppingARepeatForeverLeavesItsBlinkUnstopped)
{
    auto* forever = RepeatForever::create(Blink::create(1, 1));
    run(forever, {0, 0.25f});
    EXPECT_FALSE(node->isVisible());
    manager->removeAction(forever);
    // The stop does not reach the inner Blink, so nothing restores the visibility: whoever removes
    // such a repeat must show the node again.
    EXPECT_FALSE(node->isVisible());
}

} // namespace
