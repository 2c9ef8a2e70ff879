/*
 * Draws the physics space for debugging by handing Chipmunk a table of the free functions below,
 * which cpSpaceDebugDraw calls back for the shapes, constraints and contact points the mask
 * selects. The draw node travels as the untyped data pointer and receives what they draw. It is
 * made on first use and kept in _debugDrawNode, then cleared and refilled on each pass. update
 * runs this after stepping and before the bodies are written back to their nodes.
 */
#include "physics/PhysicsWorld.h"

#include "2d/DrawNode.h"
#include "2d/Scene.h"
#include "base/Director.h"
#include "physics/ChipmunkConvert.h"

#include <chipmunk/chipmunk_structs.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace kite {

using physics::toVec2;

namespace {

Color4F toColor(cpSpaceDebugColor color)
{
    return Color4F(color.r, color.g, color.b, color.a);
}

DrawNode* nodeOf(cpDataPointer data)
{
    return static_cast<DrawNode*>(data);
}

// Approximates the circle by 12 corners, 30 degrees apart: k = 3 gives pi / 2, the point straight
// above the centre. The unnamed angle is ignored, so a circle's rotation does not show.
void drawCircle(cpVect center, cpFloat, cpFloat radius, cpSpaceDebugColor outline, cpSpaceDebugColor fill,
                cpDataPointer data)
{
    constexpr int kSegments = 12;
    Vec2 vertices[kSegments];
    for (int k = 0; k < kSegments; ++k) {
        const double angle = k * std::numbers::pi / 6.0;
        vertices[k] = toVec2(cpvadd(center, cpv(radius * std::cos(angle), radius * std::sin(angle))));
    }
    nodeOf(data)->drawPolygon(vertices, kSegments, toColor(fill), 1.0f, toColor(outline));
}

void drawSegment(cpVect a, cpVect b, cpSpaceDebugColor color, cpDataPointer data)
{
    nodeOf(data)->drawSegment(toVec2(a), toVec2(b), 1.0f, toColor(color));
}

void drawFatSegment(cpVect a, cpVect b, cpFloat radius, cpSpaceDebugColor outline, cpSpaceDebugColor,
                    cpDataPointer data)
{
    // A segment of radius 0 is passed on as 1, as for plain lines, while a radius of 3 stays 3.
    const float width = radius == 0.0 ? 1.0f : static_cast<float>(radius);
    nodeOf(data)->drawSegment(toVec2(a), toVec2(b), width, toColor(outline));
}

// The unnamed argument is the corner rounding radius, so a rounded polygon is drawn with its bare
// vertices.
void drawPolygon(int count, const cpVect* verts, cpFloat, cpSpaceDebugColor outline, cpSpaceDebugColor fill,
                 cpDataPointer data)
{
    std::vector<Vec2> vertices;
    vertices.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        vertices.push_back(toVec2(verts[i]));
    }
    nodeOf(data)->drawPolygon(vertices.data(), static_cast<unsigned>(count), toColor(fill), 1.0f, toColor(outline));
}

void drawDot(cpFloat, cpVect position, cpSpaceDebugColor color, cpDataPointer data)
{
    nodeOf(data)->drawDot(toVec2(position), 2.0f, toColor(color));
}

// The first match decides, so a sensor on a sleeping body still gets the sensor colour.
cpSpaceDebugColor colorForShape(cpShape* shape, cpDataPointer)
{
    if (cpShapeGetSensor(shape)) {
        return {1.0f, 1.0f, 1.0f, 0.3f};
    }
    cpBody* body = cpShapeGetBody(shape);
    if (cpBodyIsSleeping(body)) {
        return {0.2f, 0.2f, 0.2f, 0.3f};
    }
    cpSpace* space = cpBodyGetSpace(body);
    // Idle time is read straight from the body struct, hence the chipmunk_structs.h include. With
    // Chipmunk's default threshold of infinity no body passes this test.
    if (space && body->sleeping.idleTime > cpSpaceGetSleepTimeThreshold(space)) {
        return {0.66f, 0.66f, 0.66f, 0.3f};
    }
    if (cpBodyGetType(body) == CP_BODY_TYPE_STATIC) {
        return {0.15f, 0.0f, 0.0f, 0.3f};
    }
    return {0.75f, 0.0f, 0.0f, 0.3f};
}

} // namespace

void PhysicsWorld::debugDraw()
{
    if (!_debugDrawNode) {
        _debugDrawNode = DrawNode::create(2.0f);
        if (!_debugDrawNode) {
            return;
        }
        _debugDrawNode->setIsolated(true);
        // The world's own reference keeps the pointer valid even if the scene drops the node.
        _debugDrawNode->retain();
        if (Scene* running = Director::getInstance()->getRunningScene()) {
            running->addChild(_debugDrawNode);
        }
    }
    cpSpaceDebugDrawOptions options{};
    options.drawCircle = drawCircle;
    options.drawSegment = drawSegment;
    options.drawFatSegment = drawFatSegment;
    options.drawPolygon = drawPolygon;
    options.drawDot = drawDot;
    // The mask is cast unchanged, so the DEBUGDRAW_ bits must equal Chipmunk's flags: 5 selects
    // shapes (1) and contact points (4).
    options.flags = static_cast<cpSpaceDebugDrawFlags>(_debugDrawMask);
    options.shapeOutlineColor = {1.0f, 0.0f, 0.0f, 1.0f};
    options.colorForShape = colorForShape;
    options.constraintColor = {0.0f, 0.75f, 0.0f, 1.0f};
    options.collisionPointColor = {0.0f, 0.0f, 1.0f, 1.0f};
    options.data = _debugDrawNode;
    _debugDrawNode->clear();
    cpSpaceDebugDraw(_space, &options);
}

} // namespace kite
