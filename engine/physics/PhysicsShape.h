#pragma once

#include "base/Ref.h"
#include "base/Vec2.h"
#include "physics/PhysicsMaterial.h"

#include <vector>

struct cpBody;
struct cpShape;

namespace kite {

class PhysicsBody;

// The geometry of a body: one or more Chipmunk shapes with their area, mass
// and moment, the collision-filter values the world's contact filter reads,
// and the rescaling that follows the owner node's scale. Infinite mass and
// moment are FLT_MAX. A shape not on a body sits on one shared static
// Chipmunk body.
class PhysicsShape : public Ref {
public:
    enum class Type : int { UNKNOWN = 0, CIRCLE, BOX, POLYGON, EDGESEGMENT, EDGEBOX, EDGEPOLYGON, EDGECHAIN };

    PhysicsBody* getBody() const { return _body; }
    Type getType() const { return _type; }
    float getArea() const { return _area; }
    float getMass() const { return _mass; }
    float getMoment() const { return _moment; }
    const PhysicsMaterial& getMaterial() const { return _material; }
    float getDensity() const { return _material.density; }
    float getRestitution() const { return _material.restitution; }
    float getFriction() const { return _material.friction; }

    void setMaterial(const PhysicsMaterial& material);
    // Negative values and NaN are refused with an error, infinity is taken
    // as FLT_MAX; the body's totals follow the mass.
    void setDensity(float density);
    // Chipmunk refuses negative values: they are logged and refused.
    void setRestitution(float restitution);
    void setFriction(float friction);
    // The same rule as the density.
    void setMass(float mass);
    void setMoment(float moment);

    bool isSensor() const { return _sensor; }
    void setSensor(bool sensor);
    int getCategoryBitmask() const { return _categoryBitmask; }
    void setCategoryBitmask(int bitmask) { _categoryBitmask = bitmask; }
    int getCollisionBitmask() const { return _collisionBitmask; }
    void setCollisionBitmask(int bitmask) { _collisionBitmask = bitmask; }
    int getContactTestBitmask() const { return _contactTestBitmask; }
    void setContactTestBitmask(int bitmask) { _contactTestBitmask = bitmask; }
    // A negative group also goes into the library's filter, so shapes
    // sharing it never collide.
    int getGroup() const { return _group; }
    void setGroup(int group);
    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }

    // Leaves the previous body (taking its mass and moment out of it).
    void setBody(PhysicsBody* body);
    bool containsPoint(const Vec2& point) const;
    // Rebuilds the geometry for the owner's world scale; a circle refuses a
    // non-uniform scale, and a zero scale (no geometry) or one that is not
    // finite is refused.
    virtual void setScale(float scaleX, float scaleY);

    virtual float calculateDefaultMoment() { return 0.0f; }
    virtual Vec2 getOffset() { return Vec2::ZERO; }
    virtual Vec2 getCenter() { return getOffset(); }

    const std::vector<cpShape*>& getChipmunkShapes() const { return _chipmunkShapes; }

    // Moves the points so that their centroid is at the centre.
    static void recenterPoints(Vec2* points, int count, const Vec2& center = Vec2::ZERO);
    static Vec2 getPolygonCenter(const Vec2* points, int count);

protected:
    PhysicsShape() = default;
    ~PhysicsShape() override = 0;

    virtual float calculateArea() { return 0.0f; }
    virtual void updateScale();

    // Registers a new Chipmunk shape; false for null.
    bool addShape(cpShape* shape);
    // Solid kinds: area, mass and moment from the geometry and density.
    void computeMassFromGeometry(float density);
    // Edge kinds: infinite mass and moment, no area.
    void makeInfiniteMass();
    // The body every shape is born on and returns to.
    static cpBody* sharedStaticBody();

    Type _type = Type::UNKNOWN;
    float _area = 0.0f;
    float _mass = 0.0f;
    float _moment = 0.0f;
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    float _newScaleX = 1.0f;
    float _newScaleY = 1.0f;

private:
    friend class PhysicsBody;

    // Back onto the shared static body without touching any body's totals.
    void detachFromBody();

    PhysicsBody* _body = nullptr;
    std::vector<cpShape*> _chipmunkShapes;
    bool _sensor = false;
    PhysicsMaterial _material;
    int _tag = 0;
    int _categoryBitmask = -1;
    int _collisionBitmask = -1;
    int _contactTestBitmask = 0;
    int _group = 0;
};

} // namespace kite
