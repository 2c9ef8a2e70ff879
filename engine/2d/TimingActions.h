#pragma once

#include "2d/Action.h"

namespace kite {

// The empty filler of duration 0 that pads a one-element sequence or spawn.
class ExtraAction : public FiniteTimeAction {
public:
    static ExtraAction* create();
    ExtraAction* clone() const override { return create(); }
    ExtraAction* reverse() const override { return create(); }
    void step(float) override {}
    void update(float) override {}
};

// Waits for its duration.
class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float seconds);
    DelayTime* clone() const override { return create(_duration); }
    DelayTime* reverse() const override { return create(_duration); }
};

// Runs a clone of an action backwards in time.
class ReverseTime : public ActionInterval {
public:
    static ReverseTime* create(FiniteTimeAction* action);
    bool initWithAction(FiniteTimeAction* action);
    ~ReverseTime() override;

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float progress) override;
    ReverseTime* clone() const override;
    FiniteTimeAction* reverse() const override;

private:
    FiniteTimeAction* _other = nullptr;
};

} // namespace kite
