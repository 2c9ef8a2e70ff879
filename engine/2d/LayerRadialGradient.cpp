/*
 * Draws its rectangle as a four-corner strip and leaves the gradient to the fragment shader. The
 * corners stay in the node's own space and are uploaded when the content size is set; draw sends
 * the combined matrix and the gradient's values as uniforms. The other setters therefore just
 * store, with no buffer to refresh. Each colour is held twice, as bytes for the getters and as
 * floats for the shader, and its setters keep the pair in step.
 */
#include "2d/LayerRadialGradient.h"

#include "2d/VertexAttributes.h"
#include "base/Director.h"
#include "renderer/Renderer.h"
#include "renderer/backend/BuiltinShaders.h"
#include "renderer/backend/ProgramState.h"

namespace kite {

LayerRadialGradient::LayerRadialGradient()
{
    auto* state = new backend::ProgramState(backend::BuiltinShaders::positionVertex,
                                            backend::BuiltinShaders::radialGradientFragment);
    setProgramState(state);
    state->release();
    PipelineDescriptor& pipeline = _customCommand.getPipelineDescriptor();
    pipeline.programState = state;
    _mvpMatrixLocation = state->getUniformLocation("u_MVPMatrix");
    _startColorLocation = state->getUniformLocation("u_startColor");
    _endColorLocation = state->getUniformLocation("u_endColor");
    _centerLocation = state->getUniformLocation("u_center");
    _radiusLocation = state->getUniformLocation("u_radius");
    _expandLocation = state->getUniformLocation("u_expand");
    setVertexAttributes(pipeline.vertexLayout, state, {{"a_position", backend::VertexFormat::FLOAT2, 0, false}},
                        sizeof(Vec2));
    // Static, since the corners change only with the content size. As a strip, corners 0, 1, 2 and
    // then 1, 2, 3 make the two triangles without an index buffer.
    _customCommand.createVertexBuffer(sizeof(Vec2), 4, backend::BufferUsage::STATIC);
    _customCommand.setDrawType(CustomCommand::DrawType::ARRAY);
    _customCommand.setPrimitiveType(backend::PrimitiveType::TRIANGLE_STRIP);
}

LayerRadialGradient* LayerRadialGradient::create()
{
    return create(Color4B(0, 0, 0, 255), Color4B(0, 0, 0, 255), 0, Vec2(), 0);
}

LayerRadialGradient* LayerRadialGradient::create(const Color4B& startColor, const Color4B& endColor, float radius,
                                                 const Vec2& center, float expand)
{
    auto* layer = new (std::nothrow) LayerRadialGradient;
    if (!layer) {
        return nullptr;
    }
    layer->initWithColor(startColor, endColor, radius, center, expand);
    layer->autorelease();
    return layer;
}

bool LayerRadialGradient::initWithColor(const Color4B& startColor, const Color4B& endColor, float radius,
                                        const Vec2& center, float expand)
{
    // setContentSize writes corners 1 to 3 but not corner 0, which stays at the origin. The size
    // set here is the window's; a caller that wants another sets it afterwards.
    for (Vec2& corner : _vertices) {
        corner = Vec2();
    }
    setContentSize(Director::getInstance()->getWindowSize());
    setStartColor(startColor);
    setEndColor(endColor);
    _expand = expand;
    _radius = radius;
    _center = center;
    return true;
}

Color4F LayerRadialGradient::toFloats(const Color4B& color)
{
    return Color4F(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f);
}

void LayerRadialGradient::setStartColor(const Color4B& color)
{
    _startColor = color;
    _startColorRender = toFloats(color);
}

void LayerRadialGradient::setStartColor(const Color3B& color)
{
    // Also resets the opacity: after setStartOpacity(100) this puts it back to 255, so the opacity
    // has to be set last.
    setStartColor(Color4B(color.r, color.g, color.b, 255));
}

void LayerRadialGradient::setEndColor(const Color4B& color)
{
    _endColor = color;
    _endColorRender = toFloats(color);
}

void LayerRadialGradient::setEndColor(const Color3B& color)
{
    setEndColor(Color4B(color.r, color.g, color.b, 255));
}

void LayerRadialGradient::setStartOpacity(uint8_t opacity)
{
    _startColor.a = opacity;
    _startColorRender.a = opacity / 255.0f;
}

void LayerRadialGradient::setEndOpacity(uint8_t opacity)
{
    _endColor.a = opacity;
    _endColorRender.a = opacity / 255.0f;
}

void LayerRadialGradient::setContentSize(const Size& size)
{
    _vertices[1].x = size.width;
    _vertices[2].y = size.height;
    _vertices[3] = Vec2(size.width, size.height);
    Layer::setContentSize(size);
    // draw does not upload the corners, so a new size must go to the buffer here.
    if (_customCommand.getVertexBuffer()) {
        _customCommand.updateVertexBuffer(_vertices, sizeof _vertices);
    }
}

void LayerRadialGradient::draw(Renderer* renderer, const Mat4& transform, uint32_t)
{
    // The blend function is used as set, even for opaque colours: the rectangle can reach beyond
    // the circle, where what lies behind must stay visible.
    _customCommand.init(getGlobalZOrder(), _blendFunc);
    renderer->addCommand(&_customCommand);
    // The buffer holds untransformed corners, so the node's transform has to be part of the
    // matrix, unlike in LayerColor, whose corners arrive already transformed.
    const Mat4 mvp = Director::getInstance()->getMatrix(MatrixStackType::MATRIX_STACK_PROJECTION) * transform;
    backend::ProgramState* state = getProgramState();
    state->setUniform(_mvpMatrixLocation, mvp.m, sizeof mvp.m);
    state->setUniform(_startColorLocation, &_startColorRender, sizeof _startColorRender);
    state->setUniform(_endColorLocation, &_endColorRender, sizeof _endColorRender);
    state->setUniform(_centerLocation, &_center, sizeof _center);
    state->setUniform(_radiusLocation, &_radius, sizeof _radius);
    state->setUniform(_expandLocation, &_expand, sizeof _expand);
}

} // namespace kite
