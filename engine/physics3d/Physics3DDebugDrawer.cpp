/*
 * Collects the line segments Bullet emits and turns them into triangles for one render command.
 * drawLine and clearLines change _vertices and set _dirty; submit then rebuilds _corners, uploads
 * them and queues the command. While nothing changes, the corners and the vertex buffer are
 * reused, and only the uniforms and command settings are refreshed.
 */
#include "physics3d/Physics3DDebugDrawer.h"

#include "base/Director.h"
#include "base/RefHolding.h"
#include "renderer/Renderer.h"
#include "renderer/backend/BuiltinShaders.h"
#include "renderer/backend/ProgramState.h"

namespace kite {

namespace {

// Two vertices a line, so room for 256 lines before the vector grows.
constexpr std::size_t kReservedVertices = 512;
// Bullet asks no width of its lines.
constexpr float kBulletLineWidth = 1.0f;

} // namespace

Physics3DDebugDrawer::Physics3DDebugDrawer()
{
    initProgram();
}

Physics3DDebugDrawer::~Physics3DDebugDrawer()
{
    releaseAndClear(_programState);
}

void Physics3DDebugDrawer::initProgram()
{
    releaseAndClear(_programState);
    const backend::BuiltinProgramSources& bands = backend::builtinProgramSources(backend::BuiltinProgram::LINE_BAND_3D);
    // The drawer owns this reference and gives it up in the destructor, or here if the program is
    // set up again.
    _programState = new backend::ProgramState(bands.vertexShader, bands.fragmentShader);
    _mvpLocation = _programState->getUniformLocation("u_MVPMatrix");
    _pointToNdcLocation = _programState->getUniformLocation("u_pointToNdc");
    PipelineDescriptor& pipeline = _command.getPipelineDescriptor();
    pipeline.programState = _programState;
    setLineBandAttributes(pipeline.vertexLayout, _programState);
    _vertices.reserve(kReservedVertices);
    _command.setDrawType(CustomCommand::DrawType::ARRAY);
    _command.setPrimitiveType(backend::PrimitiveType::TRIANGLE);
    // A band's winding follows its line's direction on the screen: no face
    // may be culled.
    _command.setBeforeCallback([this] {
        // The previous state is saved when the command is drawn, not when it is queued, so the
        // after callback restores what was really in force. Both callbacks use _renderer, which
        // submit must have set.
        _savedDepthTest = _renderer->getDepthTest();
        _savedCullMode = _renderer->getCullMode();
        _renderer->setDepthTest(true);
        _renderer->setCullMode(backend::CullMode::NONE);
    });
    _command.setAfterCallback([this] {
        _renderer->setDepthTest(_savedDepthTest);
        _renderer->setCullMode(_savedCullMode);
    });
}

void Physics3DDebugDrawer::drawLine(const btVector3& from, const btVector3& to, const btVector3& color)
{
    for (const btVector3* end : {&from, &to}) {
        // Vertices are stored in pairs, and submit relies on that when it steps by two.
        _vertices.push_back(Vertex{end->x(), end->y(), end->z(), 0.0f, color.x(), color.y(), color.z(), 1.0f});
    }
    _dirty = true;
}

void Physics3DDebugDrawer::drawContactPoint(const btVector3& pointOnB, const btVector3& normalOnB, btScalar distance,
                                            int, const btVector3& color)
{
    // A zero distance gives a line of no length, and a negative one runs against the normal.
    drawLine(pointOnB, pointOnB + normalOnB * distance, color);
}

void Physics3DDebugDrawer::submit(Renderer* renderer)
{
    _renderer = renderer;
    const Mat4& projection = Director::getInstance()->getMatrix(MatrixStackType::MATRIX_STACK_PROJECTION);
    _programState->setUniform(_mvpLocation, projection.m, sizeof projection.m);
    // Set at every submit, even with unchanged lines, because the scale comes from the renderer
    // and not from the stored corners.
    setLineBandScale(_programState, _pointToNdcLocation, *renderer);
    _command.RenderCommand::init(0.0f, Mat4::IDENTITY, 0);
    _command.init(0.0f, _blendFunc);
    if (_dirty) {
        _corners.clear();
        // Six vertices make bands from the pairs 0-1, 2-3 and 4-5; the i + 1 test also keeps an
        // empty list from being read.
        for (std::size_t i = 0; i + 1 < _vertices.size(); i += 2) {
            appendLineBand(lineBandEnd(_vertices[i]), lineBandEnd(_vertices[i + 1]), kBulletLineWidth, _corners);
        }
    }
    const std::size_t count = _corners.size();
    const std::size_t bytes = count * sizeof(LineBandCorner);
    // A buffer with room for 60 corners is kept for 48 and replaced for 72. A new buffer is filled
    // whatever _dirty says, since it starts without the corners.
    if (_command.getVertexBuffer() && _command.getVertexCapacity() >= count) {
        if (_dirty) {
            _command.updateVertexBuffer(_corners.data(), bytes);
        }
    } else if (count > 0) {
        _command.createVertexBuffer(sizeof(LineBandCorner), count, backend::BufferUsage::DYNAMIC);
        _command.updateVertexBuffer(_corners.data(), bytes);
    }
    _dirty = false;
    _command.setVertexDrawInfo(0, count);
    renderer->addDrawnBatches(1);
    renderer->addDrawnVertices(static_cast<uint32_t>(count));
    renderer->addCommand(&_command);
}

} // namespace kite
