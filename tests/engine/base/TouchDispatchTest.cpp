/*
 * Sends touch and mouse events straight to the stage's dispatcher and checks which listeners hear
 * them and in what order. Listeners append a line to one shared log, which the tests take and
 * empty between steps. A touch is first offered to the one-by-one listeners, whose answer to the
 * began phase decides whether they get its later phases; what they do not swallow goes on to the
 * listeners that take a whole set. Listeners tied to a node also depend on a running scene and on
 * the cameras that see the node.
 */
#include "EventStage.h"

#include "2d/Camera.h"
#include "2d/Node.h"
#include "base/EventListenerMouse.h"
#include "base/EventListenerTouch.h"
#include "base/EventTouch.h"
#include "base/Touch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kite;

namespace {

using Names = std::vector<std::string>;
using Code = EventTouch::EventCode;

class TouchDispatchTest : public ::testing::Test {
protected:
    explicit TouchDispatchTest(EventStage::Mode mode = EventStage::Mode::RUNNING) : stage(mode)
    {
        for (int i = 0; i < 2; ++i) {
            // Each touch starts with one reference owned by the fixture, which the destructor
            // releases. The ids 0 and 1 are the digits seen in the log.
            touches[i] = new Touch;
            touches[i]->setTouchInfo(i, 10.0f * i, 20.0f);
        }
    }
    ~TouchDispatchTest() override
    {
        for (Touch* touch : touches) {
            touch->release();
        }
    }

    // A one-by-one listener on a new child of the scene that logs
    // "name:phase" and answers `claim` to every began phase.
    EventListenerTouchOneByOne* oneByOne(const std::string& name, bool claim, bool swallow, int z = 0)
    {
        Node* node = Node::create();
        // The z order decides who is asked first: a node with a larger z comes before one with a
        // smaller z.
        stage.scene->addChild(node, z);
        auto* listener = EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(swallow);
        // The name and the answer are captured by value because the callback runs after this
        // function has returned.
        listener->onTouchBegan = [this, name, claim](Touch* touch, Event*) {
            heard.push_back(name + ":began" + std::to_string(touch->getID()));
            return claim;
        };
        listener->onTouchMoved = [this, name](Touch* t, Event*) {
            heard.push_back(name + ":moved" + std::to_string(t->getID()));
        };
        listener->onTouchEnded = [this, name](Touch* t, Event*) {
            heard.push_back(name + ":ended" + std::to_string(t->getID()));
        };
        stage.dispatcher->addEventListenerForNode(listener, node);
        return listener;
    }

    EventListenerTouchAllAtOnce* allAtOnce(const std::string& name)
    {
        auto* listener = EventListenerTouchAllAtOnce::create();
        // One entry per call with the ids of the whole set, so "all:0" means that touch 0 came
        // alone. All three phases share this callback, and the phase is not logged.
        auto log = [this, name](const std::vector<Touch*>& set, Event*) {
            std::string ids;
            for (Touch* touch : set) {
                ids += std::to_string(touch->getID());
            }
            heard.push_back(name + ":" + ids);
        };
        listener->onTouchesBegan = log;
        listener->onTouchesMoved = log;
        listener->onTouchesEnded = log;
        stage.dispatcher->addEventListenerWithPriority(listener, 1);
        return listener;
    }

    void touch(Code code, std::vector<Touch*> set)
    {
        // The event lives on the stack, which works because the callbacks run before dispatchEvent
        // returns.
        EventTouch event;
        event.setEventCode(code);
        event.setTouches(set);
        stage.dispatcher->dispatchEvent(&event);
    }

    void touchSequence(std::vector<Touch*> set)
    {
        for (Code code : {Code::BEGAN, Code::MOVED, Code::ENDED}) {
            touch(code, set);
        }
    }

    // Leaves the log empty, so the next check sees only calls made after this one.
    std::vector<std::string> takeHeard() { return std::exchange(heard, {}); }

    EventStage stage;
    Touch* touches[2];
    std::vector<std::string> heard;
};

TEST_F(TouchDispatchTest, SwallowedTouchNeverReachesLowerListeners)
{
    // This listener would claim the touch too, so its silence can only come from the swallowing
    // above it.
    oneByOne("below", true, false, 0);
    oneByOne("top", true, true, 1);
    touchSequence({touches[0]});
    EXPECT_EQ(takeHeard(), (Names{"top:began0", "top:moved0", "top:ended0"}));
}

TEST_F(TouchDispatchTest, NonSwallowingClaimPassesTheTouchOn)
{
    oneByOne("below", true, false, 0);
    oneByOne("top", true, false, 1);
    oneByOne("refuser", false, false, 2);
    touchSequence({touches[0]});
    // The refuser is asked first because of its z of 2 but hears nothing after began. Both
    // claimers get each later phase, since neither swallows.
    EXPECT_EQ(takeHeard(), (Names{"refuser:began0", "top:began0", "below:began0", "top:moved0", "below:moved0",
                                  "top:ended0", "below:ended0"}));
}

TEST_F(TouchDispatchTest, AllAtOnceListenersGetOnlyTheTouchesNotSwallowed)
{
    auto* swallower = oneByOne("one", true, true);
    allAtOnce("all");
    // Claims only touch 1.
    swallower->onTouchBegan = [this](Touch* t, Event*) {
        heard.push_back("one:began" + std::to_string(t->getID()));
        return t->getID() == 1;
    };
    touch(Code::BEGAN, {touches[0], touches[1]});
    EXPECT_EQ(takeHeard(), (Names{"one:began0", "one:began1", "all:0"}));

    // The claim made in the began phase still holds: touch 1 goes to its claimer without being
    // asked for again.
    touch(Code::MOVED, {touches[1]});
    EXPECT_EQ(takeHeard(), (Names{"one:moved1"})) << "every touch swallowed: the set listeners are not called";
}

TEST_F(TouchDispatchTest, StoppingTheEventEndsTheWholeDispatch)
{
    auto* stopper = oneByOne("stopper", false, false);
    allAtOnce("all");
    stopper->onTouchBegan = [this](Touch* t, Event* event) {
        heard.push_back("stopper:began" + std::to_string(t->getID()));
        // The listener refuses and does not swallow, so only the stop can explain why touch 1 is
        // never offered and the set listener stays silent.
        event->stopPropagation();
        return false;
    };
    touch(Code::BEGAN, {touches[0], touches[1]});
    EXPECT_EQ(takeHeard(), (Names{"stopper:began0"}));
}

TEST_F(TouchDispatchTest, EachVisibleCameraThatSeesTheNodeAsksAgain)
{
    Camera* second = Camera::create();
    second->setCameraFlag(CameraFlag::USER1);
    stage.scene->addChild(second);
    auto* listener = oneByOne("node", false, false);
    std::vector<const Camera*> visiting;
    listener->onTouchBegan = [&](Touch*, Event*) {
        visiting.push_back(Camera::getVisitingCamera());
        // Refusing leaves the touch unclaimed, so the next camera that sees the node asks once
        // more.
        return false;
    };

    touch(Code::BEGAN, {touches[0]});
    EXPECT_EQ(visiting.size(), 1u) << "mask 1 sees only the default camera";

    // Bit 1 belongs to the default camera and bit 2 to the second one, so the node is now seen by
    // both.
    listener->getAssociatedNode()->setCameraMask(1 | 2);
    visiting.clear();
    touch(Code::BEGAN, {touches[0]});
    ASSERT_EQ(visiting.size(), 2u);
    EXPECT_EQ(visiting[0], second) << "the deepest camera goes first";
    EXPECT_EQ(visiting[1], stage.scene->getDefaultCamera());
    EXPECT_EQ(Camera::getVisitingCamera(), nullptr);

    // The mask still matches both cameras, but a hidden one gets no turn.
    second->setVisible(false);
    visiting.clear();
    touch(Code::BEGAN, {touches[0]});
    EXPECT_EQ(visiting.size(), 1u);

    // Bit 4 belongs to neither camera, so the node's listener is not asked at all.
    listener->getAssociatedNode()->setCameraMask(4);
    visiting.clear();
    touch(Code::BEGAN, {touches[0]});
    EXPECT_TRUE(visiting.empty());
}

class TouchDispatchWithoutSceneTest : public TouchDispatchTest {
protected:
    TouchDispatchWithoutSceneTest() : TouchDispatchTest(EventStage::Mode::NOT_RUNNING) {}
};

TEST_F(TouchDispatchWithoutSceneTest, OnlyFixedPriorityListenersHear)
{
    // Set to claim each touch, so its absence from the log shows that it was never asked without a
    // running scene.
    oneByOne("node", true, false);
    auto* fixed = EventListenerTouchOneByOne::create();
    fixed->onTouchBegan = [this](Touch*, Event*) {
        heard.push_back("fixed");
        return false;
    };
    stage.dispatcher->addEventListenerWithPriority(fixed, 5);
    touch(Code::BEGAN, {touches[0]});
    EXPECT_EQ(takeHeard(), (Names{"fixed"}));
}

TEST_F(TouchDispatchTest, MouseListenerRemovedMidDispatchIsSkippedByLaterCameras)
{
    Camera* second = Camera::create();
    second->setCameraFlag(CameraFlag::USER1);
    stage.scene->addChild(second);
    Node* node = Node::create();
    // 3 is 1 | 2, so both cameras see the node and would each call the listener if it stayed
    // registered.
    node->setCameraMask(3);
    stage.scene->addChild(node);

    auto* listener = EventListenerMouse::create();
    int calls = 0;
    listener->onMouseDown = [&](EventMouse*) {
        ++calls;
        // Removes the listener from inside its own callback, while the dispatcher is still working
        // through the cameras.
        stage.dispatcher->removeEventListener(listener);
    };
    stage.dispatcher->addEventListenerForNode(listener, node);
    EventMouse down(EventMouse::MouseEventType::MOUSE_DOWN);
    stage.dispatcher->dispatchEvent(&down);
    EXPECT_EQ(calls, 1) << "removal clears the node, so the deeper camera's turn skips it";
    // The removal lasts beyond the dispatch in which it happened, so a second event changes
    // nothing.
    stage.dispatcher->dispatchEvent(&down);
    EXPECT_EQ(calls, 1);
}

} // namespace
