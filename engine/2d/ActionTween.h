#pragma once

#include "2d/Action.h"

#include <functional>
#include <string>

namespace kite {

// Receives the values an ActionTween run on it produces, by key. A node
// class that wants tweening derives from it as a second base.
class ActionTweenDelegate {
public:
    virtual ~ActionTweenDelegate() = default;
    virtual void updateTweenAction(float value, const std::string& key) = 0;
};

// Interpolates a float from one value to another and hands each value to
// a callback; t = 1 gives exactly the end value.
class ActionFloat : public ActionInterval {
public:
    using ActionFloatCallback = std::function<void(float value)>;

    static ActionFloat* create(float duration, float from, float to, ActionFloatCallback callback);
    bool initWithDuration(float duration, float from, float to, ActionFloatCallback callback);

    void startWithTarget(Node* target) override;
    void update(float t) override;
    ActionFloat* clone() const override;
    ActionFloat* reverse() const override;

private:
    float _from = 0;
    float _to = 0;
    float _delta = 0;
    ActionFloatCallback _callback;
};

// Interpolates a float and hands it, with its key, to the target when the
// target is an ActionTweenDelegate; on any other target it does nothing.
class ActionTween : public ActionInterval {
public:
    static ActionTween* create(float duration, const std::string& key, float from, float to);
    bool initWithDuration(float duration, const std::string& key, float from, float to);

    void startWithTarget(Node* target) override;
    void update(float t) override;
    ActionTween* clone() const override;
    ActionTween* reverse() const override;

private:
    std::string _key;
    float _from = 0;
    float _to = 0;
    float _delta = 0;
};

} // namespace kite
