#pragma once

#include "base/Ref.h"
#include "base/Vector.h"

#include <cstdint>

namespace kite {

class Action;
class Node;

// Keeps, for every node with running actions, the list of those actions
// and steps them all once per frame. The director owns the one instance
// and registers its update before every other per-frame update.
//
// Any operation may be called from inside an action's step (a callback
// that stops its own node, runs a new action, removes another): the entry
// being stepped is kept until its turn ends, the action being stepped
// survives its own removal until its step returns, and removals ahead of
// it shift the position so no action is skipped or stepped twice.
class ActionManager : public Ref {
public:
    ActionManager() = default;
    ~ActionManager() override;

    // Starts action on target at once. paused applies only when the target
    // has no entry yet. The same action added twice is held twice.
    virtual void addAction(Action* action, Node* target, bool paused);
    virtual void removeAllActions();
    virtual void removeAllActionsFromTarget(Node* target);
    // Looks in the list of the node the action was last started on.
    virtual void removeAction(Action* action);
    // The first of target's own actions with the tag.
    virtual void removeActionByTag(int tag, Node* target);
    virtual void removeAllActionsByTag(int tag, Node* target);
    // Every action of target whose flags share a bit with flags.
    virtual void removeActionsByFlags(uint32_t flags, Node* target);
    // The first action in target's list with the tag, whoever its owner.
    virtual Action* getActionByTag(int tag, const Node* target) const;
    virtual int64_t getNumberOfRunningActionsInTarget(const Node* target) const;
    virtual int64_t getNumberOfRunningActions() const;
    virtual uint32_t getNumberOfRunningActionsByTag(const Node* target, int tag) const;
    virtual void pauseTarget(Node* target);
    virtual void resumeTarget(Node* target);
    // Pauses every running target and returns those it paused.
    virtual Vector<Node*> pauseAllRunningActions();
    virtual void resumeTargets(const Vector<Node*>& targets);
    virtual void update(float dt);

    struct TargetEntry;

private:
    TargetEntry* findEntry(const Node* target) const;
    void removeActionAtIndex(int64_t index, TargetEntry* entry);
    void deleteTargetEntry(TargetEntry* entry);
    static void reserveActionSlot(TargetEntry* entry);
    // Removes the entry's actions for which matches(action) holds, all of
    // them or only the first.
    template <typename Match>
    void removeMatching(Node* target, bool firstOnly, Match matches);

    TargetEntry* _targets = nullptr;
    TargetEntry* _currentEntry = nullptr;
    bool _currentEntrySalvaged = false;
};

} // namespace kite
