#pragma once

#include "base/Ref.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace kite {

class Scheduler;
class SchedulerScriptHandlerEntry;
struct RefArray;

// A member function of a Ref called with the amount of time it fires for.
using ScheduleSelector = void (Ref::*)(float);
using ScheduleCallback = std::function<void(float)>;

// The repeat count that means "repeat forever".
inline constexpr uint32_t kRepeatForever = 0xFFFFFFFEu;

// One timer: fires every interval (every frame when the interval is 0 or
// less) after an optional delay, repeat + 1 times in all unless it repeats
// forever. The frame in which a timer is first stepped only starts its
// clock.
class Timer : public Ref {
public:
    void setup(float interval, uint32_t repeat, float delay);
    void update(float dt);
    bool hasRunOut() const;

    float getInterval() const { return _interval; }
    bool isAborted() const { return _aborted; }
    void setAborted() { _aborted = true; }

    virtual void fire(float amount) = 0;
    virtual void cancel() = 0;

protected:
    Timer() = default;

    Scheduler* _scheduler = nullptr;
    float _elapsed = -1.0f;
    bool _runsForever = false;
    bool _delayPending = false;
    uint32_t _firedCount = 0;
    uint32_t _repeat = 0;
    float _delay = 0.0f;
    float _interval = 0.0f;
    bool _aborted = false;
};

// Calls a member function of its (unretained) target.
class TimerTargetSelector : public Timer {
public:
    bool init(Scheduler* scheduler, ScheduleSelector selector, Ref* target, float interval, uint32_t repeat,
              float delay);
    ScheduleSelector getSelector() const { return _selector; }
    void fire(float amount) override;
    void cancel() override;

private:
    Ref* _target = nullptr;
    ScheduleSelector _selector = nullptr;
};

// Calls a function object; known within its target by a key.
class TimerTargetCallback : public Timer {
public:
    bool init(Scheduler* scheduler, ScheduleCallback callback, void* target, const std::string& key, float interval,
              uint32_t repeat, float delay);
    const std::string& getKey() const { return _key; }
    void fire(float amount) override;
    void cancel() override;

private:
    void* _target = nullptr;
    ScheduleCallback _callback;
    std::string _key;
};

// The timer of a script handler entry: fires at most once per step and
// never cancels itself, so it stays in place while its entry lives.
class TimerScriptHandler : public Timer {
public:
    bool init(int handler, float interval);
    int getScriptHandler() const { return _scriptHandler; }
    void fire(float amount) override;
    void cancel() override {}

private:
    int _scriptHandler = 0;
};

// The engine's time-driven dispatcher. One step (update) runs the per-frame
// updates by ascending priority (arrival order within a priority), then the
// timers target by target in the order the targets first got one, then the
// script-handler timers, then the functions other threads posted. Targets
// are not retained: a target unschedules itself before it dies. Anything
// may be unscheduled from inside a callback; the walk in progress skips
// what was removed and never touches freed memory.
class Scheduler : public Ref {
public:
    static constexpr int kPrioritySystem = INT32_MIN;

    Scheduler();
    ~Scheduler() override;

    float getTimeScale() const { return _timeScale; }
    void setTimeScale(float scale) { _timeScale = scale; }

    // Adds a timer, or re-arms the target's live timer of the same key
    // (keeping its callback). The paused flag counts only when the target
    // had no timers.
    void schedule(const ScheduleCallback& callback, void* target, float interval, uint32_t repeat, float delay,
                  bool paused, const std::string& key);
    void schedule(const ScheduleCallback& callback, void* target, float interval, bool paused, const std::string& key);
    void schedule(ScheduleSelector selector, Ref* target, float interval, uint32_t repeat, float delay, bool paused);
    void schedule(ScheduleSelector selector, Ref* target, float interval, bool paused);

    // Registers target->update(dt) as the target's per-frame update.
    template <class T>
    void scheduleUpdate(T* target, int priority, bool paused)
    {
        schedulePerFrame([target](float dt) { target->update(dt); }, target, priority, paused);
    }
    // One per target; a second registration at the same priority is ignored,
    // at another priority it replaces the first.
    void schedulePerFrame(const ScheduleCallback& callback, void* target, int priority, bool paused);

    void unschedule(const std::string& key, void* target);
    void unschedule(ScheduleSelector selector, Ref* target);
    void unscheduleUpdate(void* target);
    void unscheduleAllForTarget(void* target);
    void unscheduleAll();
    // Removes every timer (with its target's update), the updates of
    // priority >= minPriority and every script handler entry.
    void unscheduleAllFromPriority(int minPriority);

    bool isScheduled(const std::string& key, const void* target) const;
    bool isScheduled(ScheduleSelector selector, const Ref* target) const;

    void pauseTarget(void* target);
    void resumeTarget(void* target);
    bool isTargetPaused(void* target) const;
    std::set<void*> pauseAllTargets();
    std::set<void*> pauseAllTargetsFromPriority(int minPriority);
    void resumeTargets(const std::set<void*>& targets);

    // Returns the new entry's id.
    int scheduleScriptHandler(int handler, float interval, bool paused);
    void unscheduleScriptHandler(int entryId);

    // Any thread: the function runs on the main thread in the posted-function
    // phase of a coming step, in posting order.
    void postToMainThread(std::function<void()> function);
    // Any thread: the functions posted and not yet run, all of which the
    // coming step runs.
    size_t getPostedFunctionCount() const { return _postedCount.load(std::memory_order_acquire); }
    void clearPostedFunctions();
    // Runs what was posted so far; a step does it after its timers, and a
    // paused director, which skips the step, still does it each frame.
    void runPostedFunctions();

    void update(float dt);

    struct UpdateEntry;
    struct UpdateIndexEntry;
    struct TimerEntry;

private:
    void removeUpdateEntry(UpdateIndexEntry* indexEntry);
    void removeTimerEntry(TimerEntry* entry);
    TimerEntry* findTimerEntry(const void* target) const;
    UpdateIndexEntry* findUpdate(const void* target) const;
    void setTargetPaused(void* target, bool paused);
    TimerEntry* timerEntryForAdding(void* target, bool paused);
    // Re-arms the live timer at liveIndex; false when there is none (-1).
    bool rearm(TimerEntry* entry, int64_t liveIndex, float interval, uint32_t repeat, float delay);
    // Hands the creation reference of a new timer to the entry's array.
    void appendTimer(TimerEntry* entry, Timer* timer);
    // Removes the timer at index from its entry, keeping the timer alive when
    // the timer phase is running it.
    void removeTimerAt(TimerEntry* entry, int64_t index);
    void unscheduleUpdatesFromPriority(UpdateEntry* list, int minPriority);
    template <class Match>
    int64_t findTimer(const TimerEntry* entry, Match match) const;
    void runUpdates(UpdateEntry* list, float dt);
    void runTimers(float dt);
    void runScriptHandlers(float dt);

    float _timeScale = 1.0f;
    UpdateEntry* _updatesNegList = nullptr;
    UpdateEntry* _updates0List = nullptr;
    UpdateEntry* _updatesPosList = nullptr;
    UpdateIndexEntry* _hashForUpdates = nullptr;
    std::vector<UpdateEntry*> _updateDeleteVector;
    TimerEntry* _hashForTimers = nullptr;
    TimerEntry* _currentTarget = nullptr;
    bool _currentTargetSalvaged = false;
    bool _updateHashLocked = false;
    std::vector<SchedulerScriptHandlerEntry*> _scriptHandlerEntries;
    std::vector<std::function<void()>> _functionsToPerform;
    std::atomic<size_t> _postedCount{0};
    std::mutex _performMutex;
};

} // namespace kite
