#pragma once

#include "2d/Action.h"
#include "base/Vector.h"

namespace kite {

// Runs two actions at the same time; the shorter one is followed by a
// delay so both end with the spawn. Longer lists nest from the left.
class Spawn : public ActionInterval {
public:
    static Spawn* createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two);
    // A list ended by a null pointer.
    static Spawn* create(FiniteTimeAction* first, ...);
    static Spawn* create(const Vector<FiniteTimeAction*>& actions);
    bool initWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two);
    ~Spawn() override;

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float progress) override;
    Spawn* clone() const override;
    Spawn* reverse() const override;

private:
    FiniteTimeAction* _one = nullptr;
    FiniteTimeAction* _two = nullptr;
};

} // namespace kite
