/*
 * Paints a rectangle by transforming its four corners on the CPU and sending them through one
 * indexed draw command. setContentSize keeps the corners in the node's own space, updateColor
 * writes the vertex colours, and draw joins the two: it fills in the view-space positions and
 * uploads the whole array. A size change therefore shows at the next draw, and a subclass can
 * override updateColor to colour the corners one by one.
 */
#include "2d/LayerColor.h"

#include "2d/VertexAttributes.h"
#include "base/Director.h"
#include "base/Vec4.h"
#include "renderer/Renderer.h"
#include "renderer/backend/BuiltinShaders.h"
#include "renderer/backend/ProgramState.h"

#include <algorithm>
#include <iterator>

namespace kite {

namespace {

// Two triangles that share the diagonal from corner 1 to corner 2. With corners at (0, 0), (w, 0),
// (0, h) and (w, h), both wind the same way.
const uint16_t kCornerIndices[6] = {0, 1, 2, 2, 1, 3};

} // namespace

LayerColor::LayerColor()
{
    // The node must hold its own reference by the time release drops the one from new, since the
    // lines below go on using the bare pointer.
    auto* state =
        new backend::ProgramState(backend::BuiltinShaders::colorVertex, backend::BuiltinShaders::colorFragment);
    setProgramState(state);
    state->release();
    PipelineDescriptor& pipeline = _customCommand.getPipelineDescriptor();
    pipeline.programState = state;
    setVertexAttributes(pipeline.vertexLayout, state,
                        {{"a_position", backend::VertexFormat::FLOAT3, 0, false},
                         {"a_color", backend::VertexFormat::FLOAT4, 12, false}},
                        sizeof(V3F_C4F));
    _mvpMatrixLocation = state->getUniformLocation("u_MVPMatrix");
    _customCommand.createIndexBuffer(backend::IndexFormat::UINT16, 6, backend::BufferUsage::STATIC);
    if (_customCommand.getIndexBuffer()) {
        _customCommand.updateIndexBuffer(kCornerIndices, sizeof kCornerIndices);
    }
    // Rewritten every frame: the dynamic usage rotates GPU copies so a frame
    // still in flight keeps reading its own.
    _customCommand.createVertexBuffer(sizeof(V3F_C4F), 4, backend::BufferUsage::DYNAMIC);
    _customCommand.setDrawType(CustomCommand::DrawType::ELEMENT);
    _customCommand.setPrimitiveType(backend::PrimitiveType::TRIANGLE);
}

LayerColor::~LayerColor() = default;

LayerColor* LayerColor::create()
{
    return createNode<LayerColor>();
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height)
{
    auto* layer = new (std::nothrow) LayerColor;
    if (!layer) {
        return nullptr;
    }
    layer->initWithColor(color, width, height);
    layer->autorelease();
    return layer;
}

LayerColor* LayerColor::create(const Color4B& color)
{
    const Size window = Director::getInstance()->getWindowSize();
    return create(color, window.width, window.height);
}

bool LayerColor::init()
{
    return initWithColor(Color4B(0, 0, 0, 0));
}

bool LayerColor::initWithColor(const Color4B& color)
{
    const Size window = Director::getInstance()->getWindowSize();
    return initWithColor(color, window.width, window.height);
}

bool LayerColor::initWithColor(const Color4B& color, float width, float height)
{
    // Layer::init sets the window size through the virtual setContentSize, so the corners are
    // cleared and written again below with the requested size. updateColor is virtual too: a
    // subclass must have its own colour fields ready before it calls this.
    Layer::init();
    _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    setOpacity(color.a);
    setColor(Color3B(color.r, color.g, color.b));
    for (Vec2& corner : _squareVertices) {
        corner = Vec2();
    }
    updateColor();
    setContentSize(Size(width, height));
    return true;
}

void LayerColor::changeWidthAndHeight(float width, float height)
{
    setContentSize(Size(width, height));
}

void LayerColor::changeWidth(float width)
{
    setContentSize(Size(width, getContentSize().height));
}

void LayerColor::changeHeight(float height)
{
    setContentSize(Size(getContentSize().width, height));
}

void LayerColor::setContentSize(const Size& size)
{
    _squareVertices[1].x = size.width;
    _squareVertices[2].y = size.height;
    _squareVertices[3] = Vec2(size.width, size.height);
    Layer::setContentSize(size);
}

void LayerColor::updateColor()
{
    const Color3B& color = getDisplayedColor();
    const Color4F straight(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, getDisplayedOpacity() / 255.0f);
    for (V3F_C4F& vertex : _vertexData) {
        vertex.color = straight;
    }
    // This upload still carries the positions of the last draw; the next draw replaces them.
    updateVertexBuffer();
}

BlendFunc LayerColor::drawnBlendFunc() const
{
    // Drawing over with an alpha of one replaces the destination exactly.
    const bool over = _blendFunc == BlendFunc::ALPHA_NON_PREMULTIPLIED || _blendFunc == BlendFunc::ALPHA_PREMULTIPLIED;
    // The test reads the vertices, not the node's opacity, because a gradient gives each corner
    // its own alpha: one corner at 0.5 keeps the blending. Comparing with 1.0f works because 255 /
    // 255.0f is exactly 1.
    const bool opaque =
        std::all_of(std::begin(_vertexData), std::end(_vertexData), [](const V3F_C4F& v) { return v.color.a == 1.0f; });
    return over && opaque ? BlendFunc::DISABLE : _blendFunc;
}

void LayerColor::updateVertexBuffer()
{
    if (_customCommand.getVertexBuffer()) {
        _customCommand.updateVertexBuffer(_vertexData, sizeof _vertexData);
    }
}

void LayerColor::draw(Renderer* renderer, const Mat4&, uint32_t)
{
    _customCommand.init(getGlobalZOrder(), drawnBlendFunc());
    renderer->addCommand(&_customCommand);
    const Mat4& projection = Director::getInstance()->getMatrix(MatrixStackType::MATRIX_STACK_PROJECTION);
    getProgramState()->setUniform(_mvpMatrixLocation, projection.m, sizeof projection.m);
    // The model-view transform already carries the position Z: the corners
    // lie in the node's own plane, so the layer sits at that depth once.
    for (int i = 0; i < 4; ++i) {
        // A corner at (100, 50) under a move by (10, 20) becomes (110, 70). Dividing by w changes
        // nothing for a plain move, rotation or scale, where w stays 1.
        Vec4 corner(_squareVertices[i].x, _squareVertices[i].y, 0.0f, 1.0f);
        _modelViewTransform.transformVector(&corner);
        _vertexData[i].position = Vec3(corner.x / corner.w, corner.y / corner.w, corner.z / corner.w);
    }
    updateVertexBuffer();
    float left = _squareVertices[0].x;
    float right = left;
    float bottom = _squareVertices[0].y;
    float top = bottom;
    // Searches for the extremes because a size may be negative: a content width of -50 gives left
    // -50, right 0 and a drawn width of 50.
    for (const Vec2& v : _squareVertices) {
        left = std::min(left, v.x);
        right = std::max(right, v.x);
        bottom = std::min(bottom, v.y);
        top = std::max(top, v.y);
    }
    noteDrawnArea(_modelViewTransform, Rect(left, bottom, right - left, top - bottom));
}

} // namespace kite
