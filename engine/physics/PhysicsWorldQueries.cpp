/*
 * Answers ray, rectangle and point queries against the Chipmunk space. The callback forms first
 * bring waiting bodies in or out, then pack the world, the function and the user data into a
 * struct on the stack, reset the shared stop flag and pass a hook that unpacks the struct for each
 * hit. getShapes and getShape are const and skip the pending changes, so they see the space as it
 * stands.
 */
#include "physics/PhysicsWorld.h"

#include "physics/ChipmunkConvert.h"
#include "physics/PhysicsShape.h"

namespace kite {

using physics::toCp;
using physics::toVec2;

namespace {

// One flag for the whole engine: once a query's function answers false,
// the rest of that query's hits are not reported.
bool continueQuery = true;

// No group and all bits set, so the query's side of the filter excludes no shape.
const cpShapeFilter kEveryShape = {CP_NO_GROUP, CP_ALL_CATEGORIES, CP_ALL_CATEGORIES};

PhysicsShape* shapeOf(const cpShape* shape)
{
    return static_cast<PhysicsShape*>(cpShapeGetUserData(shape));
}

// Holds a pointer to the caller's function, not a copy; that is enough because Chipmunk reports
// the hits before the query call returns.
struct RayCastQuery {
    PhysicsWorld* world;
    const PhysicsRayCastCallbackFunc* func;
    Vec2 start;
    Vec2 end;
    void* data;
};

struct ShapeQuery {
    PhysicsWorld* world;
    const PhysicsQueryRectCallbackFunc* func;
    void* data;
};

void rayCastHit(cpShape* shape, cpVect point, cpVect normal, cpFloat alpha, void* data)
{
    // Chipmunk's query cannot be stopped midway, so later hits still arrive and are dropped here.
    // Hits are not sorted by distance: a caller after the nearest must compare fractions.
    if (!continueQuery) {
        return;
    }
    auto* query = static_cast<RayCastQuery*>(data);
    PhysicsRayCastInfo info;
    info.shape = shapeOf(shape);
    info.start = query->start;
    info.end = query->end;
    info.contact = toVec2(point);
    info.normal = toVec2(normal);
    info.fraction = static_cast<float>(alpha);
    continueQuery = (*query->func)(*query->world, info, query->data);
}

void shapeHit(ShapeQuery* query, cpShape* shape)
{
    if (!continueQuery) {
        return;
    }
    continueQuery = (*query->func)(*query->world, *shapeOf(shape), query->data);
}

void rectHit(cpShape* shape, void* data)
{
    shapeHit(static_cast<ShapeQuery*>(data), shape);
}

void pointHit(cpShape* shape, cpVect, cpFloat, cpVect, void* data)
{
    shapeHit(static_cast<ShapeQuery*>(data), shape);
}

// Leaves continueQuery alone, so every hit is collected.
void collectShape(cpShape* shape, cpVect, cpFloat, cpVect, void* data)
{
    static_cast<Vector<PhysicsShape*>*>(data)->pushBack(shapeOf(shape));
}

} // namespace

void PhysicsWorld::rayCast(const PhysicsRayCastCallbackFunc& func, const Vec2& start, const Vec2& end, void* data)
{
    if (!func) {
        return;
    }
    // Must precede the query, which locks the space against adding and removing.
    applyPendingBodies();
    RayCastQuery query{this, &func, start, end, data};
    continueQuery = true;
    cpSpaceSegmentQuery(_space, toCp(start), toCp(end), 0.0, kEveryShape, rayCastHit, &query);
}

void PhysicsWorld::queryRect(const PhysicsQueryRectCallbackFunc& func, const Rect& rect, void* data)
{
    if (!func) {
        return;
    }
    applyPendingBodies();
    ShapeQuery query{this, &func, data};
    continueQuery = true;
    // Turns origin and size into left, bottom, right, top: origin (10, 20) with size (30, 40)
    // gives 10, 20, 40, 60. Chipmunk compares this with each shape's bounding box, so a circle can
    // be reported when only the corner of its box is touched.
    const cpBB box =
        cpBBNew(rect.origin.x, rect.origin.y, rect.origin.x + rect.size.width, rect.origin.y + rect.size.height);
    cpSpaceBBQuery(_space, box, kEveryShape, rectHit, &query);
}

void PhysicsWorld::queryPoint(const PhysicsQueryPointCallbackFunc& func, const Vec2& point, void* data)
{
    if (!func) {
        return;
    }
    applyPendingBodies();
    ShapeQuery query{this, &func, data};
    continueQuery = true;
    // Distances are negative inside a shape, so the limit of 0 admits only shapes that contain the
    // point.
    cpSpacePointQuery(_space, toCp(point), 0.0, kEveryShape, pointHit, &query);
}

Vector<PhysicsShape*> PhysicsWorld::getShapes(const Vec2& point) const
{
    Vector<PhysicsShape*> shapes;
    cpSpacePointQuery(_space, toCp(point), 0.0, kEveryShape, collectShape, &shapes);
    return shapes;
}

PhysicsShape* PhysicsWorld::getShape(const Vec2& point) const
{
    // Where shapes overlap, the one with the lowest signed distance wins, which is the one the
    // point lies deepest in.
    const cpShape* shape = cpSpacePointQueryNearest(_space, toCp(point), 0.0, kEveryShape, nullptr);
    return shape ? shapeOf(shape) : nullptr;
}

} // namespace kite
