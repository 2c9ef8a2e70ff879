#pragma once

#include "2d/Action.h"

namespace kite {

// Wraps an interval action and replays it along a reshaped time curve: the
// ease is stepped like any interval action and hands curve(t) to the inner
// action's update, so the inner action never steps or finishes by itself.
// The duration is the inner action's at the moment the ease is made.
class ActionEase : public ActionInterval {
public:
    bool initWithAction(ActionInterval* action);
    ~ActionEase() override;

    void startWithTarget(Node* target) override;
    void stop() override;
    // Passes t on unchanged; each ease applies its curve.
    void update(float t) override;
    ActionEase* clone() const override { return nullptr; }
    ActionEase* reverse() const override { return nullptr; }
    virtual ActionInterval* getInnerAction() { return _inner; }

protected:
    // The inner action's reverse when it is an interval action, else null.
    ActionInterval* innerReverse() const;

    ActionInterval* _inner = nullptr;
};

// An ease with a rate, the exponent of the rate curves. By itself it
// passes t on unchanged and has no clone or reverse.
class EaseRateAction : public ActionEase {
public:
    static EaseRateAction* create(ActionInterval* action, float rate);
    bool initWithAction(ActionInterval* action, float rate);
    float getRate() const { return _rate; }
    void setRate(float rate) { _rate = rate; }

protected:
    float parameter() const { return _rate; }
    // A rate curve's reverse takes the inverse rate.
    float reversedParameter() const { return 1 / _rate; }

    float _rate = 0;
};

// The base of the elastic eases: the period of the oscillation.
class EaseElastic : public ActionEase {
public:
    bool initWithAction(ActionInterval* action, float period);
    float getPeriod() const { return _period; }
    void setPeriod(float period) { _period = period; }

protected:
    float parameter() const { return _period; }
    float reversedParameter() const { return _period; }

    float _period = 0;
};

namespace detail {

// An ease whose curve depends on t alone. Its reverse is a Reverse over
// the inner action's reverse (null when that has none).
template <typename Self, float (*Curve)(float), typename Reverse = Self>
class CurveEase : public ActionEase {
public:
    static Self* create(ActionInterval* action)
    {
        return createWith<Self>([action](Self& e) { return e.initWithAction(action); });
    }
    void update(float t) override { _inner->update(Curve(t)); }
    ActionEase* clone() const override { return create(_inner->clone()); }
    ActionEase* reverse() const override { return Reverse::create(innerReverse()); }
};

// An ease over Base (EaseRateAction or EaseElastic) whose curve takes the
// base's parameter as well.
template <typename Self, typename Base, float (*Curve)(float, float), typename Reverse = Self>
class ParameterEase : public Base {
public:
    static Self* create(ActionInterval* action, float parameter)
    {
        return Base::template createWith<Self>([=](Self& e) { return e.initWithAction(action, parameter); });
    }
    void update(float t) override { this->_inner->update(Curve(t, this->parameter())); }
    ActionEase* clone() const override { return create(this->_inner->clone(), this->parameter()); }
    ActionEase* reverse() const override { return Reverse::create(this->innerReverse(), this->reversedParameter()); }
};

} // namespace detail

} // namespace kite
