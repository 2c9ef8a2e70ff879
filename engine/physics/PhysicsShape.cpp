/*
 * Holds what the shape kinds have in common: ownership of their Chipmunk shapes, material, mass
 * and moment, the move from body to body, and rescaling. Values are kept in fields and copied to
 * the registered Chipmunk shapes where the library needs them. Changes through setMass and
 * setMoment also correct the body's totals, while the geometry helpers write the fields alone. The
 * Chipmunk shapes point at either the body's cpBody or one shared static body.
 */
#include "physics/PhysicsShape.h"

#include "console/Log.h"
#include "physics/ChipmunkConvert.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsValueChecks.h"

#include <cfloat>
#include <cmath>

namespace kite {

using physics::toCp;
using physics::toVec2;

PhysicsShape::~PhysicsShape()
{
    // cpShapeFree does not take a shape out of its space, so the shapes must have left it before
    // this runs.
    for (cpShape* shape : _chipmunkShapes) {
        cpShapeFree(shape);
    }
}

cpBody* PhysicsShape::sharedStaticBody()
{
    // Created on the first call and then kept, so detached shapes still have a valid body to point
    // at.
    static cpBody* body = cpBodyNewStatic();
    return body;
}

bool PhysicsShape::addShape(cpShape* shape)
{
    if (!shape) {
        return false;
    }
    // The back pointer leads from a Chipmunk shape to its owner. Once in the list, the shape is
    // freed by the destructor.
    cpShapeSetUserData(shape, this);
    cpShapeSetFilter(shape, cpShapeFilterNew(static_cast<cpGroup>(_group), CP_ALL_CATEGORIES, CP_ALL_CATEGORIES));
    _chipmunkShapes.push_back(shape);
    return true;
}

void PhysicsShape::computeMassFromGeometry(float density)
{
    // The order matters: the mass needs the area, and an override of calculateDefaultMoment can
    // read the new mass. A density of FLT_MAX skips the product, since an area of 0.5 would halve
    // it to a finite-looking value.
    _area = calculateArea();
    // Huge geometry may make a mass or moment past the float range.
    _mass = density == FLT_MAX ? FLT_MAX : physics::infiniteAsMax(_area * density);
    _moment = physics::infiniteAsMax(calculateDefaultMoment());
}

void PhysicsShape::makeInfiniteMass()
{
    _area = 0.0f;
    _mass = FLT_MAX;
    _moment = FLT_MAX;
}

void PhysicsShape::setMaterial(const PhysicsMaterial& material)
{
    // Each setter checks its own value, so a refused one does not stop the others from taking
    // effect.
    setDensity(material.density);
    setRestitution(material.restitution);
    setFriction(material.friction);
}

void PhysicsShape::setDensity(float density)
{
    if (!physics::acceptNonNegative("PhysicsShape: density", density)) {
        return;
    }
    _material.density = density;
    float mass = _mass;
    // Tested before the area, so even a shape without area becomes infinitely heavy. Otherwise
    // area 200 and density 0.1 give mass 20, and a shape with no area keeps its mass.
    if (density == FLT_MAX) {
        mass = FLT_MAX;
    } else if (_area > 0.0f && _area * density >= 0.0f) {
        mass = physics::infiniteAsMax(_area * density);
    }
    if (mass != _mass) {
        setMass(mass);
    }
}

void PhysicsShape::setRestitution(float restitution)
{
    // Written as a negated comparison so that NaN, which fails every ordering test, is refused
    // too.
    if (!(restitution >= 0.0f)) {
        logError("PhysicsShape: restitution %g refused, it must not be negative", restitution);
        return;
    }
    _material.restitution = restitution;
    for (cpShape* shape : _chipmunkShapes) {
        cpShapeSetElasticity(shape, restitution);
    }
}

void PhysicsShape::setFriction(float friction)
{
    if (!(friction >= 0.0f)) {
        logError("PhysicsShape: friction %g refused, it must not be negative", friction);
        return;
    }
    _material.friction = friction;
    for (cpShape* shape : _chipmunkShapes) {
        cpShapeSetFriction(shape, friction);
    }
}

void PhysicsShape::setMass(float mass)
{
    if (!physics::acceptNonNegative("PhysicsShape: mass", mass)) {
        return;
    }
    // Two steps, because one difference would lose small values: going from FLT_MAX to 5, the
    // float 5 - FLT_MAX rounds to -FLT_MAX and the 5 is gone. _mass must still hold the old value
    // here.
    if (_body) {
        _body->addMass(-_mass);
        _body->addMass(mass);
    }
    _mass = mass;
}

void PhysicsShape::setMoment(float moment)
{
    if (!physics::acceptNonNegative("PhysicsShape: moment", moment)) {
        return;
    }
    if (_body) {
        _body->addMoment(-_moment);
        _body->addMoment(moment);
    }
    _moment = moment;
}

void PhysicsShape::setSensor(bool sensor)
{
    if (sensor == _sensor) {
        return;
    }
    for (cpShape* shape : _chipmunkShapes) {
        cpShapeSetSensor(shape, sensor);
    }
    _sensor = sensor;
}

void PhysicsShape::setGroup(int group)
{
    if (group < 0) {
        for (cpShape* shape : _chipmunkShapes) {
            cpShapeSetFilter(shape,
                             cpShapeFilterNew(static_cast<cpGroup>(group), CP_ALL_CATEGORIES, CP_ALL_CATEGORIES));
        }
    }
    _group = group;
}

void PhysicsShape::setBody(PhysicsBody* body)
{
    if (body && body == _body) {
        return;
    }
    cpSpace* space = _body ? cpBodyGetSpace(_body->getChipmunkBody()) : nullptr;
    if (space && cpSpaceIsLocked(space)) {
        logError("PhysicsShape: a shape cannot change bodies while the space steps or is queried");
        return;
    }
    // The old body may hold the last reference.
    retain();
    // Must precede cpShapeSetBody, which asserts that the shape is not in a space. The new body's
    // mass and moment are not increased in this method.
    if (_body) {
        _body->removeShape(this, true);
    }
    cpBody* target = body ? body->getChipmunkBody() : sharedStaticBody();
    for (cpShape* shape : _chipmunkShapes) {
        cpShapeSetBody(shape, target);
    }
    _body = body;
    // This may delete the object, so no member may be touched after it.
    release();
}

void PhysicsShape::detachFromBody()
{
    for (cpShape* shape : _chipmunkShapes) {
        cpShapeSetBody(shape, sharedStaticBody());
    }
    _body = nullptr;
}

bool PhysicsShape::containsPoint(const Vec2& point) const
{
    for (cpShape* shape : _chipmunkShapes) {
        // The query returns a signed distance, negative inside, so a point exactly on the outline
        // does not count.
        if (cpShapePointQuery(shape, toCp(point), nullptr) < 0.0) {
            return true;
        }
    }
    return false;
}

void PhysicsShape::setScale(float scaleX, float scaleY)
{
    if (std::fabs(scaleX - _scaleX) <= FLT_EPSILON && std::fabs(scaleY - _scaleY) <= FLT_EPSILON) {
        return;
    }
    if (_type == Type::CIRCLE && scaleX != scaleY) {
        return;
    }
    if (scaleX == 0.0f || scaleY == 0.0f || !physics::acceptFinite("PhysicsShape: scale", {scaleX, scaleY})) {
        return;
    }
    // An override of updateScale sees both scales until it calls the base: going from 2 to 3, it
    // can apply the factor 1.5.
    _newScaleX = scaleX;
    _newScaleY = scaleY;
    updateScale();
    // Relies on the enum listing the edge kinds last; a new solid kind must go before EDGESEGMENT.
    if (_type >= Type::EDGESEGMENT) {
        // The body keeps the infinite mass and moment the edges gave it.
        _area = 0.0f;
        _mass = 0.0f;
        _moment = 0.0f;
        return;
    }
    // An infinite density keeps the infinite mass (and so the moment).
    computeMassFromGeometry(_material.density);
}

void PhysicsShape::updateScale()
{
    _scaleX = _newScaleX;
    _scaleY = _newScaleY;
}

void PhysicsShape::recenterPoints(Vec2* points, int count, const Vec2& center)
{
    std::vector<cpVect> verts(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        verts[static_cast<size_t>(i)] = toCp(points[i]);
    }
    // The centroid is weighted by area, not the mean of the points, and needs a polygon with
    // non-zero area. A square from (0, 0) to (2, 2) has centroid (1, 1), so its corners become -1
    // or 1 on each axis before the centre is added.
    const cpVect centroid = cpCentroidForPoly(count, verts.data());
    for (int i = 0; i < count; ++i) {
        points[i] = toVec2(cpvsub(verts[static_cast<size_t>(i)], centroid));
        if (center != Vec2::ZERO) {
            points[i] += center;
        }
    }
}

Vec2 PhysicsShape::getPolygonCenter(const Vec2* points, int count)
{
    std::vector<cpVect> verts(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        verts[static_cast<size_t>(i)] = toCp(points[i]);
    }
    return toVec2(cpCentroidForPoly(count, verts.data()));
}

} // namespace kite
