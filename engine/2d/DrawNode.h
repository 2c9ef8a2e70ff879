#pragma once

#include "2d/Node.h"
#include "renderer/BlendFunc.h"
#include "renderer/CustomCommand.h"
#include "renderer/Vertex.h"

#include <optional>
#include <vector>

namespace kite {

class PointArray;

// One vertex of a draw node: 20 bytes. The texture coordinates carry no
// texture: for triangles the position inside a unit disc (the fragment
// shader keeps what lies within 1 of the origin), for points the size.
struct V2F_C4B_T2F {
    Vec2 vertices;
    Color4B colors;
    Tex2F texCoords;
};
static_assert(sizeof(V2F_C4B_T2F) == 20, "the draw node's vertex layout is 20 bytes a vertex");

// Immediate-mode drawing: points, lines and filled shapes appended to the
// node stay until clear and are drawn every frame, with at most three draws
// (triangles, points, lines) whatever the number of shapes. Lines are drawn
// as bands of the line width (2d/LineBands.h).
//
// Shapes are staged in memory of the node; a frame in which they changed
// uploads the used range once to a dynamic GPU buffer, whose copies rotate
// with the frames in flight, so refilling the node every frame never
// rewrites vertices an earlier frame's draw still reads.
class DrawNode : public Node {
public:
    static DrawNode* create(float lineWidth = 2.0f);

    bool init() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    // Isolated, the node's coordinates are world coordinates.
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

    void drawPoint(const Vec2& position, float pointSize, const Color4F& color);
    void drawPoints(const Vec2* positions, unsigned count, const Color4F& color);
    void drawPoints(const Vec2* positions, unsigned count, float pointSize, const Color4F& color);
    void drawLine(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void drawRect(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Vec2& p4, const Color4F& color);
    // A segment between consecutive points, and back to the first when
    // closed. Nothing for no points.
    void drawPoly(const Vec2* points, unsigned count, bool closed, const Color4F& color);
    void drawCircle(const Vec2& center, float radius, float angle, unsigned segments, bool drawLineToCenter,
                    float scaleX, float scaleY, const Color4F& color);
    void drawCircle(const Vec2& center, float radius, float angle, unsigned segments, bool drawLineToCenter,
                    const Color4F& color);
    void drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination, unsigned segments,
                        const Color4F& color);
    void drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2, const Vec2& destination,
                         unsigned segments, const Color4F& color);
    // An open line through segments + 1 points of the cardinal spline over
    // the control points; Catmull-Rom is tension 0.5.
    void drawCardinalSpline(const PointArray* config, float tension, unsigned segments, const Color4F& color);
    void drawCatmullRom(const PointArray* points, unsigned segments, const Color4F& color);
    void drawDot(const Vec2& position, float radius, const Color4F& color);
    // A band of width 2 radius with rounded ends.
    void drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color);
    void drawTriangle(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Color4F& color);
    // Filled as a fan from the first vertex, with a border band of width
    // 2 borderWidth centred on the outline when the width and the border's
    // alpha are above 0. Nothing for fewer than three vertices.
    void drawPolygon(const Vec2* vertices, unsigned count, const Color4F& fillColor, float borderWidth,
                     const Color4F& borderColor);
    void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void drawSolidPoly(const Vec2* vertices, unsigned count, const Color4F& color);
    void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned segments, float scaleX, float scaleY,
                         const Color4F& color);
    void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned segments, const Color4F& color);

    // Empties the node (and sets the line width to 0); the room stays.
    void clear();

    // Marks the next frame for each draw node on stage whose shapes changed
    // since it was last drawn. Views clear and draw their shapes again each
    // frame, mostly the same: the director asks before it decides whether a
    // frame is drawn, so that only shapes that differ draw one.
    static void markChangedShapes();

    const BlendFunc& getBlendFunc() const { return _blendFunc; }
    void setBlendFunc(const BlendFunc& blendFunc)
    {
        if (!(blendFunc == _blendFunc)) {
            markFrameChanged();
        }
        _blendFunc = blendFunc;
    }
    float getLineWidth() const { return _lineWidth; }
    void setLineWidth(float lineWidth)
    {
        _lineWidth = lineWidth;
        noteShapesChanged();
    }
    void setIsolated(bool isolated) { _isolated = isolated; }
    bool isIsolated() const { return _isolated; }

    // The staged vertices of one primitive kind.
    struct Primitives {
        int32_t capacity = 0;
        int32_t count = 0;
        std::vector<V2F_C4B_T2F> vertices;
        // How many vertices the GPU draws for each staged one: the buffer
        // holds capacity times this many.
        int32_t drawnPerStaged = 1;
        // The staged vertices differ from what the GPU holds.
        bool changed = false;
        // The vertices last drawn (for lines, their bands).
        std::vector<V2F_C4B_T2F> uploaded;
        backend::ProgramState* programState = nullptr;
        CustomCommand command;
    };
    const Primitives& getTriangles() const { return _triangles; }
    const Primitives& getPoints() const { return _points; }
    const Primitives& getLines() const { return _lines; }

protected:
    friend class Node;

    explicit DrawNode(float lineWidth = 2.0f) : _lineWidth(lineWidth) {}
    ~DrawNode() override;

private:
    // Room for k more vertices at the end; the GPU buffer is replaced when
    // the room grows.
    static void grow(Primitives& primitives, int32_t k);
    // Grows for k vertices and counts them; where to write them.
    V2F_C4B_T2F* append(Primitives& primitives, int32_t k);
    // Queues the draw of count vertices from drawn, uploading them when they
    // differ from what the GPU holds.
    void drawPrimitives(Primitives& primitives, const V2F_C4B_T2F* drawn, std::size_t count, Renderer* renderer,
                        const Mat4& mvp, const BlendFunc& blend);
    // Puts the node on the list the next markChangedShapes checks.
    void noteShapesChanged();
    bool shapesDifferFromDrawn() const;
    // The frame-buffer pixels the shapes just drawn cover; empty for none,
    // nullopt where they land behind the eye.
    std::optional<Rect> shapesArea(const Mat4& transform) const;

    Primitives _triangles;
    Primitives _points;
    Primitives _lines;
    std::vector<V2F_C4B_T2F> _lineBands;
    // The staged lines last drawn: their bands, which the GPU holds, follow
    // the node's transform as well.
    std::vector<V2F_C4B_T2F> _drawnLines;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    bool _isolated = false;
    float _lineWidth;
    // The line width last drawn, and whether the node is on the list.
    float _drawnLineWidth = -1.0f;
    bool _shapesNoted = false;
};

} // namespace kite
