#include "base/AutoreleasePool.h"
#include "base/Scheduler.h"
#include "base/ScriptSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kite;

namespace {

// Records what the engine hooks hand over.
class FakeEngine : public ScriptEngine {
public:
    explicit FakeEngine(bool* destroyed = nullptr) : _destroyed(destroyed) {}
    ~FakeEngine() override
    {
        if (_destroyed) {
            *_destroyed = true;
        }
    }
    int getScriptKind() override { return 1; }
    void removeObjectProxy(Ref*) override {}
    void dropScriptHandler(int handler) override { dropped.push_back(handler); }
    int dispatchEvent(ScriptEvent* event) override
    {
        kinds.push_back(event->kind);
        if (event->kind == kScriptEventSchedule) {
            auto* data = static_cast<ScheduleScriptData*>(event->data);
            schedules.push_back({data->handler, data->elapse});
            EXPECT_EQ(data->node, nullptr);
        }
        if (event->kind == kScriptEventNode) {
            actions.push_back(*static_cast<int*>(static_cast<BasicScriptData*>(event->data)->value));
        }
        return handles;
    }
    bool handleAssertion(const char*) override { return true; }
    void setInScriptCall(bool value) override { inScriptCall = value; }
    bool isInScriptCall() override { return inScriptCall; }
    void onObjectReleased(Ref*) override {}
    void onSceneTransitionEnd() override {}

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
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        ScriptEngineManager::destroyInstance();
    }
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
    scheduler->update(0.5f);
    scheduler->release();
}

TEST_F(ScriptSupportTest, EntryIdsAreConsecutiveAcrossKinds)
{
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
    manager->setEngine(first);
    EXPECT_FALSE(firstDestroyed);
    manager->setEngine(new FakeEngine(&secondDestroyed));
    EXPECT_TRUE(firstDestroyed);
    ScriptEngineManager::destroyInstance();
    EXPECT_TRUE(secondDestroyed);
    EXPECT_EQ(ScriptEngineManager::getInstance()->getEngine(), nullptr);
}

TEST_F(ScriptSupportTest, NodeEventsRespectTheInScriptMark)
{
    FakeEngine* engine = install();
    engine->inScriptCall = true;
    EXPECT_FALSE(ScriptEngineManager::sendNodeEventIfNotFromScript(nullptr, kNodeOnExit));
    EXPECT_TRUE(engine->inScriptCall);
    EXPECT_FALSE(ScriptEngineManager::sendNodeEventToScript(nullptr, kNodeOnExit));
    EXPECT_FALSE(engine->inScriptCall);
    EXPECT_TRUE(engine->kinds.empty());

    EXPECT_TRUE(ScriptEngineManager::sendNodeEventToScript(nullptr, kNodeOnCleanup));
    engine->handles = 0;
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
        scheduler->update(1.2f);
    }
    // Steps 2 to 4 fire once each; the elapsed time grows by 0.7 per step.
    ASSERT_EQ(engine->schedules.size(), 3u);
    for (auto [handler, amount] : engine->schedules) {
        EXPECT_EQ(handler, 9);
        EXPECT_EQ(amount, 0.5f);
    }

    scheduler->unscheduleScriptHandler(id + 100);
    scheduler->unscheduleScriptHandler(id);
    scheduler->update(1.2f); // the marked entry is released, not stepped
    EXPECT_EQ(engine->schedules.size(), 3u);
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(engine->dropped, std::vector<int>{9});
    scheduler->release();
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(engine->dropped, (std::vector<int>{9, 10}));
}

} // namespace
