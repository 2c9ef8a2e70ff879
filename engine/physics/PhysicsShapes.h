#pragma once

#include "base/Size.h"
#include "physics/PhysicsShape.h"

#include <utility>
#include <vector>

namespace kite {

// The solid kinds (circle, box, polygon) have area and mass; the edge kinds
// are thin segments with a border radius and infinite mass and moment, and
// refuse (null, with an error) a missing point list, points or a border
// that are not finite.

class PhysicsShapeCircle : public PhysicsShape {
public:
    static PhysicsShapeCircle* create(float radius, const PhysicsMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                      const Vec2& offset = Vec2::ZERO);
    static float calculateArea(float radius);
    static float calculateMoment(float mass, float radius, const Vec2& offset = Vec2::ZERO);

    float calculateDefaultMoment() override;
    float getRadius() const;
    Vec2 getOffset() override;

    // Fails for a radius not above 0 or not finite, or an offset not finite.
    bool init(float radius, const PhysicsMaterial& material, const Vec2& offset);

protected:
    float calculateArea() override;
    void updateScale() override;
};

class PhysicsShapePolygon : public PhysicsShape {
public:
    static PhysicsShapePolygon* create(const Vec2* points, int count,
                                       const PhysicsMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                       const Vec2& offset = Vec2::ZERO, float radius = 0.0f);
    static float calculateArea(const Vec2* points, int count);
    static float calculateMoment(float mass, const Vec2* points, int count, const Vec2& offset = Vec2::ZERO,
                                 float radius = 0.0f);

    float calculateDefaultMoment() override;
    Vec2 getPoint(int index) const;
    void getPoints(Vec2* outPoints) const;
    int getPointsCount() const;
    Vec2 getCenter() override;

    // Fails for fewer than three points, points enclosing no area (whose
    // moment the library cannot compute) or points, offset or radius that
    // are not finite.
    bool init(const Vec2* points, int count, const PhysicsMaterial& material, const Vec2& offset, float radius);

protected:
    float calculateArea() override;
    void updateScale() override;
};

class PhysicsShapeBox : public PhysicsShapePolygon {
public:
    static PhysicsShapeBox* create(const Size& size, const PhysicsMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                   const Vec2& offset = Vec2::ZERO, float radius = 0.0f);
    // The box's width and height in its body's frame.
    Size getSize() const;
    Vec2 getOffset() override { return getCenter(); }

    bool init(const Size& size, const PhysicsMaterial& material, const Vec2& offset, float radius);
};

// The edge kinds share their segment geometry.
class PhysicsShapeEdges : public PhysicsShape {
public:
    float calculateDefaultMoment() override { return 0.0f; }

protected:
    // One segment per pair; false when the library gives none.
    bool initSegments(Type type, const std::vector<std::pair<Vec2, Vec2>>& segments, const PhysicsMaterial& material,
                      float border);
    void updateScale() override;
    // The segments' start points, in order.
    std::vector<Vec2> startPoints() const;
};

class PhysicsShapeEdgeSegment : public PhysicsShapeEdges {
public:
    static PhysicsShapeEdgeSegment* create(const Vec2& a, const Vec2& b,
                                           const PhysicsMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                           float border = 1.0f);
    Vec2 getPointA() const;
    Vec2 getPointB() const;
    Vec2 getCenter() override;
};

class PhysicsShapeEdgePolygon : public PhysicsShapeEdges {
public:
    static PhysicsShapeEdgePolygon* create(const Vec2* points, int count,
                                           const PhysicsMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                           float border = 1.0f);
    Vec2 getCenter() override;
    void getPoints(Vec2* outPoints) const;
    int getPointsCount() const;

    // One segment per point, the last closing back to the first.
    bool init(Type type, const Vec2* points, int count, const PhysicsMaterial& material, float border);
};

class PhysicsShapeEdgeBox : public PhysicsShapeEdgePolygon {
public:
    static PhysicsShapeEdgeBox* create(const Size& size,
                                       const PhysicsMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                       float border = 0.0f, const Vec2& offset = Vec2::ZERO);
    Vec2 getOffset() override { return getCenter(); }
};

class PhysicsShapeEdgeChain : public PhysicsShapeEdges {
public:
    static PhysicsShapeEdgeChain* create(const Vec2* points, int count,
                                         const PhysicsMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                         float border = 1.0f);
    Vec2 getCenter() override;
    void getPoints(Vec2* outPoints) const;
    int getPointsCount() const;

private:
    // The start points and the last end point.
    std::vector<Vec2> points() const;
};

} // namespace kite
