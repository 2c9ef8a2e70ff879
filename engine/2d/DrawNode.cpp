/*
 * Collects points, lines and filled triangles as coloured vertices in three stores and draws each
 * store with its own command. The drawing calls stage vertices through append, which grows the
 * store and notes the node in a list shared by all draw nodes. markChangedShapes, run ahead of a
 * frame, compares the noted nodes with what they last drew and marks the frame as changed on a
 * difference. draw then widens the staged lines into triangle bands for the current transform,
 * uploads vertices, queues the commands and reports the area covered.
 */
#include "2d/DrawNode.h"

#include "2d/LineBands.h"
#include "2d/PointArray.h"
#include "2d/VertexAttributes.h"
#include "base/Director.h"
#include "base/RefHolding.h"
#include "renderer/Renderer.h"
#include "renderer/backend/BuiltinShaders.h"
#include "renderer/backend/ProgramState.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kite {

namespace {

constexpr float kTwoPi = 6.2831855f;

// Truncates, then clamps: 0.5 gives 127, while 1.2 gives 306 and is held to 255.
uint8_t toByte(float component)
{
    return static_cast<uint8_t>(std::clamp(static_cast<int>(component * 255.0f), 0, 255));
}

Color4B toBytes(const Color4F& color)
{
    return Color4B(toByte(color.r), toByte(color.g), toByte(color.b), toByte(color.a));
}

// A quarter turn counter-clockwise: (1, 0) becomes (0, 1).
Vec2 perpendicular(const Vec2& v)
{
    return Vec2(-v.y, v.x);
}

// A zero vector comes back as it is, which avoids a division by zero and lets drawSegment and
// drawPolygon take coinciding points.
Vec2 normalized(const Vec2& v)
{
    const float length = v.length();
    return length == 0.0f ? v : v * (1.0f / length);
}

V2F_C4B_T2F vertex(const Vec2& position, const Color4B& color, const Vec2& texCoord = Vec2())
{
    return V2F_C4B_T2F{position, color, Tex2F{texCoord.x, texCoord.y}};
}

struct ProgramOf {
    const char* vertex;
    const char* fragment;
    backend::PrimitiveType primitive;
    int32_t initialCapacity;
    // How many drawn vertices one staged vertex stands for: 1 for triangles and points, half of a
    // band's vertices for lines, since a line is staged as its two ends.
    int32_t drawnPerStaged;
};

void setUp(DrawNode::Primitives& primitives, const ProgramOf& program)
{
    releaseAndClear(primitives.programState);
    primitives.programState = new backend::ProgramState(program.vertex, program.fragment);
    PipelineDescriptor& pipeline = primitives.command.getPipelineDescriptor();
    pipeline.programState = primitives.programState;
    // The offsets follow V2F_C4B_T2F: two floats fill bytes 0 to 7, four colour bytes 8 to 11, and
    // two more floats start at 12.
    setVertexAttributes(pipeline.vertexLayout, primitives.programState,
                        {{"a_position", backend::VertexFormat::FLOAT2, 0, false},
                         {"a_color", backend::VertexFormat::UBYTE4, 8, true},
                         {"a_texCoord", backend::VertexFormat::FLOAT2, 12, false}},
                        sizeof(V2F_C4B_T2F));
    primitives.command.setDrawType(CustomCommand::DrawType::ARRAY);
    primitives.command.setPrimitiveType(program.primitive);
    primitives.drawnPerStaged = program.drawnPerStaged;
}

// The count vertices from first differ from those kept.
bool differ(const V2F_C4B_T2F* first, std::size_t count, const std::vector<V2F_C4B_T2F>& kept)
{
    // Sizes are compared first, so that std::equal does not read past count. Bytes are compared,
    // not values: 0.0 and -0.0 differ.
    return count != kept.size() ||
           !std::equal(kept.begin(), kept.end(), first,
                       [](const V2F_C4B_T2F& a, const V2F_C4B_T2F& b) { return std::memcmp(&a, &b, sizeof a) == 0; });
}

// The staged vertices differ from those last drawn.
bool stagedDiffer(const DrawNode::Primitives& primitives, const std::vector<V2F_C4B_T2F>& drawn)
{
    return differ(primitives.vertices.data(), static_cast<std::size_t>(primitives.count), drawn);
}

// The draw nodes whose shapes were touched since the last check; nodes
// live on the main thread, and so does the list.
// The bounds of the vertices' positions; of negative size for none.
Rect vertexBounds(const V2F_C4B_T2F* vertices, std::size_t count)
{
    // The negative width tells an empty store from bounds of zero size, such as a single point's;
    // shapesArea tests for it.
    if (count == 0) {
        return Rect(0.0f, 0.0f, -1.0f, -1.0f);
    }
    float left = vertices[0].vertices.x;
    float right = left;
    float bottom = vertices[0].vertices.y;
    float top = bottom;
    for (std::size_t i = 1; i < count; ++i) {
        const Vec2& v = vertices[i].vertices;
        left = std::min(left, v.x);
        right = std::max(right, v.x);
        bottom = std::min(bottom, v.y);
        top = std::max(top, v.y);
    }
    return Rect(left, bottom, right - left, top - bottom);
}

// Nodes listed here have _shapesNoted set. The pointers hold no reference, so the destructor has
// to take its node out, or markChangedShapes would follow a dangling one.
std::vector<DrawNode*>& notedDrawNodes()
{
    static std::vector<DrawNode*> nodes;
    return nodes;
}

} // namespace

DrawNode* DrawNode::create(float lineWidth)
{
    auto* node = new (std::nothrow) DrawNode(lineWidth);
    if (!node) {
        return nullptr;
    }
    if (!node->init()) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

DrawNode::~DrawNode()
{
    if (_shapesNoted) {
        std::vector<DrawNode*>& noted = notedDrawNodes();
        noted.erase(std::remove(noted.begin(), noted.end(), this), noted.end());
    }
    for (Primitives* primitives : {&_triangles, &_points, &_lines}) {
        releaseAndClear(primitives->programState);
    }
}

bool DrawNode::init()
{
    using backend::BuiltinShaders::drawNodeTriangleFragment;
    using backend::BuiltinShaders::drawNodeTriangleVertex;
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    // Lines use the triangle shaders and primitive because buildLineBands turns each into a band
    // before it is drawn.
    const struct {
        Primitives& primitives;
        ProgramOf program;
    } kinds[] = {
        {_triangles, {drawNodeTriangleVertex, drawNodeTriangleFragment, backend::PrimitiveType::TRIANGLE, 512, 1}},
        {_points,
         {backend::BuiltinShaders::drawNodePointVertex, backend::BuiltinShaders::colorFragment,
          backend::PrimitiveType::POINT, 64, 1}},
        {_lines,
         {drawNodeTriangleVertex, drawNodeTriangleFragment, backend::PrimitiveType::TRIANGLE, 256,
          kLineBandVerticesPerLine / 2}},
    };
    for (const auto& kind : kinds) {
        setUp(kind.primitives, kind.program);
        grow(kind.primitives, kind.program.initialCapacity);
    }
    return true;
}

// Makes room for k more staged vertices by adding the larger of k and the capacity. At capacity
// 512 with 510 staged, 6 more lead to 1024 and 2000 more to 2512.
void DrawNode::grow(Primitives& primitives, int32_t k)
{
    if (primitives.capacity >= primitives.count + k) {
        return;
    }
    // At least doubling bounds how often the GPU buffer is made anew.
    primitives.capacity += std::max(k, primitives.capacity);
    primitives.vertices.resize(static_cast<std::size_t>(primitives.capacity));
    // Sized in drawn vertices, as the bands of the lines need more of them than are staged.
    primitives.command.createVertexBuffer(sizeof(V2F_C4B_T2F),
                                          static_cast<std::size_t>(primitives.capacity * primitives.drawnPerStaged),
                                          backend::BufferUsage::DYNAMIC);
    primitives.changed = true;
}

// Returns the first of k vertices, which the caller has to fill. The pointer holds only until the
// next append to the same store, as grow may move the vector's memory. Noting the node here saves
// the drawing calls from doing it themselves.
V2F_C4B_T2F* DrawNode::append(Primitives& primitives, int32_t k)
{
    grow(primitives, k);
    V2F_C4B_T2F* at = primitives.vertices.data() + primitives.count;
    primitives.count += k;
    primitives.changed = true;
    noteShapesChanged();
    return at;
}

// The size travels in u of the texture coordinate, where shapesArea reads it back.
void DrawNode::drawPoint(const Vec2& position, float pointSize, const Color4F& color)
{
    *append(_points, 1) = vertex(position, toBytes(color), Vec2(pointSize, 0.0f));
}

void DrawNode::drawPoints(const Vec2* positions, unsigned count, const Color4F& color)
{
    drawPoints(positions, count, 1.0f, color);
}

void DrawNode::drawPoints(const Vec2* positions, unsigned count, float pointSize, const Color4F& color)
{
    if (count == 0) {
        return;
    }
    V2F_C4B_T2F* at = append(_points, static_cast<int32_t>(count));
    const Color4B bytes = toBytes(color);
    for (unsigned i = 0; i < count; ++i) {
        at[i] = vertex(positions[i], bytes, Vec2(pointSize, 0.0f));
    }
}

// Stages just the two ends. The width is applied in draw, so one width holds for all lines of the
// node.
void DrawNode::drawLine(const Vec2& origin, const Vec2& destination, const Color4F& color)
{
    V2F_C4B_T2F* at = append(_lines, 2);
    const Color4B bytes = toBytes(color);
    at[0] = vertex(origin, bytes);
    at[1] = vertex(destination, bytes);
}

void DrawNode::drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color)
{
    drawRect(origin, Vec2(destination.x, origin.y), destination, Vec2(origin.x, destination.y), color);
}

void DrawNode::drawRect(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Vec2& p4, const Color4F& color)
{
    // Copies: the corners may be the caller's references into one array.
    const Vec2 corners[4] = {p1, p2, p3, p4};
    for (int i = 0; i < 4; ++i) {
        drawLine(corners[i], corners[(i + 1) % 4], color);
    }
}

// Four points give 3 segments and 6 staged vertices when open, 4 and 8 when closed, where the
// modulo leads the last point back to the first. A single open point draws nothing.
void DrawNode::drawPoly(const Vec2* points, unsigned count, bool closed, const Color4F& color)
{
    // Also keeps count - 1 from wrapping round in unsigned arithmetic.
    if (count == 0) {
        return;
    }
    const unsigned segments = closed ? count : count - 1;
    if (segments == 0) {
        return;
    }
    V2F_C4B_T2F* at = append(_lines, static_cast<int32_t>(2 * segments));
    const Color4B bytes = toBytes(color);
    for (unsigned i = 0; i < segments; ++i) {
        *at++ = vertex(points[i], bytes);
        *at++ = vertex(points[(i + 1) % count], bytes);
    }
}

// The start of the ring is repeated at its end, so 4 segments make 5 points. With the centre added
// there are 6, and closing the outline then leads from the rim to the centre and back to the
// start. Different scales stretch the circle into an ellipse.
void DrawNode::drawCircle(const Vec2& center, float radius, float angle, unsigned segments, bool drawLineToCenter,
                          float scaleX, float scaleY, const Color4F& color)
{
    if (segments == 0) {
        return;
    }
    std::vector<Vec2> points;
    points.reserve(segments + 2);
    const float step = kTwoPi / static_cast<float>(segments);
    for (unsigned i = 0; i <= segments; ++i) {
        const float a = static_cast<float>(i) * step + angle;
        points.emplace_back(radius * std::cos(a) * scaleX + center.x, radius * std::sin(a) * scaleY + center.y);
    }
    if (drawLineToCenter) {
        points.push_back(center);
    }
    drawPoly(points.data(), static_cast<unsigned>(points.size()), true, color);
}

void DrawNode::drawCircle(const Vec2& center, float radius, float angle, unsigned segments, bool drawLineToCenter,
                          const Color4F& color)
{
    drawCircle(center, radius, angle, segments, drawLineToCenter, 1.0f, 1.0f, color);
}

// At t = 0.5 the three points weigh 0.25, 0.5 and 0.25. Zero segments skip the loop, and with it
// the division, leaving one point that drawPoly does not draw.
void DrawNode::drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination, unsigned segments,
                              const Color4F& color)
{
    std::vector<Vec2> points(segments + 1);
    float t = 0.0f;
    for (unsigned i = 0; i < segments; ++i) {
        const float s = 1.0f - t;
        points[i] = origin * (s * s) + control * (2.0f * s * t) + destination * (t * t);
        t += 1.0f / static_cast<float>(segments);
    }
    // Set directly, not computed from the summed t, whose rounding errors add up.
    points[segments] = destination;
    drawPoly(points.data(), segments + 1, false, color);
}

// Works as drawQuadBezier does, with two control points: at t = 0.5 the weights are 0.125, 0.375,
// 0.375 and 0.125.
void DrawNode::drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2, const Vec2& destination,
                               unsigned segments, const Color4F& color)
{
    std::vector<Vec2> points(segments + 1);
    float t = 0.0f;
    for (unsigned i = 0; i < segments; ++i) {
        const float s = 1.0f - t;
        points[i] = origin * (s * s * s) + control1 * (3.0f * s * s * t) + control2 * (3.0f * s * t * t) +
                    destination * (t * t * t);
        t += 1.0f / static_cast<float>(segments);
    }
    points[segments] = destination;
    drawPoly(points.data(), segments + 1, false, color);
}

// Shares the run from 0 to 1 evenly among the control points. With 4 points delta is 0.25, so d =
// 0.6 gives p = 2 and local = 0.4.
void DrawNode::drawCardinalSpline(const PointArray* config, float tension, unsigned segments, const Color4F& color)
{
    if (!config || config->count() == 0) {
        return;
    }
    const size_t count = config->count();
    const float delta = 1.0f / static_cast<float>(count);
    std::vector<Vec2> points(segments + 1);
    for (unsigned i = 0; i <= segments; ++i) {
        const float d = segments == 0 ? 1.0f : static_cast<float>(i) / static_cast<float>(segments);
        // The end is a case of its own: the division below would give p = count and local = 0
        // instead of the last point with local = 1.
        long p = static_cast<long>(count) - 1;
        float local = 1.0f;
        if (d != 1.0f) {
            p = static_cast<long>(d / delta);
            local = (d - delta * static_cast<float>(p)) / delta;
        }
        // p - 1 is -1 at the start and p + 2 passes the last index near the end, so
        // getControlPointAtIndex has to accept indices outside the array.
        points[i] = cardinalSplineAt(config->getControlPointAtIndex(p - 1), config->getControlPointAtIndex(p),
                                     config->getControlPointAtIndex(p + 1), config->getControlPointAtIndex(p + 2),
                                     tension, local);
    }
    drawPoly(points.data(), segments + 1, false, color);
}

void DrawNode::drawCatmullRom(const PointArray* points, unsigned segments, const Color4F& color)
{
    drawCardinalSpline(points, 0.5f, segments, color);
}

// Two triangles, a b c and a c d, form a square of side 2 * radius. The texture coordinates give
// each corner's offset from the centre, measured in radii.
void DrawNode::drawDot(const Vec2& position, float radius, const Color4F& color)
{
    const Color4B bytes = toBytes(color);
    const V2F_C4B_T2F a = vertex(Vec2(position.x - radius, position.y - radius), bytes, Vec2(-1, -1));
    const V2F_C4B_T2F b = vertex(Vec2(position.x - radius, position.y + radius), bytes, Vec2(-1, 1));
    const V2F_C4B_T2F c = vertex(Vec2(position.x + radius, position.y + radius), bytes, Vec2(1, 1));
    const V2F_C4B_T2F d = vertex(Vec2(position.x + radius, position.y - radius), bytes, Vec2(1, -1));
    V2F_C4B_T2F* at = append(_triangles, 6);
    const V2F_C4B_T2F triangles[6] = {a, b, c, a, c, d};
    std::copy(std::begin(triangles), std::end(triangles), at);
}

// n is the unit normal and t points back from b to a: along the x axis they are (0, 1) and (-1,
// 0). Of the six triangles, two extend the segment by radius past b, two form its body and two
// extend it past a. Texture coordinates are n or -n along the body and gain t or -t at the far
// corners. Equal ends make n and t zero, so that all 18 vertices fall on one point.
void DrawNode::drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color)
{
    const Vec2 a = from;
    const Vec2 b = to;
    const Vec2 n = normalized(perpendicular(b - a));
    const Vec2 t = perpendicular(n);
    const Vec2 nw = n * radius;
    const Vec2 tw = t * radius;
    const Vec2 s0 = b - (nw + tw);
    const Vec2 s1 = b + (nw - tw);
    const Vec2 s2 = b - nw;
    const Vec2 s3 = b + nw;
    const Vec2 s4 = a - nw;
    const Vec2 s5 = a + nw;
    const Vec2 s6 = a - (nw - tw);
    const Vec2 s7 = a + (nw + tw);
    const Color4B bytes = toBytes(color);
    const V2F_C4B_T2F triangles[18] = {
        vertex(s0, bytes, -(n + t)), vertex(s1, bytes, n - t), vertex(s2, bytes, -n), vertex(s3, bytes, n),
        vertex(s1, bytes, n - t),    vertex(s2, bytes, -n),    vertex(s3, bytes, n),  vertex(s4, bytes, -n),
        vertex(s2, bytes, -n),       vertex(s3, bytes, n),     vertex(s4, bytes, -n), vertex(s5, bytes, n),
        vertex(s6, bytes, t - n),    vertex(s4, bytes, -n),    vertex(s5, bytes, n),  vertex(s6, bytes, t - n),
        vertex(s7, bytes, n + t),    vertex(s5, bytes, n),
    };
    std::copy(std::begin(triangles), std::end(triangles), append(_triangles, 18));
}

void DrawNode::drawTriangle(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Color4F& color)
{
    const Color4B bytes = toBytes(color);
    const V2F_C4B_T2F triangle[3] = {vertex(p1, bytes), vertex(p2, bytes), vertex(p3, bytes)};
    std::copy(std::begin(triangle), std::end(triangle), append(_triangles, 3));
}

// The fill is a fan from the first vertex, so the outline should be convex; a fan over a concave
// one may cover ground outside it.
void DrawNode::drawPolygon(const Vec2* vertices, unsigned count, const Color4F& fillColor, float borderWidth,
                           const Color4F& borderColor)
{
    if (count < 3) {
        return;
    }
    const bool border = borderWidth > 0.0f && borderColor.a > 0.0f;
    // count - 2 triangles for the fill and two for each edge of the border: a square takes 2, or 2
    // + 8 = 10 with a border, which is 30 vertices.
    const unsigned triangles = border ? 3 * count - 2 : count - 2;
    V2F_C4B_T2F* at = append(_triangles, static_cast<int32_t>(3 * triangles));
    const Color4B fill = toBytes(fillColor);
    for (unsigned i = 0; i + 2 < count; ++i) {
        *at++ = vertex(vertices[0], fill);
        *at++ = vertex(vertices[i + 1], fill);
        *at++ = vertex(vertices[i + 2], fill);
    }
    if (!border) {
        return;
    }
    std::vector<Vec2> offsets(count);
    std::vector<Vec2> normals(count);
    for (unsigned i = 0; i < count; ++i) {
        const Vec2 prev = vertices[(i + count - 1) % count];
        const Vec2 cur = vertices[i];
        const Vec2 next = vertices[(i + 1) % count];
        const Vec2 n1 = normalized(perpendicular(cur - prev));
        const Vec2 n2 = normalized(perpendicular(next - cur));
        // Scales the sum so that its projection on either normal is 1, which keeps the border's
        // width even round the corner: (0, 1) and (-1, 0) give (-1, 1). A repeated vertex has one
        // zero normal, and the other alone becomes the offset.
        offsets[i] = (n1 + n2) * (1.0f / (n1.x * n2.x + n1.y * n2.y + 1.0f));
        normals[i] = n2;
    }
    const Color4B edge = toBytes(borderColor);
    for (unsigned i = 0; i < count; ++i) {
        const unsigned j = (i + 1) % count;
        // The band reaches borderWidth to both sides of the edge, so it is twice that across.
        // Which side outer lies on depends on the winding of the vertices.
        const Vec2 inner0 = vertices[i] - offsets[i] * borderWidth;
        const Vec2 inner1 = vertices[j] - offsets[j] * borderWidth;
        const Vec2 outer0 = vertices[i] + offsets[i] * borderWidth;
        const Vec2 outer1 = vertices[j] + offsets[j] * borderWidth;
        const Vec2 n0 = normals[i];
        *at++ = vertex(inner0, edge, -n0);
        *at++ = vertex(inner1, edge, -n0);
        *at++ = vertex(outer1, edge, n0);
        *at++ = vertex(inner0, edge, -n0);
        *at++ = vertex(outer0, edge, n0);
        *at++ = vertex(outer1, edge, n0);
    }
}

void DrawNode::drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color)
{
    const Vec2 corners[4] = {origin, Vec2(destination.x, origin.y), destination, Vec2(origin.x, destination.y)};
    drawPolygon(corners, 4, color, 0.0f, Color4F());
}

void DrawNode::drawSolidPoly(const Vec2* vertices, unsigned count, const Color4F& color)
{
    drawPolygon(vertices, count, color, 0.0f, Color4F());
}

// No point is repeated as in drawCircle, since a fan needs no closing. Fewer than 3 segments draw
// nothing, as drawPolygon refuses them; for zero the step is not used.
void DrawNode::drawSolidCircle(const Vec2& center, float radius, float angle, unsigned segments, float scaleX,
                               float scaleY, const Color4F& color)
{
    std::vector<Vec2> points;
    points.reserve(segments);
    const float step = kTwoPi / static_cast<float>(segments);
    for (unsigned i = 0; i < segments; ++i) {
        const float a = static_cast<float>(i) * step + angle;
        points.emplace_back(radius * std::cos(a) * scaleX + center.x, radius * std::sin(a) * scaleY + center.y);
    }
    drawSolidPoly(points.data(), segments, color);
}

void DrawNode::drawSolidCircle(const Vec2& center, float radius, float angle, unsigned segments, const Color4F& color)
{
    drawSolidCircle(center, radius, angle, segments, 1.0f, 1.0f, color);
}

// The counts go back to zero while the vectors and GPU buffers keep their size, ready to be
// refilled.
void DrawNode::clear()
{
    _triangles.count = _points.count = _lines.count = 0;
    _lineWidth = 0.0f;
    noteShapesChanged();
}

// The flag keeps a node from being listed twice when many shapes are staged between two checks.
void DrawNode::noteShapesChanged()
{
    if (!_shapesNoted) {
        _shapesNoted = true;
        notedDrawNodes().push_back(this);
    }
}

// Lines are compared as staged, with _drawnLines, because their uploaded vertices are the bands,
// which also depend on the transform.
bool DrawNode::shapesDifferFromDrawn() const
{
    return _lineWidth != _drawnLineWidth || stagedDiffer(_triangles, _triangles.uploaded) ||
           stagedDiffer(_points, _points.uploaded) || stagedDiffer(_lines, _drawnLines);
}

// The list is swapped out first, so that a node noted during the walk lands in the next round.
// Each flag is cleared before the check, or the node could not be listed again.
void DrawNode::markChangedShapes()
{
    std::vector<DrawNode*> noted;
    noted.swap(notedDrawNodes());
    for (DrawNode* node : noted) {
        node->_shapesNoted = false;
        if (node->shapesDifferFromDrawn()) {
            node->markFrameChanged();
        }
    }
}

void DrawNode::draw(Renderer* renderer, const Mat4& transform, uint32_t)
{
    const Mat4 mvp = Director::getInstance()->getMatrix(MatrixStackType::MATRIX_STACK_PROJECTION) * transform;
    // Straight colours are multiplied by their alpha when blended; every other blend function is
    // drawn as premultiplied.
    const bool straight = _blendFunc == BlendFunc::ALPHA_NON_PREMULTIPLIED;
    const BlendFunc blend{straight ? backend::BlendFactor::SRC_ALPHA : backend::BlendFactor::ONE,
                          backend::BlendFactor::ONE_MINUS_SRC_ALPHA};
    setOpacityModifyRGB(!straight);
    // Shapes rebuilt during this visit (a parent refilling the node as it
    // draws) were asked about before the frame began, unchanged then.
    const bool rebuilt = shapesDifferFromDrawn();
    // Has to follow the comparison above, as do the copies taken below: once the drawn state
    // equals the current one, rebuilt could no longer be true.
    _drawnLineWidth = _lineWidth;
    for (Primitives* primitives : {&_triangles, &_points}) {
        drawPrimitives(*primitives, primitives->vertices.data(), static_cast<std::size_t>(primitives->count), renderer,
                       mvp, blend);
    }
    _drawnLines.assign(_lines.vertices.begin(), _lines.vertices.begin() + _lines.count);
    // Built anew at each draw, as the bands depend on the transform, and ahead of shapesArea,
    // which reads them.
    buildLineBands(_lines.vertices.data(), static_cast<std::size_t>(_lines.count), transform, _lineWidth, _lineBands);
    drawPrimitives(_lines, _lineBands.data(), _lineBands.size(), renderer, mvp, blend);
    noteDrawnPixels(shapesArea(transform), rebuilt);
}

// Unites the frame areas of triangles, bands and points, and gives up with nullopt as soon as
// frameArea has none for a part. With nothing staged the result is a default Rect.
std::optional<Rect> DrawNode::shapesArea(const Mat4& transform) const
{
    Rect area;
    const auto unite = [&](const std::optional<Rect>& part) {
        if (!part) {
            return false;
        }
        area = Rect::uniteAreas(area, *part);
        return true;
    };
    // Triangles and line bands cover every pixel they draw; a point covers
    // its size in pixels about its centre.
    const Rect triangles = vertexBounds(_triangles.vertices.data(), static_cast<std::size_t>(_triangles.count));
    const Rect bands = vertexBounds(_lineBands.data(), _lineBands.size());
    for (const Rect& part : {triangles, bands}) {
        // A width of zero passes, as for a single upright edge; just the negative one of an empty
        // store is skipped.
        if (part.size.width >= 0 && !unite(frameArea(transform, part))) {
            return std::nullopt;
        }
    }
    if (_points.count > 0) {
        const Rect centres = vertexBounds(_points.vertices.data(), static_cast<std::size_t>(_points.count));
        std::optional<Rect> points = frameArea(transform, centres);
        if (!points) {
            return std::nullopt;
        }
        float size = 0.0f;
        for (int32_t i = 0; i < _points.count; ++i) {
            size = std::max(size, _points.vertices[static_cast<std::size_t>(i)].texCoords.u);
        }
        // Point sizes are in pixels, so the margin is added after frameArea has mapped the
        // centres. A largest size of 5 gives 3 on each side, 6 more in width and in height.
        const float half = std::ceil(size / 2.0f);
        unite(Rect(points->origin.x - half, points->origin.y - half, points->size.width + 2.0f * half,
                   points->size.height + 2.0f * half));
    }
    return area;
}

void DrawNode::drawPrimitives(Primitives& primitives, const V2F_C4B_T2F* drawn, std::size_t count, Renderer* renderer,
                              const Mat4& mvp, const BlendFunc& blend)
{
    // Only shapes that differ from what the GPU holds are uploaded; whether
    // they change the frame was asked before the frame began.
    if (differ(drawn, count, primitives.uploaded)) {
        primitives.uploaded.assign(drawn, drawn + count);
        primitives.changed = true;
    }
    // changed stays set here, so the next draw that has vertices uploads them.
    if (count == 0) {
        return;
    }
    // grow sets changed even if the vertices equal those in uploaded, since its new buffer is
    // still empty. Without a buffer the flag stays set for a later draw.
    if (primitives.changed && primitives.command.getVertexBuffer()) {
        primitives.command.updateVertexBuffer(drawn, count * sizeof(V2F_C4B_T2F));
        primitives.changed = false;
    }
    primitives.command.setVertexDrawInfo(0, count);
    backend::ProgramState* state = primitives.programState;
    state->setUniform(state->getUniformLocation("u_MVPMatrix"), mvp.m, sizeof mvp.m);
    const float alpha = getDisplayedOpacity() / 255.0f;
    state->setUniform(state->getUniformLocation("u_alpha"), &alpha, sizeof alpha);
    primitives.command.init(getGlobalZOrder(), blend);
    // Passed by address, so the store has to outlive the renderer's use of the command.
    renderer->addCommand(&primitives.command);
}

void DrawNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // An isolated node starts from the identity, which keeps its parents' transforms out of its
    // own.
    Node::visit(renderer, _isolated ? Mat4::IDENTITY : parentTransform, parentFlags);
}

} // namespace kite
