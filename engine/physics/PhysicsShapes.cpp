/*
 * Builds collision shapes from Chipmunk circles, polygons and segments, and reads their geometry
 * back out of the library. A create function checks its input, allocates the object, has Chipmunk
 * make the shapes on the shared static body, and returns an autoreleased pointer, or null on
 * failure. Radius, points and offset are not copied aside here: getters, area, moment and scaling
 * work from what Chipmunk stores, so the Chipmunk shape must be added before a solid kind is
 * measured. Scaling multiplies the stored geometry by the ratio of new to current scale.
 */
#include "physics/PhysicsShapes.h"

#include "console/Log.h"
#include "physics/ChipmunkConvert.h"
#include "physics/PhysicsValueChecks.h"

#include <chipmunk/chipmunk_unsafe.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>

namespace kite {

using physics::toCp;
using physics::toVec2;

namespace {

// Allocates a shape of kind T and passes the arguments to whichever init() T has or inherits. Null
// comes back when memory runs out or init() refuses. The result is autoreleased, so a caller that
// wants to keep it has to retain it.
template <typename T, typename... Args>
T* createShape(Args&&... args)
{
    T* shape = new (std::nothrow) T;
    if (!shape) {
        return nullptr;
    }
    if (!shape->init(std::forward<Args>(args)...)) {
        // Not autoreleased yet, so a refused shape is deleted directly.
        delete shape;
        return nullptr;
    }
    shape->autorelease();
    return shape;
}

// The library cannot place (nor hull) a point that is not finite.
bool allPointsFinite(const Vec2* points, int count)
{
    // A negative count is taken as 0, which keeps the end pointer from falling before the start.
    // An empty list passes.
    return std::all_of(points, points + std::max(count, 0),
                       [](const Vec2& point) { return std::isfinite(point.x) && std::isfinite(point.y); });
}

// An edge kind's point list: present, with finite points and border.
bool acceptEdgePoints(const char* kind, const Vec2* points, int count, float border)
{
    // The null test has to come first, since the next one reads the points.
    if (!points || !allPointsFinite(points, count) || !std::isfinite(border)) {
        logError("%s: a point list that is missing or not finite, or a border that is not, makes no edges", kind);
        return false;
    }
    return true;
}

// Keeps the order of the points and adds the offset to each one.
std::vector<cpVect> toCpPoints(const Vec2* points, int count, const Vec2& offset)
{
    std::vector<cpVect> verts;
    // Without the lower bound a negative count would turn into a huge size_t and reserve() would
    // throw.
    verts.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        verts.push_back(toCp(points[i] + offset));
    }
    return verts;
}

// Copies the vertices as Chipmunk holds them: a convex outline, counter-clockwise, with offset and
// scale already worked in.
std::vector<cpVect> polygonVerts(const cpShape* shape)
{
    std::vector<cpVect> verts(static_cast<size_t>(cpPolyShapeGetCount(shape)));
    for (size_t i = 0; i < verts.size(); ++i) {
        verts[i] = cpPolyShapeGetVert(shape, static_cast<int>(i));
    }
    return verts;
}

// An empty list gives zero, which covers edge shapes that have no segments.
Vec2 centroid(const std::vector<Vec2>& points)
{
    return points.empty() ? Vec2::ZERO : PhysicsShape::getPolygonCenter(points.data(), static_cast<int>(points.size()));
}

} // namespace

// Circle.

PhysicsShapeCircle* PhysicsShapeCircle::create(float radius, const PhysicsMaterial& material, const Vec2& offset)
{
    return createShape<PhysicsShapeCircle>(radius, material, offset);
}

// The Chipmunk circle is added before the mass is worked out, because calculateArea() and
// calculateDefaultMoment() read radius and offset from it.
bool PhysicsShapeCircle::init(float radius, const PhysicsMaterial& material, const Vec2& offset)
{
    _type = Type::CIRCLE;
    // The negated comparison is true for a NaN radius as well as for zero and negative ones.
    if (!(radius > 0.0f) || !std::isfinite(radius) || !std::isfinite(offset.x) || !std::isfinite(offset.y)) {
        logError("PhysicsShapeCircle: radius %g at (%g, %g) makes no circle", radius, offset.x, offset.y);
        return false;
    }
    if (!addShape(cpCircleShapeNew(sharedStaticBody(), radius, toCp(offset)))) {
        return false;
    }
    computeMassFromGeometry(material.density);
    setMaterial(material);
    return true;
}

float PhysicsShapeCircle::calculateArea(float radius)
{
    // An inner radius of 0 makes the ring a full disc: radius 2 gives about 12.57.
    return static_cast<float>(cpAreaForCircle(0.0, radius));
}

float PhysicsShapeCircle::calculateMoment(float mass, float radius, const Vec2& offset)
{
    // FLT_MAX stands for infinite mass and is passed on as it is, since multiplied by a squared
    // radius it may no longer fit a float. Mass 2, radius 3 and offset (4, 0) give 2 * (9 / 2 +
    // 16) = 41.
    return mass == FLT_MAX ? FLT_MAX : static_cast<float>(cpMomentForCircle(mass, 0.0, radius, toCp(offset)));
}

float PhysicsShapeCircle::calculateArea()
{
    return calculateArea(getRadius());
}

float PhysicsShapeCircle::calculateDefaultMoment()
{
    return calculateMoment(_mass, getRadius(), getOffset());
}

float PhysicsShapeCircle::getRadius() const
{
    return static_cast<float>(cpCircleShapeGetRadius(getChipmunkShapes().front()));
}

Vec2 PhysicsShapeCircle::getOffset()
{
    return toVec2(cpCircleShapeGetOffset(getChipmunkShapes().front()));
}

void PhysicsShapeCircle::updateScale()
{
    // A circle has to stay round, so only the horizontal scale counts, for radius and offset
    // alike. The stored radius already carries the current scale, hence the ratio: going from 2 to
    // 3 gives 1.5, and radius 15 becomes 22.5. The absolute value keeps the radius positive when
    // the scale changes sign.
    const double factor = std::fabs(static_cast<double>(_newScaleX) / _scaleX);
    cpShape* shape = getChipmunkShapes().front();
    cpCircleShapeSetOffset(shape, cpvmult(cpCircleShapeGetOffset(shape), factor));
    cpCircleShapeSetRadius(shape, cpCircleShapeGetRadius(shape) * factor);
    PhysicsShape::updateScale();
}

// Polygon and box.

PhysicsShapePolygon* PhysicsShapePolygon::create(const Vec2* points, int count, const PhysicsMaterial& material,
                                                 const Vec2& offset, float radius)
{
    return createShape<PhysicsShapePolygon>(points, count, material, offset, radius);
}

// Chipmunk keeps the convex hull of the points, so inner points and dents disappear and the order
// may change. Area, moment and getters then follow the hull, not the list given here.
bool PhysicsShapePolygon::init(const Vec2* points, int count, const PhysicsMaterial& material, const Vec2& offset,
                               float radius)
{
    // A box sets its own type before it calls this, and keeps it.
    if (_type == Type::UNKNOWN) {
        _type = Type::POLYGON;
    }
    // The order of the tests matters: the points are read only once they are known to exist and to
    // number at least three. The area is signed, so a clockwise list gives a negative value and
    // passes; only zero is refused, as for (0, 0), (1, 0), (2, 0).
    if (!points || count < 3 || !allPointsFinite(points, count) || calculateArea(points, count) == 0.0f) {
        logError("PhysicsShapePolygon: %d points enclosing no area, or not finite, make no polygon", count);
        return false;
    }
    if (!physics::acceptFinite("PhysicsShapePolygon: offset or radius", {offset.x, offset.y, radius})) {
        return false;
    }
    // The offset goes into the vertices themselves, so later reads must not add it again.
    const std::vector<cpVect> verts = toCpPoints(points, count, offset);
    if (!addShape(cpPolyShapeNew(sharedStaticBody(), count, verts.data(), cpTransformIdentity, radius))) {
        return false;
    }
    computeMassFromGeometry(material.density);
    setMaterial(material);
    return true;
}

// The sign follows the winding: (0, 0), (2, 0), (2, 1), (0, 1) gives 2, and the same points in
// reverse give -2. The points are not checked here.
float PhysicsShapePolygon::calculateArea(const Vec2* points, int count)
{
    const std::vector<cpVect> verts = toCpPoints(points, count, Vec2::ZERO);
    return static_cast<float>(cpAreaForPoly(count, verts.data(), 0.0));
}

float PhysicsShapePolygon::calculateMoment(float mass, const Vec2* points, int count, const Vec2& offset, float radius)
{
    if (mass == FLT_MAX) {
        return FLT_MAX;
    }
    // Converted without the offset, because cpMomentForPoly adds it to each vertex itself; doing
    // both would count it twice.
    const std::vector<cpVect> verts = toCpPoints(points, count, Vec2::ZERO);
    return static_cast<float>(cpMomentForPoly(mass, count, verts.data(), toCp(offset), radius));
}

// Unlike the static version this takes the border radius into account, and it measures the stored
// hull, whose counter-clockwise order keeps the outline's own area positive.
float PhysicsShapePolygon::calculateArea()
{
    const cpShape* shape = getChipmunkShapes().front();
    const std::vector<cpVect> verts = polygonVerts(shape);
    return static_cast<float>(cpAreaForPoly(static_cast<int>(verts.size()), verts.data(), cpPolyShapeGetRadius(shape)));
}

float PhysicsShapePolygon::calculateDefaultMoment()
{
    if (_mass == FLT_MAX) {
        return FLT_MAX;
    }
    const cpShape* shape = getChipmunkShapes().front();
    const std::vector<cpVect> verts = polygonVerts(shape);
    // The offset passed is zero because the stored vertices already contain it.
    return static_cast<float>(
        cpMomentForPoly(_mass, static_cast<int>(verts.size()), verts.data(), cpvzero, cpPolyShapeGetRadius(shape)));
}

// The index counts along the hull, not along the list given to create(), and must lie between 0
// and getPointsCount() - 1.
Vec2 PhysicsShapePolygon::getPoint(int index) const
{
    return toVec2(cpPolyShapeGetVert(getChipmunkShapes().front(), index));
}

// The caller provides room for getPointsCount() points.
void PhysicsShapePolygon::getPoints(Vec2* outPoints) const
{
    for (int i = 0; i < getPointsCount(); ++i) {
        outPoints[i] = getPoint(i);
    }
}

// Can be lower than the count given to create(): the four corners of a square plus its middle
// point make 4.
int PhysicsShapePolygon::getPointsCount() const
{
    return cpPolyShapeGetCount(getChipmunkShapes().front());
}

// The centre of the hull's area, offset included, which is not the average of its vertices.
Vec2 PhysicsShapePolygon::getCenter()
{
    const std::vector<cpVect> verts = polygonVerts(getChipmunkShapes().front());
    return toVec2(cpCentroidForPoly(static_cast<int>(verts.size()), verts.data()));
}

void PhysicsShapePolygon::updateScale()
{
    // Each axis has its own ratio of new to current scale, since the stored vertices already carry
    // the current one. The border radius is not scaled.
    const double factorX = static_cast<double>(_newScaleX) / _scaleX;
    const double factorY = static_cast<double>(_newScaleY) / _scaleY;
    cpShape* shape = getChipmunkShapes().front();
    std::vector<cpVect> verts = polygonVerts(shape);
    for (cpVect& vert : verts) {
        vert = cpv(vert.x * factorX, vert.y * factorY);
    }
    // A mirror turns the winding; the library wants it counter-clockwise.
    if (factorX * factorY < 0.0) {
        // Two negative factors amount to a half turn and keep the order, which is why the product
        // is tested and not each factor.
        std::reverse(verts.begin(), verts.end());
    }
    // The raw call takes the vertices as they are and builds no hull, so order and convexity must
    // already be right. Scaling along the axes keeps a convex outline convex.
    cpPolyShapeSetVertsRaw(shape, static_cast<int>(verts.size()), verts.data());
    PhysicsShape::updateScale();
}

PhysicsShapeBox* PhysicsShapeBox::create(const Size& size, const PhysicsMaterial& material, const Vec2& offset,
                                         float radius)
{
    return createShape<PhysicsShapeBox>(size, material, offset, radius);
}

// Lays the rectangle around the origin and leaves the offset and the checks to the polygon. A
// width or height of 0 encloses no area and is refused there.
bool PhysicsShapeBox::init(const Size& size, const PhysicsMaterial& material, const Vec2& offset, float radius)
{
    _type = Type::BOX;
    const float w = size.width / 2;
    const float h = size.height / 2;
    // These run clockwise; Chipmunk puts them in its own order when it takes the hull.
    const Vec2 corners[4] = {Vec2(-w, -h), Vec2(-w, h), Vec2(w, h), Vec2(w, -h)};
    return PhysicsShapePolygon::init(corners, 4, material, offset, radius);
}

Size PhysicsShapeBox::getSize() const
{
    // The library's hull may start at any corner: measure the extents.
    const std::vector<cpVect> verts = polygonVerts(getChipmunkShapes().front());
    // Taking differences cancels the offset: x running from 3 to 7 gives a width of 4. The border
    // radius is not part of the size.
    const auto [left, right] =
        std::minmax_element(verts.begin(), verts.end(), [](const cpVect& a, const cpVect& b) { return a.x < b.x; });
    const auto [bottom, top] =
        std::minmax_element(verts.begin(), verts.end(), [](const cpVect& a, const cpVect& b) { return a.y < b.y; });
    return Size(static_cast<float>(right->x - left->x), static_cast<float>(top->y - bottom->y));
}

// Edges.

bool PhysicsShapeEdges::initSegments(Type type, const std::vector<std::pair<Vec2, Vec2>>& segments,
                                     const PhysicsMaterial& material, float border)
{
    _type = type;
    for (const auto& [a, b] : segments) {
        // A failure stops here with earlier segments already added; the create functions then
        // delete the whole shape.
        if (!addShape(cpSegmentShapeNew(sharedStaticBody(), toCp(a), toCp(b), border))) {
            return false;
        }
    }
    // Segments enclose no area that a density could turn into a mass.
    makeInfiniteMass();
    setMaterial(material);
    return true;
}

void PhysicsShapeEdges::updateScale()
{
    // Ratios of new to current scale, one per axis. Segments have no winding, so a mirror needs no
    // reordering, and the border keeps its width.
    const cpVect factor = cpv(static_cast<double>(_newScaleX) / _scaleX, static_cast<double>(_newScaleY) / _scaleY);
    for (cpShape* shape : getChipmunkShapes()) {
        const cpVect a = cpSegmentShapeGetA(shape);
        const cpVect b = cpSegmentShapeGetB(shape);
        cpSegmentShapeSetEndpoints(shape, cpv(a.x * factor.x, a.y * factor.y), cpv(b.x * factor.x, b.y * factor.y));
    }
    PhysicsShape::updateScale();
}

// End points are left out: in a closed outline each one is the start of the next segment, and an
// open chain adds its last one in points().
std::vector<Vec2> PhysicsShapeEdges::startPoints() const
{
    std::vector<Vec2> points;
    for (const cpShape* shape : getChipmunkShapes()) {
        points.push_back(toVec2(cpSegmentShapeGetA(shape)));
    }
    return points;
}

// This kind has no init() of its own, so the steps of createShape() are repeated here around the
// point check and initSegments().
PhysicsShapeEdgeSegment* PhysicsShapeEdgeSegment::create(const Vec2& a, const Vec2& b, const PhysicsMaterial& material,
                                                         float border)
{
    PhysicsShapeEdgeSegment* shape = new (std::nothrow) PhysicsShapeEdgeSegment;
    if (!shape) {
        return nullptr;
    }
    const Vec2 ends[2] = {a, b};
    if (!acceptEdgePoints("PhysicsShapeEdgeSegment", ends, 2, border) ||
        !shape->initSegments(Type::EDGESEGMENT, {{a, b}}, material, border)) {
        delete shape;
        return nullptr;
    }
    shape->autorelease();
    return shape;
}

Vec2 PhysicsShapeEdgeSegment::getPointA() const
{
    return toVec2(cpSegmentShapeGetA(getChipmunkShapes().front()));
}

Vec2 PhysicsShapeEdgeSegment::getPointB() const
{
    return toVec2(cpSegmentShapeGetB(getChipmunkShapes().front()));
}

Vec2 PhysicsShapeEdgeSegment::getCenter()
{
    return (getPointA() + getPointB()) * 0.5f;
}

PhysicsShapeEdgePolygon* PhysicsShapeEdgePolygon::create(const Vec2* points, int count, const PhysicsMaterial& material,
                                                         float border)
{
    return createShape<PhysicsShapeEdgePolygon>(Type::EDGEPOLYGON, points, count, material, border);
}

bool PhysicsShapeEdgePolygon::init(Type type, const Vec2* points, int count, const PhysicsMaterial& material,
                                   float border)
{
    if (!acceptEdgePoints("PhysicsShapeEdgePolygon", points, count, border)) {
        return false;
    }
    std::vector<std::pair<Vec2, Vec2>> segments;
    for (int i = 0; i < count; ++i) {
        // The remainder closes the ring: 3 points give the pairs 0-1, 1-2 and 2-0. With a count of
        // 0 the loop does not run, so nothing is divided by zero.
        segments.emplace_back(points[i], points[(i + 1) % count]);
    }
    return initSegments(type, segments, material, border);
}

Vec2 PhysicsShapeEdgePolygon::getCenter()
{
    return centroid(startPoints());
}

// The caller provides room for getPointsCount() points.
void PhysicsShapeEdgePolygon::getPoints(Vec2* outPoints) const
{
    const std::vector<Vec2> points = startPoints();
    std::copy(points.begin(), points.end(), outPoints);
}

// A closed ring has as many segments as corners.
int PhysicsShapeEdgePolygon::getPointsCount() const
{
    return static_cast<int>(getChipmunkShapes().size());
}

PhysicsShapeEdgeBox* PhysicsShapeEdgeBox::create(const Size& size, const PhysicsMaterial& material, float border,
                                                 const Vec2& offset)
{
    const float w = size.width / 2;
    const float h = size.height / 2;
    // The offset is part of the corners. A size or offset that is not finite therefore shows up in
    // them and is refused by the point check in init().
    const Vec2 corners[4] = {offset + Vec2(-w, -h), offset + Vec2(w, -h), offset + Vec2(w, h), offset + Vec2(-w, h)};
    return createShape<PhysicsShapeEdgeBox>(Type::EDGEBOX, corners, 4, material, border);
}

// The points are checked and paired before the shape is allocated, so a refusal has nothing to
// delete.
PhysicsShapeEdgeChain* PhysicsShapeEdgeChain::create(const Vec2* points, int count, const PhysicsMaterial& material,
                                                     float border)
{
    if (!acceptEdgePoints("PhysicsShapeEdgeChain", points, count, border)) {
        return nullptr;
    }
    std::vector<std::pair<Vec2, Vec2>> segments;
    // Nothing closes the chain, so the loop ends one point early: 4 points make 3 segments, and a
    // single point makes none.
    for (int i = 0; i + 1 < count; ++i) {
        segments.emplace_back(points[i], points[i + 1]);
    }
    PhysicsShapeEdgeChain* shape = new (std::nothrow) PhysicsShapeEdgeChain;
    if (!shape) {
        return nullptr;
    }
    if (!shape->initSegments(Type::EDGECHAIN, segments, material, border)) {
        delete shape;
        return nullptr;
    }
    shape->autorelease();
    return shape;
}

// Segments 0-1 and 1-2 give the points 0, 1 and 2. Without segments the list is empty, and back()
// is not called.
std::vector<Vec2> PhysicsShapeEdgeChain::points() const
{
    std::vector<Vec2> points = startPoints();
    if (!getChipmunkShapes().empty()) {
        points.push_back(toVec2(cpSegmentShapeGetB(getChipmunkShapes().back())));
    }
    return points;
}

Vec2 PhysicsShapeEdgeChain::getCenter()
{
    return centroid(points());
}

// The caller provides room for getPointsCount() points.
void PhysicsShapeEdgeChain::getPoints(Vec2* outPoints) const
{
    const std::vector<Vec2> all = points();
    std::copy(all.begin(), all.end(), outPoints);
}

// One more than the number of segments, or 0 when there are none.
int PhysicsShapeEdgeChain::getPointsCount() const
{
    return static_cast<int>(points().size());
}

} // namespace kite
