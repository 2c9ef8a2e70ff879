/*
 * Checks how a Layer passes its touch, acceleration and key callbacks to a script engine, and how
 * a subclass can receive keys without one. RecordingEngine is installed through
 * ScriptEngineManager and notes each event it is handed, while the fixture's callAll drives the
 * layer directly with null events. The tests then compare the recorded kinds, phases, senders and
 * touch counts with the order of the calls. The last test goes through the Director's
 * EventDispatcher instead, so there the layer has to be entered first.
 */
#include "2d/Layer.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "base/EventAcceleration.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerKeyboard.h"
#include "base/ScriptSupport.h"
#include "base/Touch.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kite;

namespace {

// Records what the layer's callbacks hand a script engine.
class RecordingEngine : public ScriptEngine {
public:
    explicit RecordingEngine(int kind) : kind(kind) {}
    int getScriptKind() override { return kind; }
    void removeObjectProxy(Ref*) override {}
    void dropScriptHandler(int) override {}
    // Event data is untyped, so the kind has to be tested before the cast. Each of the four kinds
    // handled adds one sender, but only the two touch kinds add a phase, which is why the vectors
    // differ in length.
    int dispatchEvent(ScriptEvent* event) override
    {
        kinds.push_back(event->kind);
        if (event->kind == kScriptEventTouch) {
            auto* data = static_cast<TouchScriptData*>(event->data);
            phases.push_back(static_cast<int>(data->actionType));
            senders.push_back(data->nativeObject);
        } else if (event->kind == kScriptEventTouches) {
            auto* data = static_cast<TouchesScriptData*>(event->data);
            phases.push_back(static_cast<int>(data->actionType));
            senders.push_back(data->nativeObject);
            touchCounts.push_back(data->touches.size());
        } else if (event->kind == kScriptEventKeypad) {
            senders.push_back(static_cast<KeypadScriptData*>(event->data)->nativeObject);
        } else if (event->kind == kScriptEventAccelerometer) {
            senders.push_back(static_cast<AccelerationScriptData*>(event->data)->nativeObject);
        }
        // The same answer goes back for every kind; the tests look at its effect on onTouchBegan,
        // where 0 refuses the touch and 1 accepts it.
        return answer;
    }
    bool handleAssertion(const char*) override { return true; }
    void setInScriptCall(bool) override {}
    bool isInScriptCall() override { return false; }
    void onObjectReleased(Ref*) override {}
    void onSceneTransitionEnd() override {}

    int kind;
    int answer = 0;
    std::vector<int> kinds, phases;
    std::vector<void*> senders;
    std::vector<size_t> touchCounts;
};

class LayerTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Destroying the manager here keeps an engine set by one test from answering in the next,
        // which may rely on there being none.
        ScriptEngineManager::destroyInstance();
        pool.clear();
    }

    // Runs every callback once.
    static void callAll(Layer* layer)
    {
        // onTouchBegan is not among these calls: it returns a result, so the tests call it
        // themselves and check it. Callers must count those extra touch events.
        Touch touch;
        // The same touch is listed twice, so a recorded touch count of 2 shows that the whole list
        // was passed on.
        std::vector<Touch*> touches{&touch, &touch};
        Acceleration acc;
        layer->onTouchMoved(&touch, nullptr);
        layer->onTouchEnded(&touch, nullptr);
        layer->onTouchCancelled(&touch, nullptr);
        layer->onTouchesBegan(touches, nullptr);
        layer->onTouchesMoved(touches, nullptr);
        layer->onTouchesEnded(touches, nullptr);
        layer->onTouchesCancelled(touches, nullptr);
        layer->onAcceleration(&acc, nullptr);
        layer->onKeyPressed(EventKeyboard::KeyCode::KEY_A, nullptr);
        layer->onKeyReleased(EventKeyboard::KeyCode::KEY_A, nullptr);
    }

    AutoreleasePool pool;
};

TEST_F(LayerTest, CoversTheWindowFromItsLowerLeftCorner)
{
    Layer* layer = Layer::create();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getContentSize(), Director::getInstance()->getWindowSize());
    // With the anchor ignored for positioning, the layer's position is its lower-left corner,
    // although the anchor point itself stays at the middle.
    EXPECT_TRUE(layer->isIgnoreAnchorPointForPosition());
    EXPECT_EQ(layer->getAnchorPoint(), Vec2(0.5f, 0.5f));
    layer->setTag(7);
    EXPECT_EQ(layer->getDescription(), "<Layer | Tag = 7>");
}

TEST_F(LayerTest, WithoutAScriptEngineTouchesAreAcceptedAndNothingElseHappens)
{
    Layer* layer = Layer::create();
    Touch touch;
    EXPECT_TRUE(layer->onTouchBegan(&touch, nullptr));
    callAll(layer);
}

TEST_F(LayerTest, ScriptEnginesHearTheCallbacksOfTheirKind)
{
    Layer* layer = Layer::create();
    Touch touch;

    auto* first = new RecordingEngine(1);
    ScriptEngineManager::getInstance()->setEngine(first);
    EXPECT_FALSE(layer->onTouchBegan(&touch, nullptr)) << "the engine's answer decides";
    first->answer = 1;
    EXPECT_TRUE(layer->onTouchBegan(&touch, nullptr));
    callAll(layer);
    // Two direct onTouchBegan calls plus moved, ended and cancelled make five touch events, and
    // the four list callbacks follow. Then comes one acceleration event and a single keypad event,
    // although callAll both presses and releases a key.
    EXPECT_EQ(first->kinds,
              (std::vector<int>{kScriptEventTouch, kScriptEventTouch, kScriptEventTouch, kScriptEventTouch,
                                kScriptEventTouch, kScriptEventTouches, kScriptEventTouches, kScriptEventTouches,
                                kScriptEventTouches, kScriptEventAccelerometer, kScriptEventKeypad}));
    // The two leading zeros are the two began calls; 1, 2 and 3 are moved, ended and cancelled.
    // The list callbacks then run through 0 to 3 once.
    EXPECT_EQ(first->phases, (std::vector<int>{0, 0, 1, 2, 3, 0, 1, 2, 3}));
    EXPECT_EQ(first->touchCounts, (std::vector<size_t>{2, 2, 2, 2}));
    EXPECT_EQ(first->senders, std::vector<void*>(first->kinds.size(), layer));

    // The second kind hears only the accelerometer and released keys.
    auto* second = new RecordingEngine(2);
    ScriptEngineManager::getInstance()->setEngine(second);
    // This engine's answer is still 0, yet the touch is accepted, because a touch event never
    // reaches an engine of kind 2.
    EXPECT_TRUE(layer->onTouchBegan(&touch, nullptr));
    callAll(layer);
    EXPECT_EQ(second->kinds, (std::vector<int>{kScriptEventAccelerometer, kScriptEventKeypad}));
}

// A view binds the callbacks it needs to listeners of its own; they hear
// only while the layer is on stage.
TEST_F(LayerTest, SubclassesHookTheirCallbacksToTheDispatcher)
{
    class KeyLayer : public Layer {
    public:
        static KeyLayer* create() { return createNode<KeyLayer>(); }
        bool init() override
        {
            // The listener is tied to this node, so it hears keys only between onEnter and onExit.
            // Its lambdas call the virtual callbacks through this, which is how the override below
            // receives the key.
            auto* listener = EventListenerKeyboard::create();
            listener->onKeyPressed = [this](EventKeyboard::KeyCode key, Event* event) { onKeyPressed(key, event); };
            listener->onKeyReleased = [this](EventKeyboard::KeyCode key, Event* event) { onKeyReleased(key, event); };
            getEventDispatcher()->addEventListenerForNode(listener, this);
            return Layer::init();
        }
        void onKeyPressed(EventKeyboard::KeyCode key, Event*) override { pressed.push_back(key); }
        std::vector<EventKeyboard::KeyCode> pressed;
    };

    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    // The dispatcher belongs to the shared Director, so it is enabled just for this test and
    // disabled again at the end.
    dispatcher->setEnabled(true);
    KeyLayer* layer = KeyLayer::create();
    ASSERT_NE(layer, nullptr);
    EventKeyboard escape(EventKeyboard::KeyCode::KEY_ESCAPE, true);
    dispatcher->dispatchEvent(&escape);
    EXPECT_TRUE(layer->pressed.empty()) << "off stage";

    // The layer is never added to a scene, so the test enters and exits it by hand; the two calls
    // have to stay paired.
    layer->onEnter();
    dispatcher->dispatchEvent(&escape);
    EventKeyboard released(EventKeyboard::KeyCode::KEY_ESCAPE, false);
    dispatcher->dispatchEvent(&released);
    // Of the three events sent, only the press made on stage is listed: the first came too early,
    // and the release goes to the other callback.
    EXPECT_EQ(layer->pressed, std::vector<EventKeyboard::KeyCode>{EventKeyboard::KeyCode::KEY_ESCAPE});
    layer->onExit();
    dispatcher->setEnabled(false);
}

} // namespace
