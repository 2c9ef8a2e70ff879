/*
 * Carries a touching pair of shapes and gives access to Chipmunk's arbiter for it. construct()
 * makes a contact for two shapes, and generateContactData() copies points and normal out of the
 * arbiter set on it, keeping the previous copy for comparison. The pre-solve and post-solve
 * classes are thin views that hold a bare arbiter pointer, so they must not outlive the callback
 * that supplied it; only the pre-solve one can change values.
 */
#include "physics/PhysicsContact.h"

#include "console/Log.h"
#include "physics/ChipmunkConvert.h"

#include <algorithm>
#include <new>

namespace kite {

using physics::toCp;
using physics::toVec2;

PhysicsContact::PhysicsContact() : EventCustom(EVENT_NAME) {}

PhysicsContact* PhysicsContact::construct(PhysicsShape* a, PhysicsShape* b)
{
    // The nothrow form turns a failed allocation into a null return. On success the caller owns
    // the contact.
    PhysicsContact* contact = new (std::nothrow) PhysicsContact;
    if (!contact) {
        return nullptr;
    }
    if (!contact->init(a, b)) {
        delete contact;
        return nullptr;
    }
    return contact;
}

bool PhysicsContact::init(PhysicsShape* a, PhysicsShape* b)
{
    if (!a || !b) {
        return false;
    }
    _shapeA = a;
    _shapeB = b;
    return true;
}

void PhysicsContact::generateContactData()
{
    // Without an arbiter both the latest and the previous data stay as they were.
    if (!_contactInfo) {
        return;
    }
    // The latest data becomes the previous one, and what was previous before is freed, so pointers
    // from getPreContactData() do not survive this call.
    _previousContactData = std::move(_contactData);
    _contactData = std::make_unique<PhysicsContactData>();
    const int count = cpArbiterGetCount(_contactInfo);
    _contactData->count = count;
    for (int i = 0; i < std::min(count, PhysicsContactData::POINT_MAX); ++i) {
        _contactData->points[i] = toVec2(cpArbiterGetPointA(_contactInfo, i));
    }
    // With no contact points there is no normal to read, so the field keeps its default value.
    if (count >= 1) {
        _contactData->normal = toVec2(cpArbiterGetNormal(_contactInfo));
    }
}

float PhysicsContactPreSolve::getRestitution() const
{
    return static_cast<float>(cpArbiterGetRestitution(_arbiter));
}

float PhysicsContactPreSolve::getFriction() const
{
    return static_cast<float>(cpArbiterGetFriction(_arbiter));
}

Vec2 PhysicsContactPreSolve::getSurfaceVelocity() const
{
    return toVec2(cpArbiterGetSurfaceVelocity(_arbiter));
}

void PhysicsContactPreSolve::setRestitution(float restitution)
{
    // Written as a negated comparison so that NaN is refused too; a plain test for less than zero
    // would let it through.
    if (!(restitution >= 0.0f)) {
        logError("PhysicsContactPreSolve: restitution %g refused, it must not be negative", restitution);
        return;
    }
    cpArbiterSetRestitution(_arbiter, restitution);
}

void PhysicsContactPreSolve::setFriction(float friction)
{
    // Refuses NaN along with negative values, as for restitution; the arbiter then keeps the
    // friction it had.
    if (!(friction >= 0.0f)) {
        logError("PhysicsContactPreSolve: friction %g refused, it must not be negative", friction);
        return;
    }
    cpArbiterSetFriction(_arbiter, friction);
}

void PhysicsContactPreSolve::setSurfaceVelocity(const Vec2& velocity)
{
    cpArbiterSetSurfaceVelocity(_arbiter, toCp(velocity));
}

void PhysicsContactPreSolve::ignore()
{
    cpArbiterIgnore(_arbiter);
}

float PhysicsContactPostSolve::getRestitution() const
{
    return static_cast<float>(cpArbiterGetRestitution(_arbiter));
}

float PhysicsContactPostSolve::getFriction() const
{
    return static_cast<float>(cpArbiterGetFriction(_arbiter));
}

Vec2 PhysicsContactPostSolve::getSurfaceVelocity() const
{
    return toVec2(cpArbiterGetSurfaceVelocity(_arbiter));
}

} // namespace kite
