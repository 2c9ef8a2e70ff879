/*
 * Checks the order in which the event dispatcher delivers an event, and when it admits, pauses,
 * drops and releases listeners. Listeners made by the fixture append their names to one log, a key
 * press goes through the stage's dispatcher, and the log is then compared with the expected names.
 * Tests that compare reference counts first retain the listener and then clear the stage's pool,
 * so that the count shows only the test's own reference and the dispatcher's.
 */
#include "EventStage.h"

#include "2d/Node.h"
#include "base/EventCustom.h"
#include "base/EventKeyboard.h"
#include "base/EventListenerCustom.h"
#include "base/EventListenerKeyboard.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace kite;

namespace {

// Holds the stage and the shared log. The listeners' callbacks capture the fixture itself, so they
// write to the log of the test that made them.
class EventDispatcherTest : public ::testing::Test {
protected:
    explicit EventDispatcherTest(EventStage::Mode mode = EventStage::Mode::RUNNING) : stage(mode) {}

    // A keyboard listener that logs its name on every key press.
    EventListenerKeyboard* keyListener(const std::string& name, std::function<void()> also = nullptr)
    {
        auto* listener = EventListenerKeyboard::create();
        // The name is logged before the extra action runs, so a press nested in that action logs
        // its names after this one.
        listener->onKeyPressed = [this, name, also](EventKeyboard::KeyCode, Event*) {
            heard.push_back(name);
            if (also) {
                also();
            }
        };
        return listener;
    }

    // The caller gets no reference of its own: the node lives as long as its parent or the pool
    // holds it.
    Node* child(Node* parent, int z = 0)
    {
        Node* node = Node::create();
        parent->addChild(node, z);
        return node;
    }

    // Delivery is finished when this returns, as the event is a local. A callback may call it to
    // nest one dispatch in another.
    void press()
    {
        EventKeyboard event(EventKeyboard::KeyCode::KEY_A, true);
        stage.dispatcher->dispatchEvent(&event);
    }

    // Hands over the log and leaves it empty, so each expectation covers only the presses since
    // the last call.
    std::vector<std::string> takeHeard() { return std::exchange(heard, {}); }

    EventStage stage;
    std::vector<std::string> heard;
};

using Names = std::vector<std::string>;

// Registration is deliberately out of order: -5 comes third but is heard first, and the node's
// listener goes between the negative and the positive priorities. The two at 3 keep their order of
// registration.
TEST_F(EventDispatcherTest, NegativePrioritiesThenSceneGraphThenPositive)
{
    auto* d = stage.dispatcher;
    d->addEventListenerWithPriority(keyListener("+3"), 3);
    d->addEventListenerForNode(keyListener("node"), child(stage.scene));
    d->addEventListenerWithPriority(keyListener("-5"), -5);
    d->addEventListenerWithPriority(keyListener("+3 later"), 3);
    press();
    EXPECT_EQ(takeHeard(), (Names{"-5", "node", "+3", "+3 later"}));
}

// Delivery runs against the drawing order, so what is drawn last hears first. Under the parent,
// local z gives the drawing order behind (-1), parent, first, second, which is heard from its end.
// The raised node comes before them all through its global z of 1, and two listeners of one node
// keep their registration order.
TEST_F(EventDispatcherTest, SceneGraphOrderFollowsDrawingOrder)
{
    auto* d = stage.dispatcher;
    Node* parent = child(stage.scene);
    Node* behind = child(parent, -1);
    Node* first = child(parent, 0);
    Node* second = child(parent, 0);
    Node* raised = child(stage.scene, 0);
    raised->setGlobalZOrder(1.0f);
    Node* elsewhere = Node::create();

    d->addEventListenerForNode(keyListener("offstage"), elsewhere);
    d->addEventListenerForNode(keyListener("raised"), raised);
    d->addEventListenerForNode(keyListener("behind"), behind);
    d->addEventListenerForNode(keyListener("parent"), parent);
    d->addEventListenerForNode(keyListener("first"), first);
    d->addEventListenerForNode(keyListener("first again"), first);
    d->addEventListenerForNode(keyListener("second"), second);
    // Entering the node by hand wakes its listener although the node is not in the scene's tree.
    // With no place in the drawing order, it is heard last.
    elsewhere->onEnter();
    press();
    EXPECT_EQ(takeHeard(), (Names{"raised", "second", "first", "first again", "parent", "behind", "offstage"}));

    // Raising the first sibling above the second re-sorts on the next dispatch.
    first->setLocalZOrder(2);
    press();
    EXPECT_EQ(takeHeard(), (Names{"raised", "first", "first again", "second", "parent", "behind", "offstage"}));
    // Balances the onEnter() above before the node is destroyed.
    elsewhere->onExit();
}

// Raising a from 2 to 5 moves it behind b. The node listener's place comes from the scene graph,
// so giving it -10 is ignored and its fixed priority stays 0.
TEST_F(EventDispatcherTest, EqualPrioritiesKeepRegistrationOrderAndSetPrioritySkipsNodeListeners)
{
    auto* d = stage.dispatcher;
    auto* a = keyListener("a");
    auto* b = keyListener("b");
    auto* n = keyListener("n");
    d->addEventListenerWithPriority(a, 2);
    d->addEventListenerWithPriority(b, 2);
    d->addEventListenerForNode(n, child(stage.scene));
    press();
    EXPECT_EQ(takeHeard(), (Names{"n", "a", "b"}));

    d->setPriority(a, 5);
    d->setPriority(n, -10);
    press();
    EXPECT_EQ(takeHeard(), (Names{"n", "b", "a"}));
    EXPECT_EQ(n->getFixedPriority(), 0);
}

// The late listener has priority -1, ahead of the adder's 1, so its absence from the first press
// comes from the delay and not from the order.
TEST_F(EventDispatcherTest, ListenerAddedDuringDispatchWaitsForTheNextEvent)
{
    auto* d = stage.dispatcher;
    // Until the adder runs, only the pool holds this listener, so the pool must not be cleared
    // before the first press.
    auto* late = keyListener("late");
    bool added = false;
    d->addEventListenerWithPriority(keyListener("adder",
                                                [&] {
                                                    if (!added) {
                                                        added = true;
                                                        d->addEventListenerWithPriority(late, -1);
                                                    }
                                                }),
                                    1);
    press();
    EXPECT_EQ(takeHeard(), (Names{"adder"}));
    press();
    EXPECT_EQ(takeHeard(), (Names{"late", "adder"}));
}

TEST_F(EventDispatcherTest, ListenerRemovedDuringDispatchIsSilentAndReleasedAfterOutermostDispatch)
{
    auto* d = stage.dispatcher;
    auto* victim = keyListener("victim");
    // Keeps the victim alive after the dispatcher lets go, so that its count can still be read.
    victim->retain();
    int nestedDepth = 0;
    uint32_t countInsideNested = 0;
    // Only the outermost call removes and nests. The nested press runs this callback again with
    // the depth at 1, which just logs the name; hence "remover" is heard twice.
    auto* remover = keyListener("remover", [&] {
        if (nestedDepth++ == 0) {
            d->removeEventListener(victim);
            // The second removal must change nothing; a second release would show in the final
            // count.
            d->removeEventListener(victim);
            press();
            // Read after the nested dispatch has returned but while the outer one is still
            // running: the test's reference and the dispatcher's make 2.
            countInsideNested = victim->getReferenceCount();
        }
    });
    d->addEventListenerWithPriority(remover, 1);
    d->addEventListenerWithPriority(victim, 2);
    stage.pool.clear();
    ASSERT_EQ(victim->getReferenceCount(), 2u);

    press();
    EXPECT_EQ(takeHeard(), (Names{"remover", "remover"}));
    EXPECT_EQ(countInsideNested, 2u) << "the nested dispatch must leave the clean-up to the outer one";
    EXPECT_EQ(victim->getReferenceCount(), 1u) << "released exactly once";
    EXPECT_FALSE(victim->isRegistered());
    victim->release();
}

// Removal during a key dispatch unregisters the custom listener at once, but the dispatcher keeps
// its reference until "ping" itself is dispatched. That dispatch skips the listener and then
// releases it, taking the count from 2 to 1.
TEST_F(EventDispatcherTest, RemovedByIdDuringAnotherDispatchStaysSkippedUntilItsOwnDispatch)
{
    auto* d = stage.dispatcher;
    auto* custom = d->addCustomEventListener("ping", [this](EventCustom*) { heard.push_back("ping"); });
    custom->retain();
    stage.pool.clear();
    d->addEventListenerWithPriority(keyListener("key", [&] { d->removeCustomEventListeners("ping"); }), 1);
    press();
    EXPECT_FALSE(custom->isRegistered());
    EXPECT_EQ(custom->getReferenceCount(), 2u);
    d->dispatchCustomEvent("ping");
    EXPECT_EQ(takeHeard(), (Names{"key"}));
    EXPECT_EQ(custom->getReferenceCount(), 1u);
    EXPECT_FALSE(d->hasEventListener("ping"));
    custom->release();
}

// The listener may be added before its node is on stage. It starts paused, and adding the node to
// the running scene is enough to wake it.
TEST_F(EventDispatcherTest, ListenerOfNodeOffStageIsPausedUntilTheNodeEnters)
{
    auto* d = stage.dispatcher;
    Node* node = Node::create();
    auto* listener = keyListener("node");
    d->addEventListenerForNode(listener, node);
    EXPECT_TRUE(listener->isPaused());
    press();
    EXPECT_TRUE(takeHeard().empty());

    stage.scene->addChild(node);
    press();
    EXPECT_EQ(takeHeard(), (Names{"node"}));

    // Without cleanup the node only leaves the stage, and that alone must silence the listener.
    // The pool still holds the node.
    node->removeFromParentAndCleanup(false);
    press();
    EXPECT_TRUE(takeHeard().empty());
}

// Removing all listeners spares the one for coming to the foreground, yet it can still be removed
// by name of its pointer, and a dispatcher's destruction releases such listeners too.
TEST_F(EventDispatcherTest, RemoveAllKeepsInternalListenersAndDestructorRemovesThem)
{
    auto* d = stage.dispatcher;
    auto* foreground = d->addCustomEventListener("event_come_to_foreground", [](EventCustom*) {});
    auto* plain = d->addCustomEventListener("plain", [](EventCustom*) {});
    auto* key = keyListener("key");
    d->addEventListenerWithPriority(key, 1);
    // The extra references let the test inspect the listeners after they are removed; the loop at
    // the end gives them back.
    for (EventListener* l : {static_cast<EventListener*>(foreground), static_cast<EventListener*>(plain),
                             static_cast<EventListener*>(key)}) {
        l->retain();
    }
    stage.pool.clear();

    d->removeAllEventListeners();
    EXPECT_TRUE(d->hasEventListener("event_come_to_foreground"));
    EXPECT_FALSE(d->hasEventListener("plain"));
    EXPECT_FALSE(d->hasEventListener("__kite_keyboard"));
    EXPECT_TRUE(foreground->isRegistered());
    EXPECT_EQ(plain->getReferenceCount(), 1u);
    EXPECT_EQ(key->getReferenceCount(), 1u);

    // A dispatcher of the test's own, since the stage's belongs to the director. The release below
    // drops its only reference and so runs the destructor.
    auto* other = new EventDispatcher;
    auto* background = other->addCustomEventListener("event_come_to_background", [](EventCustom*) {});
    background->retain();
    stage.pool.clear();
    other->release();
    EXPECT_EQ(background->getReferenceCount(), 1u);
    EXPECT_FALSE(background->isRegistered());

    d->removeEventListener(foreground);
    EXPECT_FALSE(d->hasEventListener("event_come_to_foreground"));

    for (EventListener* l : {static_cast<EventListener*>(foreground), static_cast<EventListener*>(plain),
                             static_cast<EventListener*>(key), static_cast<EventListener*>(background)}) {
        l->release();
    }
}

// A listener without a callback and a fixed priority of 0 are both refused, leaving nothing
// registered under their IDs.
TEST_F(EventDispatcherTest, RefusalsAndDisabledDispatcher)
{
    auto* d = stage.dispatcher;
    auto* unavailable = EventListenerCustom::create("x", nullptr);
    d->addEventListenerWithPriority(unavailable, 1);
    EXPECT_FALSE(d->hasEventListener("x"));
    EXPECT_FALSE(unavailable->isRegistered());

    d->addEventListenerWithPriority(keyListener("zero"), 0);
    EXPECT_FALSE(d->hasEventListener("__kite_keyboard"));

    d->addEventListenerWithPriority(keyListener("key"), 1);
    // An event sent while disabled is lost, not queued: after enabling, one press gives one "key".
    d->setEnabled(false);
    press();
    EXPECT_TRUE(takeHeard().empty());
    d->setEnabled(true);
    press();
    EXPECT_EQ(takeHeard(), (Names{"key"}));
}

// Runs the fixture on a stage whose scene has been entered, so node listeners are live, while the
// director has no running scene to take a drawing order from.
class EventDispatcherWithoutSceneTest : public EventDispatcherTest {
protected:
    EventDispatcherWithoutSceneTest() : EventDispatcherTest(EventStage::Mode::NOT_RUNNING) {}
};

// Once the scene runs, b, drawn after its sibling a, moves ahead of it.
TEST_F(EventDispatcherWithoutSceneTest, TheLastOrderStandsUntilOneRuns)
{
    auto* d = stage.dispatcher;
    Node* a = child(stage.scene);
    Node* b = child(stage.scene);
    d->addEventListenerForNode(keyListener("a"), a);
    d->addEventListenerForNode(keyListener("b"), b);
    press();
    EXPECT_EQ(takeHeard(), (Names{"a", "b"})) << "registration order until a scene runs";
    stage.run();
    press();
    EXPECT_EQ(takeHeard(), (Names{"b", "a"}));
}

TEST_F(EventDispatcherTest, NodeDestructionRemovesItsListeners)
{
    auto* d = stage.dispatcher;
    Node* node = child(stage.scene);
    auto* listener = keyListener("node");
    listener->retain();
    d->addEventListenerForNode(listener, node);
    // Takes the pool's reference to the node away, so that removal from the parent drops the last
    // one and destroys the node.
    stage.pool.clear();
    node->removeFromParent();
    EXPECT_FALSE(listener->isRegistered());
    EXPECT_EQ(listener->getAssociatedNode(), nullptr);
    EXPECT_EQ(listener->getReferenceCount(), 1u);
    press();
    EXPECT_TRUE(takeHeard().empty());
    listener->release();
}

// The stopper at -1 runs before the listener at 1, so stopping the event there must keep the later
// name out of the log.
TEST_F(EventDispatcherTest, StoppedEventEndsTheDelivery)
{
    auto* d = stage.dispatcher;
    auto* stopper = EventListenerKeyboard::create();
    stopper->onKeyPressed = [this](EventKeyboard::KeyCode, Event* event) {
        heard.push_back("stopper");
        event->stopPropagation();
    };
    d->addEventListenerWithPriority(stopper, -1);
    d->addEventListenerWithPriority(keyListener("later"), 1);
    press();
    EXPECT_EQ(takeHeard(), (Names{"stopper"}));
}

} // namespace
