/*
 * Runs node actions from a hash table keyed by node pointer, whose entries hold the node, its
 * action list and the position being stepped. Adding an action creates the entry on demand and
 * starts the action; update walks the table, steps the lists and retires what is done. Because a
 * step may call back into the removal methods, update publishes the entry and action it is working
 * on, and the removal code marks them as salvaged instead of destroying them. Update then releases
 * or deletes what was marked.
 */
#include "2d/ActionManager.h"

#include "2d/Action.h"
#include "2d/Node.h"
#include "base/RefArray.h"

#include <cstdlib>
#include <uthash.h>

namespace kite {

struct ActionManager::TargetEntry {
    RefArray* actions;
    Node* target;
    // Signed because removing index 0 while it is being stepped takes this to -1 until the loop
    // increments it.
    int64_t actionIndex;
    Action* currentAction;
    // True while an extra reference is held on currentAction because it was removed during its own
    // step.
    bool currentActionSalvaged;
    bool paused;
    UT_hash_handle hh;
};

namespace {

constexpr int64_t kFirstListCapacity = 4;

Action* actionAt(const RefArray* actions, int64_t index)
{
    return static_cast<Action*>(actions->items[index]);
}

} // namespace

ActionManager::~ActionManager()
{
    removeAllActions();
}

ActionManager::TargetEntry* ActionManager::findEntry(const Node* target) const
{
    TargetEntry* entry = nullptr;
    // The key is the pointer value itself, hence the address of target. A null target finds
    // nothing, since addAction never stores one.
    HASH_FIND_PTR(_targets, &target, entry);
    return entry;
}

void ActionManager::reserveActionSlot(TargetEntry* entry)
{
    if (!entry->actions) {
        entry->actions = refArrayCreate(kFirstListCapacity);
    } else if (entry->actions->count == entry->actions->capacity) {
        // With a first capacity of 4, the fifth action is the first to get here.
        refArrayDoubleCapacity(entry->actions);
    }
}

void ActionManager::addAction(Action* action, Node* target, bool paused)
{
    if (!action || !target) {
        return;
    }
    TargetEntry* entry = findEntry(target);
    if (!entry) {
        // Zeroed memory matters: the null actions pointer tells reserveActionSlot to create the
        // list, and currentAction must start out null.
        entry = static_cast<TargetEntry*>(calloc(1, sizeof(TargetEntry)));
        entry->paused = paused;
        // This reference lasts as long as the entry and is dropped in deleteTargetEntry; update
        // relies on it when it compares the count with 1.
        target->retain();
        entry->target = target;
        HASH_ADD_PTR(_targets, target, entry);
    }
    reserveActionSlot(entry);
    refArrayAppend(entry->actions, action);
    // Started only after the append, so the list already holds the action when its start code
    // runs.
    action->startWithTarget(target);
}

void ActionManager::removeActionAtIndex(int64_t index, TargetEntry* entry)
{
    Action* action = actionAt(entry->actions, index);
    // The list may hold the last reference to an action whose step is still on the call stack, so
    // one more is taken for update to release. The flag stops a second removal of the same action
    // from retaining it again.
    if (action == entry->currentAction && !entry->currentActionSalvaged) {
        entry->currentAction->retain();
        entry->currentActionSalvaged = true;
    }
    refArrayRemoveAt(entry->actions, index, true);
    // Keeps the position valid for update's increment. Stepping C at index 2 of A, B, C, D and
    // removing A moves C to 1, so the increment leads to D at 2. Removing C itself also gives 1,
    // and D is again next.
    if (entry->actionIndex >= index) {
        --entry->actionIndex;
    }
    if (entry->actions->count == 0) {
        // Update still reads this entry after the step returns, so it is only marked here and
        // deleted at the end of its turn.
        if (_currentEntry == entry) {
            _currentEntrySalvaged = true;
        } else {
            deleteTargetEntry(entry);
        }
    }
}

void ActionManager::deleteTargetEntry(TargetEntry* entry)
{
    if (entry->actions) {
        refArrayFree(entry->actions);
    }
    HASH_DEL(_targets, entry);
    // The node is copied out before the entry is freed and released last: that release may destroy
    // the node, and by then the table no longer leads to the entry.
    Node* target = entry->target;
    free(entry);
    target->release();
}

void ActionManager::removeAllActionsFromTarget(Node* target)
{
    if (!target) {
        return;
    }
    TargetEntry* entry = findEntry(target);
    if (!entry) {
        return;
    }
    if (entry->actions) {
        if (entry->currentAction && !entry->currentActionSalvaged &&
            refArrayContains(entry->actions, entry->currentAction)) {
            entry->currentAction->retain();
            entry->currentActionSalvaged = true;
        }
        refArrayRemoveAll(entry->actions);
    }
    if (_currentEntry == entry) {
        _currentEntrySalvaged = true;
    } else {
        deleteTargetEntry(entry);
    }
}

void ActionManager::removeAllActions()
{
    TargetEntry* entry = nullptr;
    TargetEntry* next = nullptr;
    // This form of iteration fetches the next entry before the body runs, which is needed because
    // the body can free the current one.
    HASH_ITER(hh, _targets, entry, next)
    {
        removeAllActionsFromTarget(entry->target);
    }
}

void ActionManager::removeAction(Action* action)
{
    if (!action) {
        return;
    }
    // Looks up by owner, not target, because update calls stop first and that clears the target.
    // One call removes a single occurrence of an action held twice.
    TargetEntry* entry = findEntry(action->getOwner());
    if (!entry || !entry->actions) {
        return;
    }
    const int64_t index = refArrayIndexOf(entry->actions, action);
    if (index != -1) {
        removeActionAtIndex(index, entry);
    }
}

template <typename Match>
void ActionManager::removeMatching(Node* target, bool firstOnly, Match matches)
{
    if (!target) {
        return;
    }
    TargetEntry* entry = findEntry(target);
    if (!entry || !entry->actions) {
        return;
    }
    // Removing the last action may delete the entry, so the count is read
    // only while it still has some.
    int64_t index = 0;
    while (index < entry->actions->count) {
        Action* action = actionAt(entry->actions, index);
        // An action later started on another node has a different owner and stays in this list.
        // The index advances only here, since after a removal the following action has moved into
        // the same slot.
        if (!matches(action) || action->getOwner() != target) {
            ++index;
            continue;
        }
        const bool last = entry->actions->count == 1;
        removeActionAtIndex(index, entry);
        if (firstOnly || last) {
            return;
        }
    }
}

void ActionManager::removeActionByTag(int tag, Node* target)
{
    removeMatching(target, true, [tag](const Action* action) { return action->getTag() == tag; });
}

void ActionManager::removeAllActionsByTag(int tag, Node* target)
{
    removeMatching(target, false, [tag](const Action* action) { return action->getTag() == tag; });
}

void ActionManager::removeActionsByFlags(uint32_t flags, Node* target)
{
    if (flags == 0) {
        return;
    }
    removeMatching(target, false, [flags](const Action* action) { return (action->getFlags() & flags) != 0; });
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const
{
    const TargetEntry* entry = findEntry(target);
    if (!entry || !entry->actions) {
        return nullptr;
    }
    for (int64_t i = 0; i < entry->actions->count; ++i) {
        Action* action = actionAt(entry->actions, i);
        if (action->getTag() == tag) {
            return action;
        }
    }
    return nullptr;
}

int64_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const
{
    const TargetEntry* entry = findEntry(target);
    return entry && entry->actions ? entry->actions->count : 0;
}

int64_t ActionManager::getNumberOfRunningActions() const
{
    int64_t count = 0;
    for (const TargetEntry* entry = _targets; entry; entry = static_cast<const TargetEntry*>(entry->hh.next)) {
        count += entry->actions ? entry->actions->count : 0;
    }
    return count;
}

uint32_t ActionManager::getNumberOfRunningActionsByTag(const Node* target, int tag) const
{
    const TargetEntry* entry = findEntry(target);
    if (!entry || !entry->actions) {
        return 0;
    }
    uint32_t count = 0;
    for (int64_t i = 0; i < entry->actions->count; ++i) {
        count += actionAt(entry->actions, i)->getTag() == tag ? 1 : 0;
    }
    return count;
}

void ActionManager::pauseTarget(Node* target)
{
    // Nothing is remembered for a node without an entry; the paused argument of a later addAction
    // decides then.
    if (TargetEntry* entry = findEntry(target)) {
        entry->paused = true;
    }
}

void ActionManager::resumeTarget(Node* target)
{
    if (TargetEntry* entry = findEntry(target)) {
        entry->paused = false;
    }
}

Vector<Node*> ActionManager::pauseAllRunningActions()
{
    Vector<Node*> paused;
    for (TargetEntry* entry = _targets; entry; entry = static_cast<TargetEntry*>(entry->hh.next)) {
        // Targets that were already paused are left out, so handing the result to resumeTargets
        // does not wake them.
        if (!entry->paused) {
            entry->paused = true;
            paused.pushBack(entry->target);
        }
    }
    return paused;
}

void ActionManager::resumeTargets(const Vector<Node*>& targets)
{
    for (Node* target : targets) {
        resumeTarget(target);
    }
}

void ActionManager::update(float dt)
{
    for (TargetEntry* entry = _targets; entry;) {
        _currentEntry = entry;
        _currentEntrySalvaged = false;
        if (!entry->paused && entry->actions) {
            // A running action changes its target as time goes on: while
            // the target shows, every frame is drawn (a busy wheel spinning
            // faded out shows nothing).
            if (entry->actions->count > 0) {
                entry->target->markFrameChanged();
            }
            // The count is read again each time: actions added to this
            // target during a step are stepped in the same frame.
            for (entry->actionIndex = 0; entry->actionIndex < entry->actions->count; ++entry->actionIndex) {
                entry->currentAction = actionAt(entry->actions, entry->actionIndex);
                if (!entry->currentAction) {
                    continue;
                }
                entry->currentActionSalvaged = false;
                entry->currentAction->step(dt);
                // The action was removed during its own step, so only the extra reference is
                // dropped; it is neither asked whether it is done nor stopped here.
                if (entry->currentActionSalvaged) {
                    entry->currentAction->release();
                } else if (entry->currentAction->isDone()) {
                    entry->currentAction->stop();
                    Action* finished = entry->currentAction;
                    // Cleared before the removal so that removeActionAtIndex does not salvage the
                    // action: this branch would never release the extra reference.
                    entry->currentAction = nullptr;
                    removeAction(finished);
                }
                entry->currentAction = nullptr;
            }
        }
        // Read only now, because the steps above may have deleted the entry that used to follow.
        TargetEntry* next = static_cast<TargetEntry*>(entry->hh.next);
        // A marked entry is kept if a later call in the same turn added actions again. A count of
        // 1 means only the manager still holds the node, so its entry goes even when it is paused
        // or has actions left.
        const bool emptied = _currentEntrySalvaged && (!entry->actions || entry->actions->count == 0);
        if (emptied || entry->target->getReferenceCount() == 1) {
            deleteTargetEntry(entry);
        }
        entry = next;
    }
    // From here on, a removal that empties an entry deletes it at once.
    _currentEntry = nullptr;
}

} // namespace kite
