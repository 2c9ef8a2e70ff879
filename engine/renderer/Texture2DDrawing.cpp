/*
 * Draws a texture as one quad through a custom command that the texture owns and reuses. The first
 * draw builds the program state, vertex layout, blend factors and vertex buffer; each draw then
 * rewrites the matrix and the four vertices and queues the command. The point variant only works
 * out a rectangle and hands it to the rectangle variant, which does the queueing.
 */
#include "renderer/Texture2D.h"

#include "base/Director.h"
#include "base/Mat4.h"
#include "base/Vec2.h"
#include "renderer/CustomCommand.h"
#include "renderer/Renderer.h"
#include "renderer/backend/BuiltinShaders.h"
#include "renderer/backend/Program.h"
#include "renderer/backend/ProgramState.h"
#include "renderer/backend/Texture.h"

namespace kite {

namespace {

// x, y, s, t floats per vertex.
constexpr uint32_t kVertexSize = 4 * sizeof(float);

} // namespace

// The quad covers just the valid part of the texture, one unit per pixel: 128 pixels wide with
// _maxS 0.75 gives a width of 96.
void Texture2D::drawAtPoint(const Vec2& point, float globalZOrder)
{
    drawInRect(Rect(point.x, point.y, static_cast<float>(_pixelsWide) * _maxS, static_cast<float>(_pixelsHigh) * _maxT),
               globalZOrder);
}

void Texture2D::drawInRect(const Rect& rect, float globalZOrder)
{
    if (!_customCommand) {
        setUpDrawing();
    }
    _customCommand->init(globalZOrder);
    Director* director = Director::getInstance();
    const Mat4 mvp = director->getMatrix(MatrixStackType::MATRIX_STACK_PROJECTION) *
                     director->getMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);
    const float left = rect.origin.x;
    const float right = rect.origin.x + rect.size.width;
    const float bottom = rect.origin.y;
    const float top = rect.origin.y + rect.size.height;
    // Triangle strip order: bottom left, bottom right, top left, top right. The bottom edge takes
    // _maxT and the top edge 0, because t grows downwards through the image rows; swapping them
    // would draw the image upside down.
    const float vertices[] = {left, bottom, 0, _maxT, right, bottom, _maxS, _maxT,
                              left, top,    0, 0,     right, top,    _maxS, 0};
    _programState->setUniform(_mvpMatrixLocation, mvp.m, sizeof mvp.m);
    _customCommand->updateVertexBuffer(vertices, sizeof vertices);
    director->getRenderer()->addCommand(_customCommand.get());
}

void Texture2D::setUpDrawing()
{
    _programState =
        new backend::ProgramState(backend::BuiltinShaders::textureVertex, backend::BuiltinShaders::textureFragment);
    _mvpMatrixLocation = _programState->getUniformLocation("u_MVPMatrix");
    _textureLocation = _programState->getUniformLocation("u_texture");

    _customCommand = std::make_unique<CustomCommand>();
    PipelineDescriptor& pipeline = _customCommand->getPipelineDescriptor();
    pipeline.programState = _programState;
    const auto attributes = _programState->getProgram()->getActiveAttributes();
    // Offsets are in bytes: the position's two floats fill 0 to 7, so the texture coordinates
    // start at 8. An attribute the program doesn't list as active is left out of the layout.
    for (const auto& [name, offset] : {std::pair<const char*, uint32_t>{"a_position", 0}, {"a_texCoord", 8}}) {
        if (const auto attribute = attributes.find(name); attribute != attributes.end()) {
            pipeline.vertexLayout.setAttribute(name, static_cast<uint32_t>(attribute->second.location),
                                               backend::VertexFormat::FLOAT2, offset, false);
        }
    }
    pipeline.vertexLayout.setLayout(kVertexSize);
    _customCommand->setDrawType(CustomCommand::DrawType::ARRAY);
    _customCommand->setPrimitiveType(backend::PrimitiveType::TRIANGLE_STRIP);
    _customCommand->createVertexBuffer(kVertexSize, 4, backend::BufferUsage::DYNAMIC);

    backend::BlendDescriptor& blend = pipeline.blendDescriptor;
    blend.blendEnabled = true;
    // Premultiplied colours already contain their alpha. A full red at alpha 0.5 is stored as 0.5,
    // and SRC_ALPHA would darken it again to 0.25.
    const backend::BlendFactor source =
        _hasPremultipliedAlpha ? backend::BlendFactor::ONE : backend::BlendFactor::SRC_ALPHA;
    blend.sourceRGBBlendFactor = source;
    blend.sourceAlphaBlendFactor = source;
    blend.destinationRGBBlendFactor = backend::BlendFactor::ONE_MINUS_SRC_ALPHA;
    blend.destinationAlphaBlendFactor = backend::BlendFactor::ONE_MINUS_SRC_ALPHA;
    _programState->setTexture(_textureLocation, 0, _texture);
}

} // namespace kite
