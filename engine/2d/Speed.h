#pragma once

#include "2d/Action.h"

namespace kite {

// Runs an interval action faster or slower by a constant factor on every
// frame's dt; done when the inner action is.
class Speed : public Action {
public:
    static Speed* create(ActionInterval* action, float speed);
    bool initWithAction(ActionInterval* action, float speed);
    ~Speed() override;

    float getSpeed() const { return _speed; }
    void setSpeed(float speed) { _speed = speed; }
    ActionInterval* getInnerAction() const { return _innerAction; }
    void setInnerAction(ActionInterval* action);

    bool isDone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    Speed* clone() const override;
    Speed* reverse() const override;

private:
    float _speed = 1;
    ActionInterval* _innerAction = nullptr;
};

} // namespace kite
