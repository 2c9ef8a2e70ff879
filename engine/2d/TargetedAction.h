#pragma once

#include "2d/Action.h"

namespace kite {

// Runs an action on a node of its own choosing, whatever node it is run
// on, so that a sequence on one node can animate another. The action is
// held in the list of the node it is run on.
class TargetedAction : public ActionInterval {
public:
    static TargetedAction* create(Node* target, FiniteTimeAction* action);
    // False without an action: the duration is the action's.
    bool initWithTarget(Node* target, FiniteTimeAction* action);
    ~TargetedAction() override;

    void setForcedTarget(Node* forcedTarget);
    Node* getForcedTarget() const { return _forcedTarget; }

    void startWithTarget(Node* target) override;
    // Stops the inner action only; this action's own target stays.
    void stop() override;
    void update(float t) override;
    TargetedAction* clone() const override;
    TargetedAction* reverse() const override;

private:
    FiniteTimeAction* _action = nullptr;
    Node* _forcedTarget = nullptr;
};

} // namespace kite
