/*
 * Holds the optional script engine, forwards native events to it, and builds the reference-counted
 * entries that tie script handlers to timers or touch settings. Each event sender looks the engine
 * up at call time and returns false without one. Entries look it up the same way when destroyed,
 * so the drop request goes to the engine installed at that moment, even if it was replaced since
 * the entry was created.
 */
#include "base/ScriptSupport.h"

#include "base/Scheduler.h"

#include <new>

namespace kite {

namespace {
ScriptEngineManager* managerInstance = nullptr;
int lastEntryId = 0;
} // namespace

// ---- Manager ----

ScriptEngineManager* ScriptEngineManager::getInstance()
{
    if (!managerInstance) {
        managerInstance = new (std::nothrow) ScriptEngineManager;
    }
    return managerInstance;
}

ScriptEngine* ScriptEngineManager::installedEngine()
{
    return managerInstance ? managerInstance->_engine : nullptr;
}

void ScriptEngineManager::destroyInstance()
{
    delete managerInstance;
    managerInstance = nullptr;
}

ScriptEngineManager::~ScriptEngineManager()
{
    removeEngine();
}

void ScriptEngineManager::setEngine(ScriptEngine* engine)
{
    // Setting the installed engine again must do nothing: removeEngine would delete the very
    // object about to be stored.
    if (engine != _engine) {
        removeEngine();
        _engine = engine;
    }
}

void ScriptEngineManager::removeEngine()
{
    delete _engine;
    _engine = nullptr;
}

bool ScriptEngineManager::handleAssertion(const char* message)
{
    ScriptEngine* engine = getInstance()->getEngine();
    return engine && engine->handleAssertion(message);
}

bool ScriptEngineManager::sendNodeEvent(Node* node, int action)
{
    ScriptEngine* engine = getInstance()->getEngine();
    if (!engine) {
        return false;
    }
    // The record points at this call's own parameter, so an engine must copy the code if it needs
    // it after dispatchEvent returns.
    BasicScriptData data{node, &action};
    ScriptEvent event{kScriptEventNode, &data};
    return engine->dispatchEvent(&event) != 0;
}

bool ScriptEngineManager::sendNodeEventToScript(Node* node, int action)
{
    ScriptEngine* engine = getInstance()->getEngine();
    if (engine && engine->isInScriptCall()) {
        // The mark covers one event: clearing it here lets the next event through, while
        // sendNodeEventIfNotFromScript leaves it set.
        engine->setInScriptCall(false);
        return false;
    }
    return sendNodeEvent(node, action);
}

bool ScriptEngineManager::sendNodeEventIfNotFromScript(Node* node, int action)
{
    ScriptEngine* engine = getInstance()->getEngine();
    if (engine && engine->isInScriptCall()) {
        return false;
    }
    return sendNodeEvent(node, action);
}

bool ScriptEngineManager::sendActionEventToScript(Action* action, int eventType, void* param)
{
    ScriptEngine* engine = getInstance()->getEngine();
    if (!engine) {
        return false;
    }
    ActionScriptData data{action, &eventType, param};
    ScriptEvent event{kScriptEventAction, &data};
    return engine->dispatchEvent(&event) != 0;
}

// ---- Handler entries ----

ScriptHandlerEntry::ScriptHandlerEntry(int handler) : _handler(handler), _entryId(++lastEntryId) {}

ScriptHandlerEntry::~ScriptHandlerEntry()
{
    // Handler 0 stands for no handler, so there is nothing to drop.
    if (_handler != 0) {
        if (ScriptEngine* engine = ScriptEngineManager::getInstance()->getEngine()) {
            engine->dropScriptHandler(_handler);
        }
        _handler = 0;
    }
}

// Returns null when allocation fails. The entry is autoreleased, so whoever keeps it must retain
// it.
ScriptHandlerEntry* ScriptHandlerEntry::create(int handler)
{
    auto* entry = new (std::nothrow) ScriptHandlerEntry(handler);
    if (entry) {
        entry->autorelease();
    }
    return entry;
}

SchedulerScriptHandlerEntry* SchedulerScriptHandlerEntry::create(int handler, float interval, bool paused)
{
    auto* entry = new (std::nothrow) SchedulerScriptHandlerEntry(handler);
    if (entry && entry->init(interval, paused)) {
        entry->autorelease();
        return entry;
    }
    // Reached with a null entry or one whose timer could not be allocated. In the second case the
    // destructor still asks the engine to drop the handler, so the caller must not reuse it after
    // a null result.
    delete entry;
    return nullptr;
}

bool SchedulerScriptHandlerEntry::init(float interval, bool paused)
{
    _timer = new (std::nothrow) TimerScriptHandler;
    if (!_timer) {
        return false;
    }
    _timer->init(_handler, interval);
    _paused = paused;
    return true;
}

SchedulerScriptHandlerEntry::~SchedulerScriptHandlerEntry()
{
    if (_timer) {
        // Gives up the creation reference taken in init; a timer retained elsewhere outlives its
        // entry.
        _timer->release();
    }
}

TouchScriptHandlerEntry* TouchScriptHandlerEntry::create(int handler, bool isMultiTouches, int priority,
                                                         bool swallowsTouches)
{
    auto* entry = new (std::nothrow) TouchScriptHandlerEntry(handler);
    if (entry && entry->init(isMultiTouches, priority, swallowsTouches)) {
        entry->autorelease();
        return entry;
    }
    delete entry;
    return nullptr;
}

bool TouchScriptHandlerEntry::init(bool isMultiTouches, int priority, bool swallowsTouches)
{
    _isMultiTouches = isMultiTouches;
    _priority = priority;
    _swallowsTouches = swallowsTouches;
    return true;
}

} // namespace kite
