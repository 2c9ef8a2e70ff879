#pragma once

#include "2d/Action.h"
#include "base/Vector.h"

namespace kite {

// Runs two actions one after the other; longer lists nest from the left.
// Each inner action is started when time reaches it, and one that a step
// jumps past is still run to its end before the next one starts.
class Sequence : public ActionInterval {
public:
    static Sequence* createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second);
    // A list ended by a null pointer.
    static Sequence* create(FiniteTimeAction* first, ...);
    static Sequence* create(const Vector<FiniteTimeAction*>& actions);
    bool initWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second);
    ~Sequence() override;

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float progress) override;
    bool isDone() const override;
    Sequence* clone() const override;
    Sequence* reverse() const override;

private:
    FiniteTimeAction* _actions[2] = {nullptr, nullptr};
    // The share of the duration at which the second action takes over.
    float _split = 0;
    // The action that received the latest update, -1 for none.
    int _last = -1;
};

} // namespace kite
