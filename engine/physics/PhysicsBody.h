#pragma once

#include "2d/Component.h"
#include "base/Size.h"
#include "base/Vec2.h"
#include "base/Vec3.h"
#include "base/Vector.h"
#include "physics/PhysicsMaterial.h"

#include <vector>

struct cpBody;

namespace kite {

class Mat4;
class PhysicsJoint;
class PhysicsShape;
class PhysicsWorld;

// A node's rigid body: a component named "PhysicsBody" that wraps one
// Chipmunk body, owns its shapes, keeps the mass, moment, area and density
// they add up to, and follows its owner node in and out of the physics world
// of the owner's scene. Infinite mass and moment are FLT_MAX. Rotations are
// clockwise degrees as on nodes; the library's are counter-clockwise radians.
class PhysicsBody : public Component {
public:
    static constexpr const char* COMPONENT_NAME = "PhysicsBody";

    static PhysicsBody* create();
    // A mass or moment that is not above 0 is refused (null); infinity is
    // taken as FLT_MAX.
    static PhysicsBody* create(float mass);
    static PhysicsBody* create(float mass, float moment);
    // The shape factories: a shape the shape's own create refuses (a radius
    // or size that is not above 0 or not finite, too few or bad points) is
    // logged there, and the body comes without it, not null: a body with no
    // shape, of the default mass and moment.
    static PhysicsBody* createCircle(float radius, const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                     const Vec2& offset = Vec2::ZERO);
    static PhysicsBody* createBox(const Size& size, const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                  const Vec2& offset = Vec2::ZERO);
    static PhysicsBody* createPolygon(const Vec2* points, int count,
                                      const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                      const Vec2& offset = Vec2::ZERO);
    // The edge bodies are kinematic with infinite mass and moment.
    static PhysicsBody* createEdgeSegment(const Vec2& a, const Vec2& b,
                                          const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                          float border = 1.0f);
    static PhysicsBody* createEdgeBox(const Size& size, const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                      float border = 1.0f, const Vec2& offset = Vec2::ZERO);
    static PhysicsBody* createEdgePolygon(const Vec2* points, int count,
                                          const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                          float border = 1.0f);
    static PhysicsBody* createEdgeChain(const Vec2* points, int count,
                                        const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                        float border = 1.0f);

    bool init() override;
    // A disabled body stays in its world but leaves the space.
    void setEnabled(bool enabled) override;
    // The damping: velocities lose their damping fractions per second.
    void update(float dt) override;
    void onEnter() override;
    void onExit() override;
    void onAdd() override;
    void onRemove() override;

    // Shapes. Adding or removing one while the space is locked (inside a
    // step or a query) is refused with an error.
    virtual PhysicsShape* addShape(PhysicsShape* shape, bool addMassAndMoment = true);
    void removeShape(PhysicsShape* shape, bool reduceMassAndMoment = true);
    void removeShape(int tag, bool reduceMassAndMoment = true);
    void removeAllShapes(bool reduceMassAndMoment = true);
    const Vector<PhysicsShape*>& getShapes() const { return _shapes; }
    PhysicsShape* getShape(int tag) const;

    // Mass and inertia, infinity taken as FLT_MAX and NaN refused with an
    // error; the first mass or moment added replaces the placeholders 1
    // and 200, and a sum past the float range is infinite.
    void addMass(float mass);
    void addMoment(float moment);
    // Values not above 0 are refused with an error.
    void setMass(float mass);
    // Values not above 0 are refused with an error: the library cannot
    // simulate them.
    void setMoment(float moment);
    float getMass() const { return _mass; }
    float getMoment() const { return _moment; }
    float getArea() const { return _area; }
    float getDensity() const { return _density; }

    // Dynamic or kinematic; refused with an error while the space is locked.
    void setDynamic(bool dynamic);
    bool isDynamic() const { return _dynamic; }
    void setRotationEnable(bool enable);
    bool isRotationEnabled() const { return _rotationEnabled; }
    void setGravityEnable(bool enable) { _gravityEnabled = enable; }
    bool isGravityEnabled() const { return _gravityEnabled; }

    // Motion. A value that is not finite (force, impulse, torque, velocity,
    // offset, limit, damping) is refused with an error and the body keeps
    // what it had: the library would abort on it. The limits are FLT_MAX
    // when there are none (infinity is taken as that); a negative limit is
    // refused too.
    virtual void applyForce(const Vec2& force, const Vec2& offset = Vec2::ZERO);
    virtual void resetForces();
    virtual void applyImpulse(const Vec2& impulse, const Vec2& offset = Vec2::ZERO);
    // Replaces the torque accumulated this step.
    virtual void applyTorque(float torque);
    virtual void setVelocity(const Vec2& velocity);
    virtual Vec2 getVelocity();
    // Radians per second, counter-clockwise.
    virtual void setAngularVelocity(float velocity);
    virtual Vec2 getVelocityAtLocalPoint(const Vec2& point);
    virtual Vec2 getVelocityAtWorldPoint(const Vec2& point);
    virtual float getAngularVelocity();
    virtual void setVelocityLimit(float limit);
    virtual float getVelocityLimit() { return _velocityLimit; }
    virtual void setAngularVelocityLimit(float limit);
    virtual float getAngularVelocityLimit() { return _angularVelocityLimit; }
    void setLinearDamping(float damping);
    float getLinearDamping() const { return _linearDamping; }
    void setAngularDamping(float damping);
    float getAngularDamping() const { return _angularDamping; }
    Vec2 world2Local(const Vec2& point) const;
    Vec2 local2World(const Vec2& point) const;
    bool isResting() const;
    // Sleeping needs a space that lets bodies sleep; refused with an error
    // otherwise.
    void setResting(bool rest);

    // World position and clockwise rotation in degrees; values that are not
    // finite (also from the owner node) are refused with an error.
    virtual void setPosition(float x, float y);
    Vec2 getPosition() const;
    virtual void setRotation(float rotation);
    float getRotation();
    void setPositionOffset(const Vec2& offset);
    const Vec2& getPositionOffset() const { return _positionOffset; }
    void setRotationOffset(float rotation);
    float getRotationOffset() const { return _rotationOffset; }
    virtual void setScale(float scaleX, float scaleY);

    // Collision filtering, written into the shapes the body has now.
    void setCategoryBitmask(int bitmask);
    void setContactTestBitmask(int bitmask);
    void setCollisionBitmask(int bitmask);
    int getCategoryBitmask() const;
    int getContactTestBitmask() const;
    int getCollisionBitmask() const;
    void setGroup(int group);
    int getGroup() const;

    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }
    PhysicsWorld* getWorld() const { return _world; }
    Node* getNode() const { return getOwner(); }
    const std::vector<PhysicsJoint*>& getJoints() const { return _joints; }
    cpBody* getChipmunkBody() const { return _chipmunkBody; }

    // Into the physics world of the owner's scene, out of the body's world.
    void addToPhysicsWorld();
    void removeFromPhysicsWorld();

protected:
    PhysicsBody();
    ~PhysicsBody() override;

private:
    friend class PhysicsJoint;
    friend class PhysicsWorld;

    static PhysicsBody* createWith(PhysicsShape* shape, bool edge);
    // Whether the Chipmunk body is in a space that is stepping or queried.
    bool isSpaceLocked() const;
    // Mass or moment into a dynamic Chipmunk body.
    void writeMass();
    void writeMoment(float moment);
    void recomputeDensity();
    void beforeSimulation(const Mat4& parentToWorld, const Mat4& nodeToWorld, float scaleX, float scaleY,
                          float rotation);
    void afterSimulation(const Mat4& parentToWorld, float parentRotation);

    std::vector<PhysicsJoint*> _joints;
    Vector<PhysicsShape*> _shapes;
    PhysicsWorld* _world = nullptr;
    cpBody* _chipmunkBody = nullptr;
    bool _dynamic = true;
    bool _rotationEnabled = true;
    bool _gravityEnabled = true;
    bool _massDefault = true;
    bool _momentDefault = true;
    float _mass = 1.0f;
    float _area = 0.0f;
    float _density = 0.0f;
    float _moment = 200.0f;
    float _velocityLimit;
    float _angularVelocityLimit;
    bool _dampingActive = false;
    float _linearDamping = 0.0f;
    float _angularDamping = 0.0f;
    int _tag = 0;
    bool _massSetByUser = false;
    bool _momentSetByUser = false;
    Vec2 _positionOffset;
    float _rotationOffset = 0.0f;
    float _recordedRotation = 0.0f;
    double _recordedAngle = 0.0;
    Vec3 _ownerCenterOffset;
    Vec2 _anchorOffset;
    float _recordedScaleX = 1.0f;
    float _recordedScaleY = 1.0f;
    Vec2 _recordedPosition;
};

} // namespace kite
