#pragma once

#include "base/Ref.h"

#include <cstdint>
#include <new>
#include <string>

namespace kite {

class Node;

// Anything that can make a fresh copy of itself, owned by the caller.
class Clonable {
public:
    virtual Clonable* clone() const = 0;
    virtual ~Clonable() = default;
};

// Changes properties of one node (its target) over time. The action
// manager starts an action when it is added and steps it once per frame
// until it reports done. An action never retains its target.
class Action : public Ref, public Clonable {
public:
    // "<Action | Tag = %d", deliberately without a closing bracket: the
    // same text for every action class.
    virtual std::string description() const;
    // A fresh, unstarted, autoreleased copy; null for the abstract bases.
    Action* clone() const override { return nullptr; }
    // An action that undoes this one, or null when there is none.
    virtual Action* reverse() const { return nullptr; }
    virtual bool isDone() const { return true; }
    virtual void startWithTarget(Node* target);
    virtual void stop() { _target = nullptr; }
    virtual void step(float) {}
    // Applies progress from 0 (start) to 1 (end).
    virtual void update(float) {}

    Node* getTarget() const { return _target; }
    void setTarget(Node* target) { _target = target; }
    // The node the action was last started on; kept after stop.
    Node* getOwner() const { return _owner; }
    void setOwner(Node* owner) { _owner = owner; }
    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }
    uint32_t getFlags() const { return _flags; }
    void setFlags(uint32_t flags) { _flags = flags; }

protected:
    Action();

    // Asks an installed script engine to handle an update of action; true
    // when it did, and the update is then skipped.
    bool sendUpdateEventToScript(float progress, Action* action);
    // action->update(progress) unless the script engine handled it.
    void updateUnlessScripted(Action* action, float progress);

    // The two-phase creation: allocate without throwing, initialise with
    // init(object), then autorelease, or destroy and return null.
    template <typename T, typename Init>
    static T* createWith(Init&& init)
    {
        T* action = new (std::nothrow) T;
        if (!action) {
            return nullptr;
        }
        if (!init(*action)) {
            delete action;
            return nullptr;
        }
        action->autorelease();
        return action;
    }

    Node* _owner = nullptr;
    Node* _target = nullptr;
    int _tag = -1;
    uint32_t _flags = 0;
    int _scriptType = 0;
};

// An action with a duration: what sequences and spawns are made of.
class FiniteTimeAction : public Action {
public:
    float getDuration() const { return _duration; }
    void setDuration(float duration) { _duration = duration; }
    FiniteTimeAction* clone() const override { return nullptr; }
    FiniteTimeAction* reverse() const override { return nullptr; }

protected:
    float _duration = 0;
};

// An action spread over its duration. The first step after a start
// discards its dt, so progress 0 is always applied before any other.
class ActionInterval : public FiniteTimeAction {
public:
    bool initWithDuration(float duration);

    float getElapsed() const { return _elapsed; }
    bool isDone() const override { return _done; }
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    ActionInterval* clone() const override { return nullptr; }

    // For the grid effects that scale an amplitude; nothing here.
    virtual void setAmplitudeRate(float) {}
    virtual float getAmplitudeRate() { return 0; }

protected:
    float _elapsed = 0;
    bool _firstTick = true;
    bool _done = false;
};

// An action completed in one step: its update sets done, then does its
// one effect.
class ActionInstant : public FiniteTimeAction {
public:
    bool isDone() const override { return _done; }
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    void update(float progress) override;
    ActionInstant* clone() const override { return nullptr; }
    ActionInstant* reverse() const override { return nullptr; }

protected:
    bool _done = false;
};

} // namespace kite
