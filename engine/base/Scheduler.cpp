/*
 * Runs timed and per-frame callbacks, script handlers and functions posted from other threads, all
 * from update(), in that order of phases: the three priority lists, the timers, the script
 * handlers, then the posted functions. Per-frame registrations and timers are looked up by target
 * through two hash tables. Callbacks may add or remove registrations while a pass is running, so
 * much of the code defers deletion: per-frame entries are marked and freed after the timers have
 * run, a running timer is kept alive and flagged as aborted, and the entry of the target being
 * served is left for the timer loop to remove.
 */
#include "base/Scheduler.h"

#include "base/Director.h"
#include "base/RefArray.h"
#include "base/ScriptSupport.h"

#include <uthash.h>
#include <utlist.h>

#include <new>

namespace kite {

// One per-frame registration, a node of one of the three priority lists.
struct Scheduler::UpdateEntry {
    UpdateEntry* prev = nullptr;
    UpdateEntry* next = nullptr;
    ScheduleCallback callback;
    void* target = nullptr;
    int priority = 0;
    bool paused = false;
    // Set when the entry is removed during a step; it is then out of its list but still allocated,
    // and the running pass must skip it.
    bool markedForDeletion = false;
};

// The update index: target -> its per-frame registration and that list.
struct Scheduler::UpdateIndexEntry {
    // Points at the list head rather than at a node, since removing the first node has to change
    // the head.
    UpdateEntry** list = nullptr;
    UpdateEntry* entry = nullptr;
    void* target = nullptr;
    UT_hash_handle hh;
};

// A target's timers. The table of these iterates in insertion order.
struct Scheduler::TimerEntry {
    RefArray* timers = nullptr;
    void* target = nullptr;
    // Position of the running timer within timers. Removals adjust it so that the loop in
    // runTimers neither skips nor repeats a timer.
    int64_t timerIndex = 0;
    Timer* currentTimer = nullptr;
    bool paused = false;
    UT_hash_handle hh;
};

// ---- Timer ----

void Timer::setup(float interval, uint32_t repeat, float delay)
{
    // The value -1 means the clock has not started. The first update() after this only starts it,
    // so the time step of that call is not counted.
    _elapsed = -1.0f;
    _interval = interval;
    _delay = delay;
    _delayPending = delay > 0.0f;
    _repeat = repeat;
    _runsForever = repeat == kRepeatForever;
    _firedCount = 0;
}

bool Timer::hasRunOut() const
{
    // The repeat count is the number of firings after the first: 0 fires once, and 2 fires three
    // times before the timer has run out.
    return !_runsForever && _firedCount > _repeat;
}

void Timer::update(float dt)
{
    if (_elapsed == -1.0f) {
        _elapsed = 0.0f;
        _firedCount = 0;
        return;
    }
    _elapsed += dt;
    // The first firing after a delay reports the delay as its time, and what is left over counts
    // towards the interval. With a delay of 0.5 and two steps of 0.3, the second step reaches 0.6,
    // fires with 0.5 and carries 0.1 on.
    if (_delayPending) {
        if (_elapsed < _delay) {
            return;
        }
        // Counted before firing, so that during its last callback the timer already counts as run
        // out and the same key or selector can be scheduled afresh from there.
        ++_firedCount;
        fire(_delay);
        _elapsed -= _delay;
        _delayPending = false;
        if (hasRunOut()) {
            cancel();
            return;
        }
    }
    // An interval of 0 takes all the elapsed time as one amount, which gives one firing per
    // update. A positive interval may fire several times to catch up: with 0.25 and 0.6 elapsed it
    // fires twice and keeps 0.1.
    const float amount = _interval > 0.0f ? _interval : _elapsed;
    // The aborted flag is tested again before each firing because the callback may have
    // unscheduled this very timer.
    while (_elapsed >= amount && !_aborted) {
        ++_firedCount;
        fire(amount);
        _elapsed -= amount;
        if (hasRunOut()) {
            cancel();
            return;
        }
        // Ends the loop for an interval of 0 when no time has passed, where 0 >= 0 would otherwise
        // hold for ever.
        if (_elapsed <= 0.0f) {
            return;
        }
    }
}

bool TimerTargetSelector::init(Scheduler* scheduler, ScheduleSelector selector, Ref* target, float interval,
                               uint32_t repeat, float delay)
{
    _scheduler = scheduler;
    _target = target;
    _selector = selector;
    setup(interval, repeat, delay);
    return true;
}

void TimerTargetSelector::fire(float amount)
{
    if (_target && _selector) {
        (_target->*_selector)(amount);
    }
}

void TimerTargetSelector::cancel()
{
    // Leads back into removeTimerAt, which keeps this timer alive while its update() is still on
    // the stack.
    _scheduler->unschedule(_selector, _target);
}

bool TimerTargetCallback::init(Scheduler* scheduler, ScheduleCallback callback, void* target, const std::string& key,
                               float interval, uint32_t repeat, float delay)
{
    _scheduler = scheduler;
    _target = target;
    _callback = std::move(callback);
    _key = key;
    setup(interval, repeat, delay);
    return true;
}

void TimerTargetCallback::fire(float amount)
{
    if (_callback) {
        _callback(amount);
    }
}

void TimerTargetCallback::cancel()
{
    _scheduler->unschedule(_key, _target);
}

bool TimerScriptHandler::init(int handler, float interval)
{
    _scriptHandler = handler;
    _elapsed = -1.0f;
    _interval = interval;
    return true;
}

void TimerScriptHandler::fire(float amount)
{
    // A handler of 0 stands for none, and without a script engine the firing is dropped silently.
    if (_scriptHandler == 0) {
        return;
    }
    ScriptEngine* engine = ScriptEngineManager::getInstance()->getEngine();
    if (!engine) {
        return;
    }
    ScheduleScriptData data{_scriptHandler, amount, nullptr};
    ScriptEvent event{kScriptEventSchedule, &data};
    engine->dispatchEvent(&event);
}

// ---- Scheduler: construction ----

Scheduler::Scheduler()
{
    _scriptHandlerEntries.reserve(20);
    _functionsToPerform.reserve(30);
}

Scheduler::~Scheduler()
{
    unscheduleAll();
    clearPostedFunctions();
    for (SchedulerScriptHandlerEntry* entry : _scriptHandlerEntries) {
        entry->release();
    }
}

// ---- Timers ----

Scheduler::TimerEntry* Scheduler::findTimerEntry(const void* target) const
{
    TimerEntry* entry = nullptr;
    HASH_FIND_PTR(_hashForTimers, &target, entry);
    return entry;
}

Scheduler::TimerEntry* Scheduler::timerEntryForAdding(void* target, bool paused)
{
    // The paused argument counts only when the entry is created. A target that already has timers
    // keeps its current pause state, whatever the caller passes.
    TimerEntry* entry = findTimerEntry(target);
    if (!entry) {
        entry = new TimerEntry;
        entry->target = target;
        entry->paused = paused;
        HASH_ADD_PTR(_hashForTimers, target, entry);
    }
    if (!entry->timers) {
        entry->timers = refArrayCreate(10);
    }
    return entry;
}

template <class Match>
int64_t Scheduler::findTimer(const TimerEntry* entry, Match match) const
{
    // Accepts a null entry, so callers can pass on the result of findTimerEntry unchecked and test
    // only the index.
    if (!entry || !entry->timers) {
        return -1;
    }
    for (int64_t i = 0; i < entry->timers->count; ++i) {
        if (match(entry->timers->items[i])) {
            return i;
        }
    }
    return -1;
}

namespace {

// The returned predicate refers to key without copying it, so it must not outlive the string. Both
// timer kinds can share one array, and the cast keeps a selector timer from matching a key.
auto callbackKeyed(const std::string& key)
{
    return [&key](Ref* item) {
        auto* timer = dynamic_cast<TimerTargetCallback*>(item);
        return timer && timer->getKey() == key;
    };
}

auto selectorOf(ScheduleSelector selector)
{
    return [selector](Ref* item) {
        auto* timer = dynamic_cast<TimerTargetSelector*>(item);
        return timer && timer->getSelector() == selector;
    };
}

// Narrows a match to timers that still have firings left. A timer in its last callback is passed
// over, so scheduling again adds a new one behind it; the cancel that follows searches without
// this filter and finds the older one first.
template <class Match>
auto live(Match match)
{
    return [match](Ref* item) { return match(item) && !static_cast<Timer*>(item)->hasRunOut(); };
}

} // namespace

bool Scheduler::rearm(TimerEntry* entry, int64_t liveIndex, float interval, uint32_t repeat, float delay)
{
    if (liveIndex < 0) {
        return false;
    }
    // Only the timing starts over. The timer keeps the callback it was created with, so a
    // different callback passed under the same key is not taken up.
    static_cast<Timer*>(entry->timers->items[liveIndex])->setup(interval, repeat, delay);
    return true;
}

void Scheduler::appendTimer(TimerEntry* entry, Timer* timer)
{
    refArrayEnsureExtraCapacity(entry->timers, 1);
    refArrayAppend(entry->timers, timer);
    // The array has taken its own reference, so the creator's is given back and the array is left
    // as the owner.
    timer->release();
}

void Scheduler::schedule(const ScheduleCallback& callback, void* target, float interval, uint32_t repeat, float delay,
                         bool paused, const std::string& key)
{
    TimerEntry* entry = timerEntryForAdding(target, paused);
    if (rearm(entry, findTimer(entry, live(callbackKeyed(key))), interval, repeat, delay)) {
        return;
    }
    if (auto* timer = new (std::nothrow) TimerTargetCallback) {
        timer->init(this, callback, target, key, interval, repeat, delay);
        appendTimer(entry, timer);
    }
}

void Scheduler::schedule(const ScheduleCallback& callback, void* target, float interval, bool paused,
                         const std::string& key)
{
    schedule(callback, target, interval, kRepeatForever, 0.0f, paused, key);
}

void Scheduler::schedule(ScheduleSelector selector, Ref* target, float interval, uint32_t repeat, float delay,
                         bool paused)
{
    TimerEntry* entry = timerEntryForAdding(target, paused);
    if (rearm(entry, findTimer(entry, live(selectorOf(selector))), interval, repeat, delay)) {
        return;
    }
    if (auto* timer = new (std::nothrow) TimerTargetSelector) {
        timer->init(this, selector, target, interval, repeat, delay);
        appendTimer(entry, timer);
    }
}

void Scheduler::schedule(ScheduleSelector selector, Ref* target, float interval, bool paused)
{
    schedule(selector, target, interval, kRepeatForever, 0.0f, paused);
}

void Scheduler::removeTimerEntry(TimerEntry* entry)
{
    HASH_DEL(_hashForTimers, entry);
    refArrayFree(entry->timers);
    delete entry;
}

void Scheduler::removeTimerAt(TimerEntry* entry, int64_t index)
{
    Ref* timer = entry->timers->items[index];
    // The timer's own update() is running, and the array is about to release it. The extra
    // reference keeps it alive until runTimers sees the aborted flag and releases it.
    if (timer == entry->currentTimer && !entry->currentTimer->isAborted()) {
        timer->retain();
        entry->currentTimer->setAborted();
    }
    refArrayRemoveAt(entry->timers, index, true);
    // Items behind index have moved down by one. If the timer at 2 is running and 0 is removed,
    // the index becomes 1 and the loop's increment leads to 2, where the former item 3 now is.
    if (entry->timerIndex >= index) {
        --entry->timerIndex;
    }
    if (entry->timers->count == 0) {
        // runTimers is still using this entry, so it is only flagged here and removed there once
        // its timers are done.
        if (entry == _currentTarget) {
            _currentTargetSalvaged = true;
        } else {
            removeTimerEntry(entry);
        }
    }
}

void Scheduler::unschedule(const std::string& key, void* target)
{
    if (!target || key.empty()) {
        return;
    }
    TimerEntry* entry = findTimerEntry(target);
    const int64_t index = findTimer(entry, callbackKeyed(key));
    if (index >= 0) {
        removeTimerAt(entry, index);
    }
}

void Scheduler::unschedule(ScheduleSelector selector, Ref* target)
{
    if (!target || !selector) {
        return;
    }
    TimerEntry* entry = findTimerEntry(target);
    const int64_t index = findTimer(entry, selectorOf(selector));
    if (index >= 0) {
        removeTimerAt(entry, index);
    }
}

bool Scheduler::isScheduled(const std::string& key, const void* target) const
{
    return findTimer(findTimerEntry(target), live(callbackKeyed(key))) >= 0;
}

bool Scheduler::isScheduled(ScheduleSelector selector, const Ref* target) const
{
    return findTimer(findTimerEntry(target), live(selectorOf(selector))) >= 0;
}

// ---- Per-frame updates ----

Scheduler::UpdateIndexEntry* Scheduler::findUpdate(const void* target) const
{
    UpdateIndexEntry* indexed = nullptr;
    HASH_FIND_PTR(_hashForUpdates, &target, indexed);
    return indexed;
}

void Scheduler::schedulePerFrame(const ScheduleCallback& callback, void* target, int priority, bool paused)
{
    UpdateIndexEntry* indexed = findUpdate(target);
    if (indexed) {
        // A target has at most one per-frame registration. At an unchanged priority the existing
        // one stays as it is, with its callback and pause state; at another priority it is
        // replaced.
        if (indexed->entry->priority == priority) {
            return;
        }
        unscheduleUpdate(target);
    }
    auto* entry = new UpdateEntry;
    entry->callback = callback;
    entry->target = target;
    entry->priority = priority;
    entry->paused = paused;

    UpdateEntry** list = &_updates0List;
    if (priority == 0) {
        DL_APPEND(_updates0List, entry);
    } else {
        list = priority < 0 ? &_updatesNegList : &_updatesPosList;
        UpdateEntry* before = *list;
        // Passing equal priorities keeps them in the order they were added: a new 3 among 1, 3, 3,
        // 5 goes in front of the 5. When the end is reached, before is null and the entry is
        // appended.
        while (before && before->priority <= priority) {
            before = before->next;
        }
        DL_PREPEND_ELEM(*list, before, entry);
    }

    auto* index = new UpdateIndexEntry;
    index->list = list;
    index->entry = entry;
    index->target = target;
    HASH_ADD_PTR(_hashForUpdates, target, index);
}

void Scheduler::removeUpdateEntry(UpdateIndexEntry* indexEntry)
{
    UpdateEntry* entry = indexEntry->entry;
    // Unlinking leaves the entry's own next pointer as it was, so a pass standing on the entry can
    // still move on from it.
    DL_DELETE(*indexEntry->list, entry);
    // During a step runUpdates may hold a pointer to this entry as the current or the next one, so
    // freeing it waits until update() has finished the timers.
    if (_updateHashLocked) {
        entry->markedForDeletion = true;
        _updateDeleteVector.push_back(entry);
    } else {
        delete entry;
    }
    HASH_DEL(_hashForUpdates, indexEntry);
    delete indexEntry;
}

void Scheduler::unscheduleUpdate(void* target)
{
    if (!target) {
        return;
    }
    UpdateIndexEntry* indexed = findUpdate(target);
    if (indexed) {
        removeUpdateEntry(indexed);
    }
}

// ---- Removing in bulk ----

void Scheduler::unscheduleAllForTarget(void* target)
{
    if (!target) {
        return;
    }
    if (TimerEntry* entry = findTimerEntry(target)) {
        // Same handover as in removeTimerAt. The aborted test prevents a second retain, since
        // runTimers releases the timer only once.
        if (entry->currentTimer && !entry->currentTimer->isAborted() &&
            refArrayContains(entry->timers, entry->currentTimer)) {
            entry->currentTimer->retain();
            entry->currentTimer->setAborted();
        }
        refArrayRemoveAll(entry->timers);
        // Every position is gone, so a timer added later in this pass is met
        // at the start of the array.
        entry->timerIndex = -1;
        if (entry == _currentTarget) {
            _currentTargetSalvaged = true;
        } else {
            removeTimerEntry(entry);
        }
    }
    unscheduleUpdate(target);
}

void Scheduler::unscheduleAll()
{
    unscheduleAllFromPriority(kPrioritySystem);
}

void Scheduler::unscheduleUpdatesFromPriority(UpdateEntry* list, int minPriority)
{
    for (UpdateEntry* entry = list; entry;) {
        // Read first, because outside a step unscheduleUpdate frees the entry at once.
        UpdateEntry* next = entry->next;
        if (entry->priority >= minPriority) {
            unscheduleUpdate(entry->target);
        }
        entry = next;
    }
}

void Scheduler::unscheduleAllFromPriority(int minPriority)
{
    TimerEntry* entry = nullptr;
    TimerEntry* next = nullptr;
    // Timers carry no priority, so each target that has timers loses them whatever minPriority is,
    // and its per-frame registration goes with them even if its priority is lower.
    HASH_ITER(hh, _hashForTimers, entry, next)
    {
        unscheduleAllForTarget(entry->target);
    }
    if (minPriority < 0) {
        unscheduleUpdatesFromPriority(_updatesNegList, minPriority);
    }
    if (minPriority <= 0) {
        unscheduleUpdatesFromPriority(_updates0List, minPriority);
    }
    unscheduleUpdatesFromPriority(_updatesPosList, minPriority);

    std::vector<SchedulerScriptHandlerEntry*> entries;
    // The member list is emptied before the releases, so code they run does not meet entries that
    // are being given up.
    entries.swap(_scriptHandlerEntries);
    for (SchedulerScriptHandlerEntry* scriptEntry : entries) {
        scriptEntry->release();
    }
}

// ---- Pausing ----

void Scheduler::setTargetPaused(void* target, bool paused)
{
    if (TimerEntry* entry = findTimerEntry(target)) {
        entry->paused = paused;
    }
    if (UpdateIndexEntry* indexed = findUpdate(target)) {
        indexed->entry->paused = paused;
    }
}

void Scheduler::pauseTarget(void* target)
{
    setTargetPaused(target, true);
}

void Scheduler::resumeTarget(void* target)
{
    setTargetPaused(target, false);
}

bool Scheduler::isTargetPaused(void* target) const
{
    // The timer entry answers first if there is one; the per-frame registration is asked only
    // without it. A target with neither counts as not paused.
    if (TimerEntry* entry = findTimerEntry(target)) {
        return entry->paused;
    }
    UpdateIndexEntry* indexed = findUpdate(target);
    return indexed && indexed->entry->paused;
}

std::set<void*> Scheduler::pauseAllTargets()
{
    return pauseAllTargetsFromPriority(kPrioritySystem);
}

std::set<void*> Scheduler::pauseAllTargetsFromPriority(int minPriority)
{
    std::set<void*> paused;
    // Targets with timers are paused regardless of minPriority; the limit applies to the per-frame
    // lists only. The set also takes in targets that were paused before, so handing it to
    // resumeTargets resumes those as well.
    for (TimerEntry* entry = _hashForTimers; entry; entry = static_cast<TimerEntry*>(entry->hh.next)) {
        entry->paused = true;
        paused.insert(entry->target);
    }
    auto pauseList = [&](UpdateEntry* list) {
        for (UpdateEntry* entry = list; entry; entry = entry->next) {
            if (entry->priority >= minPriority) {
                entry->paused = true;
                paused.insert(entry->target);
            }
        }
    };
    if (minPriority < 0) {
        pauseList(_updatesNegList);
    }
    if (minPriority <= 0) {
        pauseList(_updates0List);
    }
    pauseList(_updatesPosList);
    return paused;
}

void Scheduler::resumeTargets(const std::set<void*>& targets)
{
    for (void* target : targets) {
        resumeTarget(target);
    }
}

// ---- Script handlers ----

int Scheduler::scheduleScriptHandler(int handler, float interval, bool paused)
{
    SchedulerScriptHandlerEntry* entry = SchedulerScriptHandlerEntry::create(handler, interval, paused);
    if (!entry) {
        return 0;
    }
    // The list holds a reference of its own, which is given back when the entry is erased or
    // everything is unscheduled.
    entry->retain();
    _scriptHandlerEntries.push_back(entry);
    return entry->getEntryId();
}

void Scheduler::unscheduleScriptHandler(int entryId)
{
    // Only marks the entry. runScriptHandlers erases it on a later visit, so a handler can
    // unschedule itself while its timer is running.
    for (auto it = _scriptHandlerEntries.rbegin(); it != _scriptHandlerEntries.rend(); ++it) {
        if ((*it)->getEntryId() == entryId) {
            (*it)->markForDeletion();
            return;
        }
    }
}

// ---- Posting ----

void Scheduler::postToMainThread(std::function<void()> function)
{
    std::lock_guard<std::mutex> lock(_performMutex);
    _functionsToPerform.push_back(std::move(function));
    // Mirrors the size of the list so that runPostedFunctions can skip the lock when nothing is
    // waiting. A post that just misses that check runs in the next step.
    _postedCount.store(_functionsToPerform.size(), std::memory_order_release);
}

void Scheduler::clearPostedFunctions()
{
    std::vector<std::function<void()>> dropped;
    {
        std::lock_guard<std::mutex> lock(_performMutex);
        dropped.swap(_functionsToPerform);
        _functionsToPerform.reserve(30);
        _postedCount.store(0, std::memory_order_release);
    }
    // Destroyed outside the lock: what they captured may post again.
}

// ---- One step ----

void Scheduler::runUpdates(UpdateEntry* list, float dt)
{
    for (UpdateEntry* entry = list; entry;) {
        // The callback may remove this entry or the next. Removed entries stay allocated for the
        // whole step, so the saved pointer remains usable and the mark makes the pass skip them.
        UpdateEntry* next = entry->next;
        if (!entry->paused && !entry->markedForDeletion) {
            entry->callback(dt);
        }
        entry = next;
    }
}

void Scheduler::runTimers(float dt)
{
    for (TimerEntry* entry = _hashForTimers; entry;) {
        _currentTarget = entry;
        _currentTargetSalvaged = false;
        if (!entry->paused) {
            // The count is read again on each pass, so a timer added to this target by a callback
            // is met in the same pass; its first update only starts its clock.
            for (entry->timerIndex = 0; entry->timerIndex < entry->timers->count; ++entry->timerIndex) {
                entry->currentTimer = static_cast<Timer*>(entry->timers->items[entry->timerIndex]);
                entry->currentTimer->update(dt);
                // Balances the retain made when the running timer was unscheduled, and may delete
                // the timer.
                if (entry->currentTimer->isAborted()) {
                    entry->currentTimer->release();
                }
                entry->currentTimer = nullptr;
            }
        }
        // Read after the callbacks, which may have added or removed neighbouring targets, but
        // before this entry may be freed.
        TimerEntry* next = static_cast<TimerEntry*>(entry->hh.next);
        // The count is checked as well, since a callback may have removed the last timer and then
        // scheduled a new one on the same target.
        if (_currentTargetSalvaged && entry->timers->count == 0) {
            removeTimerEntry(entry);
        }
        entry = next;
    }
}

void Scheduler::runScriptHandlers(float dt)
{
    // Walking backwards means an erasure shifts only entries already visited. Handlers added
    // during the walk land behind the starting point and wait for the next step.
    for (size_t i = _scriptHandlerEntries.size(); i-- > 0;) {
        SchedulerScriptHandlerEntry* entry = _scriptHandlerEntries[i];
        if (entry->isMarkedForDeletion()) {
            _scriptHandlerEntries.erase(_scriptHandlerEntries.begin() + static_cast<ptrdiff_t>(i));
            entry->release();
        } else if (!entry->isPaused()) {
            entry->getTimer()->update(dt);
        }
    }
}

void Scheduler::runPostedFunctions()
{
    if (_postedCount.load(std::memory_order_acquire) == 0) {
        return;
    }
    std::vector<std::function<void()>> functions;
    {
        std::lock_guard<std::mutex> lock(_performMutex);
        // The functions are taken out under the lock and run without it, so they can post again
        // without blocking on the mutex. What they post runs in the next step.
        functions.swap(_functionsToPerform);
        _functionsToPerform.reserve(30);
        _postedCount.store(0, std::memory_order_release);
    }
    for (auto& function : functions) {
        function();
    }
    // Work handed over by another thread changes what the main thread
    // shows, whether or not it touches a node.
    Director::setNeedsDraw();
}

void Scheduler::update(float dt)
{
    _updateHashLocked = true;
    // Scaling happens once, for per-frame updates, timers and script handlers alike: at a scale of
    // 0.5 a step of 0.02 reaches them as 0.01.
    dt *= _timeScale;

    runUpdates(_updatesNegList, dt);
    runUpdates(_updates0List, dt);
    runUpdates(_updatesPosList, dt);
    runTimers(dt);

    // No list or timer pass is running any more, so the entries removed during the step can be
    // freed. From here on, removals free their entry at once.
    for (UpdateEntry* entry : _updateDeleteVector) {
        delete entry;
    }
    _updateDeleteVector.clear();
    _updateHashLocked = false;
    _currentTarget = nullptr;

    runScriptHandlers(dt);
    runPostedFunctions();
}

} // namespace kite
