#pragma once

#include "base/Vec2.h"

#include <functional>
#include <new>
#include <vector>

struct cpConstraint;

namespace kite {

class PhysicsBody;
class PhysicsWorld;

// Values given to a joint's setters before its constraints exist; each
// entry is a set-flag and the value.
struct PhysicsJointPendingParams {
    template <typename T>
    struct Entry {
        bool set = false;
        T value{};
        void store(const T& v)
        {
            set = true;
            value = v;
        }
        // The pending value, else the fallback.
        T orElse(const T& fallback) const { return set ? value : fallback; }
    };
    Entry<Vec2> grooveA, grooveB, anchr1, anchr2;
    Entry<float> min, max, distance, restLength, restAngle, stiffness, damping, angle, phase, ratchet, ratio, rate;
};

// Ties two bodies together through one or two Chipmunk constraints, built
// when a world takes the joint in at its next update. Setters called before
// that are replayed in order right after; getters meanwhile answer the
// pending value, else the value the joint was created with. Not reference
// counted: the creator owns a joint until a world takes it.
class PhysicsJoint {
public:
    PhysicsJoint(const PhysicsJoint&) = delete;
    PhysicsJoint& operator=(const PhysicsJoint&) = delete;
    virtual ~PhysicsJoint();

    PhysicsBody* getBodyA() const { return _bodyA; }
    PhysicsBody* getBodyB() const { return _bodyB; }
    PhysicsWorld* getWorld() const { return _world; }
    bool isEnabled() const { return _enabled; }
    void setEnabled(bool enabled);
    bool isCollisionEnabled() const { return _collisionEnabled; }
    void setCollisionEnabled(bool enabled) { _collisionEnabled = enabled; }
    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }
    float getMaxForce() const { return _maxForce; }
    // Forces that are negative or not finite are refused with an error: the
    // library cannot use them.
    void setMaxForce(float force);
    void removeFromWorld();
    const std::vector<cpConstraint*>& getConstraints() const { return _constraints; }

    // Builds the constraints (once) and puts them into the world's space;
    // false when the library gives none, or (with an error) when neither
    // body moves and the kind divides by the pair's mass.
    bool setUpConstraints();
    void runPendingSetters();

protected:
    PhysicsJoint();

    // Allocates the kind, binds the two bodies and lets fill store its
    // fields; null when memory is short or the bodies are one.
    template <typename Joint, typename Fill>
    static Joint* createJoint(PhysicsBody* a, PhysicsBody* b, Fill fill)
    {
        Joint* joint = new (std::nothrow) Joint;
        if (!joint) {
            return nullptr;
        }
        if (!joint->bindBodies(a, b)) {
            delete joint;
            return nullptr;
        }
        fill(*joint);
        return joint;
    }
    // False, with an error, when a or b is null or they are the same body.
    bool bindBodies(PhysicsBody* a, PhysicsBody* b);
    virtual bool buildConstraints() { return false; }
    // Whether the library divides by the two bodies' summed inverse masses,
    // which is 0 when neither body moves.
    virtual bool needsAMovingBody() const { return false; }
    // Appends a built constraint; false for none.
    bool addConstraint(cpConstraint* constraint);
    void queuePendingSetter(const std::function<void()>& setter) { _pendingSetters.push_back(setter); }
    bool isPending() const { return _constraintsPending; }
    cpConstraint* first() const { return _constraints.front(); }
    PhysicsJointPendingParams& pending() { return _pendingParams; }
    const PhysicsJointPendingParams& pending() const { return _pendingParams; }
    // Runs the setter now, or records the value and queues it; a value that
    // is not finite is refused with an error naming what, and changes
    // nothing.
    template <typename T>
    void setOrQueue(const char* what, PhysicsJointPendingParams::Entry<T>& entry, const T& value,
                    void (*apply)(cpConstraint*, const T&))
    {
        if (!acceptsValue(what, value)) {
            return;
        }
        if (_constraintsPending) {
            entry.store(value);
            queuePendingSetter([this, value, apply] { apply(first(), value); });
        } else {
            apply(first(), value);
        }
    }

    // False, with an error, when the kind needs a moving body and has none.
    bool bodiesCanMove() const;
    // True when finite; otherwise one error line naming what.
    static bool acceptsValue(const char* what, float value);
    static bool acceptsValue(const char* what, const Vec2& value);

private:
    friend class PhysicsWorld;

    std::vector<cpConstraint*> _constraints;
    std::vector<std::function<void()>> _pendingSetters;
    PhysicsBody* _bodyA = nullptr;
    PhysicsBody* _bodyB = nullptr;
    PhysicsWorld* _world = nullptr;
    PhysicsJointPendingParams _pendingParams;
    bool _enabled = false;
    bool _collisionEnabled = true;
    bool _destroyMark = false;
    int _tag = 0;
    float _maxForce;
    bool _constraintsPending = true;
};

} // namespace kite
