#pragma once

#include "2d/Action.h"

#include <cstdint>

namespace kite {

// Runs an action a number of times, restarting it for each repetition so
// each one starts from the target's state at that moment.
class Repeat : public ActionInterval {
public:
    static Repeat* create(FiniteTimeAction* action, uint32_t times);
    bool initWithAction(FiniteTimeAction* action, uint32_t times);
    ~Repeat() override;

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float progress) override;
    bool isDone() const override { return _total == _times; }
    Repeat* clone() const override;
    Repeat* reverse() const override;

private:
    // The share of the repeat's duration that one repetition takes; 0 when
    // the repeat itself takes no time, so every repetition falls due at once.
    float repetitionShare() const;

    uint32_t _times = 0;
    uint32_t _total = 0;
    // The repeat's own progress at which the current repetition ends.
    float _nextBoundary = 0;
    bool _innerIsInstant = false;
    FiniteTimeAction* _inner = nullptr;
};

// Restarts an action whenever it finishes, carrying over the time by
// which its last step overshot; never done.
class RepeatForever : public ActionInterval {
public:
    static RepeatForever* create(ActionInterval* action);
    bool initWithAction(ActionInterval* action);
    ~RepeatForever() override;

    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override { return false; }
    RepeatForever* clone() const override;
    RepeatForever* reverse() const override;

private:
    ActionInterval* _inner = nullptr;
};

} // namespace kite
