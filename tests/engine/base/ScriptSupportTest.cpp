/*
 * Checks what the engine tells an installed script engine, and that the same calls are harmless
 * when none is installed. A fake engine records the arguments of its hooks, and the tests trigger
 * them through the manager's static functions, through releasing objects and through script
 * timers. The manager owns the engine it is given and deletes it when it is replaced or when the
 * manager is destroyed. Script handlers are dropped when their entries die, which may wait for the
 * autorelease pool, so the pool is cleared before results are compared.
 */
#include "base/ScriptSupport.h"
#include "base/AutoreleasePool.h"
#include "base/Scheduler.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kite;

namespace {

// Records what the engine hooks hand over.
class FakeEngine : public ScriptEngine {
public:
    // The flag is optional; it lets a test see the deletion without touching the deleted engine.
    explicit FakeEngine(bool* destroyed = nullptr) : _destroyed(destroyed) {}
    ~FakeEngine() override
    {
        if (_destroyed) {
            *_destroyed = true;
        }
    }
    int getScriptKind() override { return kind; }
    void removeObjectProxy(Ref* object) override { removed.push_back(object); }
    void dropScriptHandler(int handler) override { dropped.push_back(handler); }
    // The payload is an untyped pointer, so the event kind has to be looked at before casting.
    // Each kind is recorded first, even when its payload is not read.
    int dispatchEvent(ScriptEvent* event) override
    {
        kinds.push_back(event->kind);
        if (event->kind == kScriptEventSchedule) {
            auto* data = static_cast<ScheduleScriptData*>(event->data);
            schedules.push_back({data->handler, data->elapse});
            // A script timer belongs to no node.
            EXPECT_EQ(data->node, nullptr);
        }
        if (event->kind == kScriptEventNode) {
            // Copies the action number instead of keeping a pointer into the event's data.
            actions.push_back(*static_cast<int*>(static_cast<BasicScriptData*>(event->data)->value));
        }
        // A nonzero result counts as handled, and the manager's senders turn it into true.
        return handles;
    }
    bool handleAssertion(const char*) override { return true; }
    void setInScriptCall(bool value) override { inScriptCall = value; }
    bool isInScriptCall() override { return inScriptCall; }
    void onObjectReleased(Ref* object) override { released.push_back(object); }
    void onSceneTransitionEnd() override {}

    int kind = 1;
    std::vector<Ref*> removed, released;
    std::vector<int> kinds, dropped, actions;
    std::vector<std::pair<int, float>> schedules;
    bool inScriptCall = false;
    int handles = 1;

private:
    bool* _destroyed;
};

class ScriptSupportTest : public testing::Test {
protected:
    void TearDown() override
    {
        // Clears the pool while the engine is still installed, because a dying handler entry
        // reports to it through dropScriptHandler().
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        ScriptEngineManager::destroyInstance();
    }
    // The manager takes ownership, so the returned pointer is valid until the engine is replaced
    // or the manager destroyed. Tests must not delete it.
    FakeEngine* install()
    {
        auto* engine = new FakeEngine;
        ScriptEngineManager::getInstance()->setEngine(engine);
        return engine;
    }
};

TEST_F(ScriptSupportTest, WithoutEngineHooksDoNothing)
{
    EXPECT_EQ(ScriptEngineManager::getInstance()->getEngine(), nullptr);
    EXPECT_FALSE(ScriptEngineManager::handleAssertion("boom"));
    EXPECT_FALSE(ScriptEngineManager::sendNodeEvent(nullptr, kNodeOnEnter));
    EXPECT_FALSE(ScriptEngineManager::sendActionEventToScript(nullptr, 0, nullptr));
    // A script timer with a handler but no engine fires into nothing.
    Scheduler* scheduler = new Scheduler;
    scheduler->scheduleScriptHandler(3, 0.0f, false);
    scheduler->update(0.5f);
    // The first update starts the timer's clock; this is the one that fires.
    scheduler->update(0.5f);
    scheduler->release();
}

// An object's last release and its destructor tell the engine: the release
// only an engine of the second kind, the destructor any engine that holds a
// proxy (script id set) and the second kind always.
TEST_F(ScriptSupportTest, ObjectLifetimeReachesTheEngine)
{
    struct Case {
        // An object with script id 7 in an engine of kind 1 is reported as removed but not as
        // released; with id 0 and kind 2 it is reported as both.
        int kind;
        int32_t scriptId;
        size_t removed;
        size_t released;
    };
    for (const Case& c : {Case{1, 0, 0, 0}, Case{1, 7, 1, 0}, Case{2, 0, 1, 1}, Case{2, 7, 1, 1}}) {
        FakeEngine* engine = install();
        engine->kind = c.kind;
        struct Object : Ref {};
        Ref* object = new Object;
        object->setScriptId(c.scriptId);
        // Raises the count to 2 and lowers it to 1 again, which must not be reported.
        object->retain();
        object->release();
        EXPECT_TRUE(engine->released.empty()) << "only the last release counts";
        object->release();
        EXPECT_EQ(engine->removed.size(), c.removed) << "kind " << c.kind << " id " << c.scriptId;
        EXPECT_EQ(engine->released.size(), c.released) << "kind " << c.kind << " id " << c.scriptId;
        // The object is deleted by now, so its address is compared but never dereferenced.
        for (Ref* r : engine->removed)
            EXPECT_EQ(r, object);
        // Deletes the engine, so the next row starts with empty records.
        ScriptEngineManager::destroyInstance();
    }
    EXPECT_EQ(ScriptEngineManager::installedEngine(), nullptr);
}

TEST_F(ScriptSupportTest, EntryIdsAreConsecutiveAcrossKinds)
{
    // Other tests may already have used up ids, so the expected values are relative to the first
    // one.
    const int first = ScriptHandlerEntry::create(0)->getEntryId();
    EXPECT_EQ(SchedulerScriptHandlerEntry::create(0, 1.0f, false)->getEntryId(), first + 1);
    TouchScriptHandlerEntry* touch = TouchScriptHandlerEntry::create(0, true, -4, true);
    EXPECT_EQ(touch->getEntryId(), first + 2);
    EXPECT_TRUE(touch->isMultiTouches());
    EXPECT_EQ(touch->getPriority(), -4);
    EXPECT_TRUE(touch->getSwallowsTouches());
}

TEST_F(ScriptSupportTest, SetEngineReplacesAndDestroysTheOldOne)
{
    bool firstDestroyed = false, secondDestroyed = false;
    auto* first = new FakeEngine(&firstDestroyed);
    ScriptEngineManager* manager = ScriptEngineManager::getInstance();
    manager->setEngine(first);
    // Setting the engine that is already installed must not delete it.
    manager->setEngine(first);
    EXPECT_FALSE(firstDestroyed);
    manager->setEngine(new FakeEngine(&secondDestroyed));
    EXPECT_TRUE(firstDestroyed);
    ScriptEngineManager::destroyInstance();
    EXPECT_TRUE(secondDestroyed);
    // The manager is rebuilt on demand and starts without an engine.
    EXPECT_EQ(ScriptEngineManager::getInstance()->getEngine(), nullptr);
}

TEST_F(ScriptSupportTest, NodeEventsRespectTheInScriptMark)
{
    FakeEngine* engine = install();
    // Marks the next node call as coming from script.
    engine->inScriptCall = true;
    // This sender sees the mark, stays silent and leaves the mark set.
    EXPECT_FALSE(ScriptEngineManager::sendNodeEventIfNotFromScript(nullptr, kNodeOnExit));
    EXPECT_TRUE(engine->inScriptCall);
    // This one stays silent as well but uses the mark up, so the next call goes through.
    EXPECT_FALSE(ScriptEngineManager::sendNodeEventToScript(nullptr, kNodeOnExit));
    EXPECT_FALSE(engine->inScriptCall);
    EXPECT_TRUE(engine->kinds.empty());

    EXPECT_TRUE(ScriptEngineManager::sendNodeEventToScript(nullptr, kNodeOnCleanup));
    engine->handles = 0;
    // The event is delivered all the same; false reports that the engine did not handle it. That
    // is why both actions are in the list below.
    EXPECT_FALSE(ScriptEngineManager::sendNodeEventIfNotFromScript(nullptr, kNodeOnEnter));
    EXPECT_EQ(engine->actions, (std::vector<int>{kNodeOnCleanup, kNodeOnEnter}));
    EXPECT_TRUE(ScriptEngineManager::handleAssertion("boom"));
}

TEST_F(ScriptSupportTest, ScriptTimerFiresOncePerStepAndCarriesTheRest)
{
    FakeEngine* engine = install();
    Scheduler* scheduler = new Scheduler;
    const int id = scheduler->scheduleScriptHandler(9, 0.5f, false);
    scheduler->scheduleScriptHandler(10, 0.5f, true); // paused: never fires
    for (int step = 0; step < 4; ++step) {
        // Each step is longer than two intervals. The first starts the clock; the second reaches
        // 1.2, fires once and keeps 0.7, where a callback timer would fire twice.
        scheduler->update(1.2f);
    }
    // Steps 2 to 4 fire once each; the elapsed time grows by 0.7 per step.
    ASSERT_EQ(engine->schedules.size(), 3u);
    for (auto [handler, amount] : engine->schedules) {
        EXPECT_EQ(handler, 9);
        // The amount handed over is the interval, not the elapsed time.
        EXPECT_EQ(amount, 0.5f);
    }

    // An id that belongs to no timer is ignored.
    scheduler->unscheduleScriptHandler(id + 100);
    scheduler->unscheduleScriptHandler(id);
    scheduler->update(1.2f); // the marked entry is released, not stepped
    EXPECT_EQ(engine->schedules.size(), 3u);
    // The handler is checked after this clear, since the pool may still hold a reference to the
    // entry.
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(engine->dropped, std::vector<int>{9});
    scheduler->release();
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    // The paused timer never fired, but its handler is dropped too once the scheduler is gone.
    EXPECT_EQ(engine->dropped, (std::vector<int>{9, 10}));
}

} // namespace
