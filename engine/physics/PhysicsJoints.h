#pragma once

#include "physics/PhysicsJoint.h"

namespace kite {

// The joint kinds. Pivots are world points; anchors and grooves are local to
// their body (anchor 1 and the groove on body A, anchor 2 on body B); angles
// are radians. Every create returns null when memory is short, or (with an
// error) when a body is null, both bodies are one or a value is not finite;
// every setter refuses a value that is not finite with an error and keeps
// the one it had. The linear kinds (fixed, pin, limit, distance, spring,
// groove) need a body that moves: between two that do not (kinematic, edge)
// the world refuses the joint with an error when it would build it, and
// deletes it.

// Moves both owner nodes to the anchor, pins them there and locks their
// relative rotation; the two bodies no longer collide. A body on no node
// when the world builds the joint makes it fail (with an error), and the
// world deletes it.
class PhysicsJointFixed : public PhysicsJoint {
public:
    static PhysicsJointFixed* create(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr);

protected:
    bool buildConstraints() override;
    bool needsAMovingBody() const override { return true; }

private:
    Vec2 _anchr;
};

class PhysicsJointPin : public PhysicsJoint {
public:
    static PhysicsJointPin* create(PhysicsBody* a, PhysicsBody* b, const Vec2& pivot);
    static PhysicsJointPin* create(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1, const Vec2& anchr2);

protected:
    bool buildConstraints() override;
    bool needsAMovingBody() const override { return true; }

private:
    bool _useSpecificAnchors = false;
    Vec2 _anchr1;
    Vec2 _anchr2;
};

class PhysicsJointLimit : public PhysicsJoint {
public:
    static PhysicsJointLimit* create(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1, const Vec2& anchr2, float min,
                                     float max);
    // min 0, max the anchors' present distance.
    static PhysicsJointLimit* create(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1, const Vec2& anchr2);

    Vec2 getAnchr1() const;
    void setAnchr1(const Vec2& anchr);
    Vec2 getAnchr2() const;
    void setAnchr2(const Vec2& anchr);
    float getMin() const;
    void setMin(float min);
    float getMax() const;
    void setMax(float max);

protected:
    bool buildConstraints() override;
    bool needsAMovingBody() const override { return true; }

private:
    Vec2 _anchr1;
    Vec2 _anchr2;
    float _min = 0.0f;
    float _max = 0.0f;
};

// Keeps the anchors at their distance when the joint is built.
class PhysicsJointDistance : public PhysicsJoint {
public:
    static PhysicsJointDistance* create(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1, const Vec2& anchr2);

    float getDistance() const;
    void setDistance(float distance);

protected:
    bool buildConstraints() override;
    bool needsAMovingBody() const override { return true; }

private:
    Vec2 _anchr1;
    Vec2 _anchr2;
};

// Rests at the anchors' distance when the joint is built.
class PhysicsJointSpring : public PhysicsJoint {
public:
    static PhysicsJointSpring* create(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1, const Vec2& anchr2,
                                      float stiffness, float damping);

    Vec2 getAnchr1() const;
    void setAnchr1(const Vec2& anchr);
    Vec2 getAnchr2() const;
    void setAnchr2(const Vec2& anchr);
    float getRestLength() const;
    void setRestLength(float restLength);
    float getStiffness() const;
    void setStiffness(float stiffness);
    float getDamping() const;
    void setDamping(float damping);

protected:
    bool buildConstraints() override;
    bool needsAMovingBody() const override { return true; }

private:
    Vec2 _anchr1;
    Vec2 _anchr2;
    float _stiffness = 0.0f;
    float _damping = 0.0f;
};

class PhysicsJointGroove : public PhysicsJoint {
public:
    static PhysicsJointGroove* create(PhysicsBody* a, PhysicsBody* b, const Vec2& grooveA, const Vec2& grooveB,
                                      const Vec2& anchr2);

    Vec2 getGrooveA() const;
    void setGrooveA(const Vec2& groove);
    Vec2 getGrooveB() const;
    void setGrooveB(const Vec2& groove);
    Vec2 getAnchr2() const;
    void setAnchr2(const Vec2& anchr);

protected:
    bool buildConstraints() override;
    bool needsAMovingBody() const override { return true; }

private:
    Vec2 _grooveA;
    Vec2 _grooveB;
    Vec2 _anchr2;
};

// Rests at the bodies' relative angle when the joint is built.
class PhysicsJointRotarySpring : public PhysicsJoint {
public:
    static PhysicsJointRotarySpring* create(PhysicsBody* a, PhysicsBody* b, float stiffness, float damping);

    float getRestAngle() const;
    void setRestAngle(float restAngle);
    float getStiffness() const;
    void setStiffness(float stiffness);
    float getDamping() const;
    void setDamping(float damping);

protected:
    bool buildConstraints() override;

private:
    float _stiffness = 0.0f;
    float _damping = 0.0f;
};

class PhysicsJointRotaryLimit : public PhysicsJoint {
public:
    static PhysicsJointRotaryLimit* create(PhysicsBody* a, PhysicsBody* b, float min, float max);
    // min and max 0.
    static PhysicsJointRotaryLimit* create(PhysicsBody* a, PhysicsBody* b);

    float getMin() const;
    void setMin(float min);
    float getMax() const;
    void setMax(float max);

protected:
    bool buildConstraints() override;

private:
    float _min = 0.0f;
    float _max = 0.0f;
};

class PhysicsJointRatchet : public PhysicsJoint {
public:
    static PhysicsJointRatchet* create(PhysicsBody* a, PhysicsBody* b, float phase, float ratchet);

    float getAngle() const;
    void setAngle(float angle);
    float getPhase() const;
    void setPhase(float phase);
    float getRatchet() const;
    void setRatchet(float ratchet);

protected:
    bool buildConstraints() override;

private:
    float _phase = 0.0f;
    float _ratchet = 0.0f;
};

// A ratio of 0 is refused with an error, as one that is not finite.
class PhysicsJointGear : public PhysicsJoint {
public:
    static PhysicsJointGear* create(PhysicsBody* a, PhysicsBody* b, float phase, float ratio);

    float getPhase() const;
    void setPhase(float phase);
    float getRatio() const;
    void setRatio(float ratio);

protected:
    bool buildConstraints() override;

private:
    float _phase = 0.0f;
    float _ratio = 0.0f;
};

class PhysicsJointMotor : public PhysicsJoint {
public:
    static PhysicsJointMotor* create(PhysicsBody* a, PhysicsBody* b, float rate);

    float getRate() const;
    void setRate(float rate);

protected:
    bool buildConstraints() override;

private:
    float _rate = 0.0f;
};

} // namespace kite
