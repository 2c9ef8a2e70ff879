#pragma once

#include "2d/Action.h"
#include "base/Vec2.h"

#include <functional>

namespace kite {

// The instant actions: each does one thing to its target in one step.

class Show : public ActionInstant {
public:
    static Show* create();
    void update(float progress) override;
    Show* clone() const override { return create(); }
    ActionInstant* reverse() const override;
};

class Hide : public ActionInstant {
public:
    static Hide* create();
    void update(float progress) override;
    Hide* clone() const override { return create(); }
    ActionInstant* reverse() const override;
};

class ToggleVisibility : public ActionInstant {
public:
    static ToggleVisibility* create();
    void update(float progress) override;
    ToggleVisibility* clone() const override { return create(); }
    ToggleVisibility* reverse() const override { return create(); }
};

// Removes the target from its parent, cleaning it up when asked.
class RemoveSelf : public ActionInstant {
public:
    static RemoveSelf* create(bool cleanup);
    bool init(bool cleanup);
    void update(float progress) override;
    RemoveSelf* clone() const override { return create(_cleanup); }
    RemoveSelf* reverse() const override { return create(_cleanup); }

private:
    bool _cleanup = false;
};

// Flip a sprite's image; a target that cannot flip is left alone and the
// refusal logged.
class FlipX : public ActionInstant {
public:
    static FlipX* create(bool flip);
    bool initWithFlipX(bool flip);
    void update(float progress) override;
    FlipX* clone() const override { return create(_flip); }
    FlipX* reverse() const override { return create(!_flip); }

private:
    bool _flip = false;
};

class FlipY : public ActionInstant {
public:
    static FlipY* create(bool flip);
    bool initWithFlipY(bool flip);
    void update(float progress) override;
    FlipY* clone() const override { return create(_flip); }
    FlipY* reverse() const override { return create(!_flip); }

private:
    bool _flip = false;
};

class Place : public ActionInstant {
public:
    static Place* create(const Vec2& position);
    bool initWithPosition(const Vec2& position);
    void update(float progress) override;
    Place* clone() const override { return create(_position); }
    Place* reverse() const override { return clone(); }

private:
    Vec2 _position;
};

// Calls a function; an empty one is allowed and the action still completes.
// Its reverse calls the same function again.
class CallFunc : public ActionInstant {
public:
    static CallFunc* create(const std::function<void()>& function);
    bool initWithFunction(const std::function<void()>& function);
    void update(float progress) override;
    virtual void execute();
    CallFunc* clone() const override { return create(_function); }
    CallFunc* reverse() const override { return clone(); }

protected:
    std::function<void()> _function;
};

// Calls a function with the node the action runs on.
class CallFuncN : public CallFunc {
public:
    static CallFuncN* create(const std::function<void(Node*)>& function);
    bool initWithFunction(const std::function<void(Node*)>& function);
    void execute() override;
    CallFuncN* clone() const override { return create(_functionN); }
    CallFuncN* reverse() const override { return clone(); }

private:
    std::function<void(Node*)> _functionN;
};

} // namespace kite
