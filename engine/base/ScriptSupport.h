#pragma once

#include "base/Ref.h"

namespace kite {

class Action;
class Node;
class TimerScriptHandler;

// What a script event carries; the records of the input kinds belong to
// their senders.
enum ScriptEventKind : int {
    kScriptEventNode = 0,
    kScriptEventMenuItem = 1,
    kScriptEventSchedule = 3,
    kScriptEventTouch = 4,
    kScriptEventTouches = 5,
    kScriptEventKeypad = 6,
    kScriptEventAccelerometer = 7,
    kScriptEventCommon = 9,
    kScriptEventComponent = 10,
    kScriptEventRestart = 11,
    kScriptEventAction = 12,
};

enum ScriptNodeAction : int {
    kNodeOnEnter = 0,
    kNodeOnExit = 1,
    kNodeOnEnterTransitionFinished = 2,
    kNodeOnExitTransitionStarted = 3,
    kNodeOnCleanup = 4,
};

struct ScriptEvent {
    int kind;
    void* data;
};

// Node and component events: the object and a pointer to the int code.
struct BasicScriptData {
    void* nativeObject;
    void* value;
};

struct ScheduleScriptData {
    int handler;
    float elapse;
    Node* node;
};

struct ActionScriptData {
    Action* action;
    int* eventType;
    void* param;
};

// The contract a hosted scripting engine meets. None is installed in this
// program; every hook asks the manager first and does nothing without one.
class ScriptEngine {
public:
    virtual ~ScriptEngine() = default;

    // 0 none, 1 first kind, 2 second kind.
    virtual int getScriptKind() = 0;
    virtual void removeObjectProxy(Ref* object) = 0;
    virtual void dropScriptHandler(int handler) = 0;
    // Non-zero when the engine handled the event.
    virtual int dispatchEvent(ScriptEvent* event) = 0;
    virtual bool handleAssertion(const char* message) = 0;
    virtual void setInScriptCall(bool inScriptCall) = 0;
    virtual bool isInScriptCall() = 0;
    virtual void onObjectReleased(Ref* object) = 0;
    virtual void onSceneTransitionEnd() = 0;
};

// Process-wide holder of the installed script engine, which it owns.
class ScriptEngineManager {
public:
    static ScriptEngineManager* getInstance();
    static void destroyInstance();

    ScriptEngine* getEngine() const { return _engine; }
    // The installed engine, or null, without creating the manager: every
    // object's release and destructor ask, and most programs never install one.
    static ScriptEngine* installedEngine();
    void setEngine(ScriptEngine* engine);
    void removeEngine();

    static bool handleAssertion(const char* message);
    // Both skip a call that came from script; the first also clears that mark.
    static bool sendNodeEventToScript(Node* node, int action);
    static bool sendNodeEventIfNotFromScript(Node* node, int action);
    static bool sendNodeEvent(Node* node, int action);
    static bool sendActionEventToScript(Action* action, int eventType, void* param);

    ScriptEngineManager(const ScriptEngineManager&) = delete;
    ScriptEngineManager& operator=(const ScriptEngineManager&) = delete;

private:
    ScriptEngineManager() = default;
    ~ScriptEngineManager();

    ScriptEngine* _engine = nullptr;
};

// A script handler with a process-wide entry id (1 for the first entry of
// any kind). Destroying it asks the engine to drop the handler.
class ScriptHandlerEntry : public Ref {
public:
    static ScriptHandlerEntry* create(int handler);
    ~ScriptHandlerEntry() override;

    int getHandler() const { return _handler; }
    int getEntryId() const { return _entryId; }

protected:
    explicit ScriptHandlerEntry(int handler);

    int _handler;
    int _entryId;
};

// A script timer stepped by the scheduler after the engine's timers.
class SchedulerScriptHandlerEntry : public ScriptHandlerEntry {
public:
    static SchedulerScriptHandlerEntry* create(int handler, float interval, bool paused);
    ~SchedulerScriptHandlerEntry() override;

    TimerScriptHandler* getTimer() const { return _timer; }
    bool isPaused() const { return _paused; }
    void markForDeletion() { _markedForDeletion = true; }
    bool isMarkedForDeletion() const { return _markedForDeletion; }

private:
    explicit SchedulerScriptHandlerEntry(int handler) : ScriptHandlerEntry(handler) {}
    bool init(float interval, bool paused);

    TimerScriptHandler* _timer = nullptr;
    bool _paused = false;
    bool _markedForDeletion = false;
};

class TouchScriptHandlerEntry : public ScriptHandlerEntry {
public:
    static TouchScriptHandlerEntry* create(int handler, bool isMultiTouches, int priority, bool swallowsTouches);

    bool isMultiTouches() const { return _isMultiTouches; }
    int getPriority() const { return _priority; }
    bool getSwallowsTouches() const { return _swallowsTouches; }

private:
    explicit TouchScriptHandlerEntry(int handler) : ScriptHandlerEntry(handler) {}
    bool init(bool isMultiTouches, int priority, bool swallowsTouches);

    bool _isMultiTouches = false;
    int _priority = 0;
    bool _swallowsTouches = false;
};

} // namespace kite
