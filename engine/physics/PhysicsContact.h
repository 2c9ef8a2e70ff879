#pragma once

#include "base/EventCustom.h"
#include "base/Vec2.h"

#include <memory>

struct cpArbiter;

namespace kite {

class PhysicsShape;
class PhysicsWorld;

// The contact points and normal of one generation of a touch.
struct PhysicsContactData {
    static constexpr int POINT_MAX = 4;
    Vec2 points[POINT_MAX];
    int count = 0;
    Vec2 normal;
};

// Two shapes of a world touching, from the library's begin to its separate;
// dispatched as the event "PhysicsContactEvent" at each stage.
class PhysicsContact : public EventCustom {
public:
    static constexpr const char* EVENT_NAME = "PhysicsContactEvent";

    enum class EventCode : int { NONE = 0, BEGIN, PRESOLVE, POSTSOLVE, SEPARATE };

    // Null when memory is short or a shape is missing.
    static PhysicsContact* construct(PhysicsShape* a, PhysicsShape* b);
    bool init(PhysicsShape* a, PhysicsShape* b);

    PhysicsShape* getShapeA() const { return _shapeA; }
    PhysicsShape* getShapeB() const { return _shapeB; }
    EventCode getEventCode() const { return _eventCode; }
    PhysicsWorld* getWorld() const { return _world; }
    const PhysicsContactData* getContactData() const { return _contactData.get(); }
    const PhysicsContactData* getPreContactData() const { return _previousContactData.get(); }
    void* getData() const { return _data; }
    void setData(void* data) { _data = data; }
    cpArbiter* getArbiter() const { return _contactInfo; }
    void setArbiter(cpArbiter* arbiter) { _contactInfo = arbiter; }

    // Reads the latest contact points and normal from the library.
    void generateContactData();

private:
    friend class EventListenerPhysicsContact;
    friend class PhysicsWorld;

    PhysicsContact();

    PhysicsWorld* _world = nullptr;
    PhysicsShape* _shapeA = nullptr;
    PhysicsShape* _shapeB = nullptr;
    EventCode _eventCode = EventCode::NONE;
    bool _notificationEnabled = true;
    bool _result = true;
    void* _data = nullptr;
    cpArbiter* _contactInfo = nullptr;
    std::unique_ptr<PhysicsContactData> _contactData;
    std::unique_ptr<PhysicsContactData> _previousContactData;
};

// This step's solution of a touching pair, for the pre-solve callback: the
// changes apply to this step only; ignore drops the pair until it separates.
class PhysicsContactPreSolve {
public:
    explicit PhysicsContactPreSolve(cpArbiter* arbiter) : _arbiter(arbiter) {}

    float getRestitution() const;
    float getFriction() const;
    Vec2 getSurfaceVelocity() const;
    // Negative restitution or friction is refused with an error.
    void setRestitution(float restitution);
    void setFriction(float friction);
    void setSurfaceVelocity(const Vec2& velocity);
    void ignore();

private:
    cpArbiter* _arbiter;
};

class PhysicsContactPostSolve {
public:
    explicit PhysicsContactPostSolve(cpArbiter* arbiter) : _arbiter(arbiter) {}

    float getRestitution() const;
    float getFriction() const;
    Vec2 getSurfaceVelocity() const;

private:
    cpArbiter* _arbiter;
};

} // namespace kite
