/*
 * Checks how an Animate turns progress into sprite frames, and how an Animation builds, copies and
 * reverses its frame list. The frames lie over columns 8 pixels wide, so the sprite's texture
 * rectangle tells which one is shown. Frames that carry user info also send an event, and the
 * fixture's listener collects their indices in order, which reveals frames that were shown only in
 * passing. Some tests call startWithTarget and then update with progress from 0 to 1, while others
 * let an ActionManager supply the time and stop the action at its end.
 */
#include "AnimationStage.h"

#include "2d/ActionManager.h"
#include "2d/Animate.h"
#include "2d/Sprite.h"
#include "base/EventCustom.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerCustom.h"

#include <algorithm>

namespace kite::test {

namespace {

// Holds a sprite over column 0 and listens for frame events during the whole test. The listener
// captures this, so it is removed in the destructor, before the members it writes to are gone.
class AnimateTest : public AnimationStage {
protected:
    AnimateTest()
    {
        sprite = Sprite::createWithTexture(texture, Rect(0, 0, 8, 8));
        sprite->retain();
        listener = dispatcher()->addCustomEventListener(Animate::kFrameDisplayedEventName, [this](EventCustom* e) {
            const auto* info = static_cast<const AnimationFrame::DisplayedEventInfo*>(e->getUserData());
            EXPECT_EQ(info->target, sprite);
            // Reads the index stored by announcing(); a frame with user info but no "frame" key
            // would make the lookup fail.
            announced.push_back(info->userInfo->at("frame").toInt());
        });
    }
    ~AnimateTest() override
    {
        dispatcher()->removeEventListener(listener);
        sprite->release();
    }

    EventDispatcher* dispatcher() const { return stage.dispatcher; }

    // Frames over columns 0, 1, ... of these units; each is announced with
    // its index under "frame" unless it is listed as silent.
    Animation* announcing(const std::vector<float>& units, unsigned int loops = 1,
                          const std::vector<int>& silent = {}) const
    {
        Animation* animation = animationOfUnits(units, 0.1f, loops);
        for (int i = 0; i < static_cast<int>(units.size()); ++i) {
            // Silent frames keep the empty map they were created with, and a frame with empty user
            // info sends no event.
            if (std::find(silent.begin(), silent.end(), i) == silent.end()) {
                animation->getFrames().at(i)->setUserInfo(ValueMap{{"frame", Value(i)}});
            }
        }
        return animation;
    }

    // The column the sprite shows.
    int shownColumn() const { return static_cast<int>(sprite->getTextureRect().origin.x / 8); }

    Sprite* sprite = nullptr;
    EventListenerCustom* listener = nullptr;
    std::vector<int> announced;
};

TEST_F(AnimateTest, EachFrameStartsAtTheShareOfTheLoopBeforeIt)
{
    struct Case {
        std::vector<float> units;
        float delayPerUnit;
        std::vector<float> splits;
    };
    // A split is the sum of the units before the frame divided by the total. For units 1, 2, 1
    // this gives 0 / 4, 1 / 4 and 3 / 4. With a total of 0 there is nothing to divide by, and the
    // splits are 0.
    const std::vector<Case> cases = {
        {{1, 2, 1}, 0.1f, {0, 0.25f, 0.75f}},
        {{1, 1, 1, 1}, 0.5f, {0, 0.25f, 0.5f, 0.75f}},
        // A loop of no time still spreads the frames by their units.
        {{1, 2, 1}, 0.0f, {0, 0.25f, 0.75f}},
        // No delay units at all: every frame starts at once.
        {{0, 0}, 0.1f, {0, 0}},
        {{}, 0.1f, {}},
    };
    for (const Case& c : cases) {
        Animate* animate = Animate::create(animationOfUnits(c.units, c.delayPerUnit));
        ASSERT_NE(animate, nullptr);
        ASSERT_EQ(animate->getSplitTimes().size(), c.splits.size());
        for (size_t i = 0; i < c.splits.size(); ++i) {
            EXPECT_FLOAT_EQ(animate->getSplitTimes()[i], c.splits[i]) << "frame " << i;
        }
    }
    // Duration covers the loops as well: 4 units of 0.5 s make 2 s, and three loops make 6 s.
    EXPECT_FLOAT_EQ(Animate::create(animationOfUnits({1, 2, 1}, 0.5f, 3))->getDuration(), 6.0f);
}

TEST_F(AnimateTest, ANullAnimationIsRefusedWithItsMessage)
{
    EXPECT_EQ(Animate::create(nullptr), nullptr);
    ASSERT_EQ(animationLog().size(), 1u);
    EXPECT_EQ(animationLog()[0], "Animate::initWithAnimation: argument Animation must be non-nullptr");
}

TEST_F(AnimateTest, AJumpShowsEveryFrameBetweenInOrderAndAnnouncesThoseWithUserInfo)
{
    // Five equal frames start at 0, 0.2, 0.4, 0.6 and 0.8. Progress 0.1 reaches just the first,
    // and the jump to 0.9 passes the starts of the other four.
    Animate* animate = Animate::create(announcing({1, 1, 1, 1, 1}, 1, {2}));
    animate->startWithTarget(sprite);
    animate->update(0.1f);
    EXPECT_EQ(announced, (std::vector<int>{0}));
    animate->update(0.9f);
    EXPECT_EQ(announced, (std::vector<int>{0, 1, 3, 4})) << "frame 2 has no user info";
    EXPECT_EQ(shownColumn(), 4);
    animate->update(1.0f);
    EXPECT_EQ(announced.size(), 4u) << "nothing is shown twice in a loop";
}

TEST_F(AnimateTest, ANewLoopRestartsAtTheFirstFrameAndTheLastStepShowsWhatIsLeft)
{
    // Progress times 3 gives the loop and the position in it, with frames starting at 0, 0.25 and
    // 0.75. So 0.1 becomes 0.3 in loop 0, which shows frames 0 and 1.
    Animate* animate = Animate::create(announcing({1, 2, 1}, 3));
    animate->startWithTarget(sprite);
    animate->update(0.1f); // 0.3 into loop 0
    animate->update(0.5f); // loop 1, 0.5 into it
    EXPECT_EQ(announced, (std::vector<int>{0, 1, 0, 1}));
    EXPECT_EQ(shownColumn(), 1);
    animate->update(0.7f); // loop 2 at 0.1: frame 2 of loop 1 is skipped
    EXPECT_EQ(announced, (std::vector<int>{0, 1, 0, 1, 0}));
    // Progress 1 times 3 is 3.0, which must not count as the start of a fourth loop. It finishes
    // loop 2 with the frames still due, 1 and 2.
    animate->update(1.0f);
    EXPECT_EQ(announced, (std::vector<int>{0, 1, 0, 1, 0, 1, 2}));
    EXPECT_EQ(shownColumn(), 2);
}

TEST_F(AnimateTest, StoppingPutsBackTheStartFrameOnlyWhenAskedKeepingTheBlendFunction)
{
    // Column 7 is not part of the animation, which uses columns 0 and 1, so a restored frame
    // cannot be mistaken for an animated one.
    SpriteFrame* start = column(7);
    for (bool restore : {true, false}) {
        sprite->setSpriteFrame(start);
        const BlendFunc blend{backend::BlendFactor::ONE, backend::BlendFactor::ONE};
        // Set after the start frame, so the check at the end covers the frame changes made by the
        // action, including the restoring one.
        sprite->setBlendFunc(blend);
        Animation* animation = animationOfUnits({1, 1});
        animation->setRestoreOriginalFrame(restore);
        auto* manager = new ActionManager;
        manager->addAction(Animate::create(animation), sprite, false);
        manager->update(0);
        // The animation lasts 0.2 s, so 0.15 s is progress 0.75, past the second frame's start at
        // 0.5.
        manager->update(0.15f);
        EXPECT_EQ(shownColumn(), 1);
        manager->update(0.1f); // the end: the manager stops the action
        EXPECT_EQ(manager->getNumberOfRunningActions(), 0);
        EXPECT_EQ(shownColumn(), restore ? 7 : 1) << "restore " << restore;
        EXPECT_EQ(sprite->getBlendFunc(), blend);
        manager->release();
    }
}

TEST_F(AnimateTest, ReversingClonesTheFramesLastToFirst)
{
    Animation* animation = animationOfUnits({1, 2, 3}, 0.2f, 2);
    animation->setRestoreOriginalFrame(true);
    Animate* reversed = Animate::create(animation)->reverse();
    ASSERT_NE(reversed, nullptr);
    const Animation* back = reversed->getAnimation();
    ASSERT_EQ(back->getFrames().size(), 3);
    for (int i = 0; i < 3; ++i) {
        const AnimationFrame* frame = back->getFrames().at(i);
        const AnimationFrame* original = animation->getFrames().at(2 - i);
        // Reversing copies deeply: both the frame and the sprite frame inside it are new objects
        // with equal contents. Changing a reversed frame therefore leaves the original alone,
        // unlike with clone() below.
        EXPECT_NE(frame, original);
        EXPECT_NE(frame->getSpriteFrame(), original->getSpriteFrame());
        EXPECT_EQ(frame->getSpriteFrame()->getRect(), original->getSpriteFrame()->getRect());
        EXPECT_FLOAT_EQ(frame->getDelayUnits(), static_cast<float>(3 - i));
    }
    EXPECT_FLOAT_EQ(back->getTotalDelayUnits(), 6.0f);
    EXPECT_FLOAT_EQ(back->getDelayPerUnit(), 0.2f);
    EXPECT_EQ(back->getLoops(), 2u);
    EXPECT_TRUE(back->getRestoreOriginalFrame());

    Animate* copy = Animate::create(animation)->clone();
    EXPECT_NE(copy->getAnimation(), animation);
    EXPECT_EQ(copy->getAnimation()->getFrames().at(0), animation->getFrames().at(0)) << "frames are shared";
}

TEST_F(AnimateTest, AnimationsAreBuiltFromSpriteFramesAndKeepTheirOwnListWhenGivenIt)
{
    Animation* animation = Animation::createWithSpriteFrames(Vector<SpriteFrame*>{column(0), column(1)}, 0.5f, 2);
    animation->addSpriteFrameWithTexture(texture, Rect(16, 0, 8, 8));
    // A file that cannot be loaded adds neither a frame nor a delay unit, so the count and the
    // total stay at 3.
    animation->addSpriteFrameWithFile("no-such-image.png");
    EXPECT_FLOAT_EQ(animation->getTotalDelayUnits(), 3.0f);
    ASSERT_EQ(animation->getFrames().size(), 3);
    EXPECT_EQ(animation->getFrames().at(2)->getSpriteFrame()->getRect(), Rect(16, 0, 8, 8));
    // An Animation's duration is that of one loop, 3 units of 0.5 s; its two loops are not
    // counted, whereas the duration of an Animate includes them.
    EXPECT_FLOAT_EQ(animation->getDuration(), 1.5f);

    AnimationFrame* first = animation->getFrames().at(0);
    // From here on, objects are given what they already hold. A setter that released or cleared
    // the old value before taking the new one would destroy its own argument, and one that added
    // to the old total would give 6 units instead of 3.
    first->setSpriteFrame(first->getSpriteFrame());
    animation->setFrames(animation->getFrames());
    animation->initWithAnimationFrames(animation->getFrames(), 0.5f, 2);
    ASSERT_EQ(animation->getFrames().size(), 3);
    EXPECT_EQ(animation->getFrames().at(0), first);
    EXPECT_EQ(first->getSpriteFrame()->getRect(), Rect(0, 0, 8, 8));
    EXPECT_FLOAT_EQ(animation->getTotalDelayUnits(), 3.0f);
}

TEST_F(AnimateTest, FramesAddedAfterTheActionWasMadeAreNotShown)
{
    Animation* animation = announcing({1, 1});
    Animate* animate = Animate::create(animation);
    // The action got its split times, 0 and 0.5, when it was created. The third frame has none, so
    // the last frame shown stays the one from column 1.
    animation->addSpriteFrame(column(5));
    animate->startWithTarget(sprite);
    animate->update(1.0f);
    EXPECT_EQ(shownColumn(), 1);
}

TEST_F(AnimateTest, AnimationsWithoutFramesOrOnOtherNodesRunToTheirEnd)
{
    Node* plain = Node::create();
    auto* manager = new ActionManager;
    Animate* empty = Animate::create(animationOfUnits({}));
    Animate* onNode = Animate::create(announcing({1, 1}));
    manager->addAction(empty, sprite, false);
    manager->addAction(onNode, plain, false);
    // The empty animation has no duration and ends at once. The other lasts 0.2 s and needs three
    // updates, as the first counts as 0; the fourth leaves room for rounding.
    for (int i = 0; i < 4; ++i) {
        manager->update(0.1f);
    }
    EXPECT_EQ(manager->getNumberOfRunningActions(), 0);
    EXPECT_TRUE(announced.empty());
    EXPECT_EQ(shownColumn(), 0);
    manager->release();
}

} // namespace

} // namespace kite::test
