/*
 * Captures a node's drawing into a texture and draws that texture back through a triangle mesh.
 * The initWithSize overloads lead to the four-argument one, which checks the size, takes the
 * texture and sets up program state, vertex layout and mesh. Each frame, beforeDraw opens a
 * command group that redirects rendering into the texture; afterDraw restores the earlier target,
 * closes the group and queues the blit behind it. The saved target and projection live in members
 * written by the first callback and read by the second, so the two calls form a pair in that
 * order.
 */
#include "2d/GridBase.h"

#include "2d/Camera.h"
#include "2d/VertexAttributes.h"
#include "base/Mat4.h"
#include "base/RefHolding.h"
#include "base/Utils.h"
#include "console/Log.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/backend/BuiltinShaders.h"
#include "renderer/backend/Device.h"
#include "renderer/backend/Texture.h"
#include "renderer/backend/TextureDescriptor.h"

#include <cmath>
#include <limits>

namespace kite {

namespace {

// Five floats a vertex: x, y, z, u, v.
constexpr std::size_t kVertexFloats = 5;
// Comes to 20 bytes with a 4-byte float. The attribute offsets 0 and 12 in initWithSize and the
// out[] slots in createMeshBuffers and uploadMesh rely on the same layout and have to change with
// it.
constexpr std::size_t kVertexStride = kVertexFloats * sizeof(float);

// Every vertex of a mesh must be reachable by a 16-bit index.
constexpr double kMaxVertices = std::numeric_limits<uint16_t>::max() + 1.0;

// A render-target texture of the window's pixel size rounded up to powers
// of two, with one reference; null without a device or when it cannot be
// made.
Texture2D* newWindowTexture()
{
    backend::Device* device = backend::Device::getInstance();
    if (!device) {
        return nullptr;
    }
    const Size window = Director::getInstance()->getWinSizeInPixels();
    backend::TextureDescriptor descriptor;
    descriptor.textureType = backend::TextureType::TEXTURE_2D;
    descriptor.textureFormat = backend::PixelFormat::RGBA8888;
    descriptor.textureUsage = backend::TextureUsage::RENDER_TARGET;
    // The size is cut to whole pixels before it is rounded up, so a 1280 x 720 window gets a 2048
    // x 1024 texture, of which the picture covers only a part.
    descriptor.width = utils::nextPowerOfTwo(static_cast<int>(window.width));
    descriptor.height = utils::nextPowerOfTwo(static_cast<int>(window.height));
    descriptor.samplerDescriptor.magFilter = backend::SamplerFilter::LINEAR;
    descriptor.samplerDescriptor.minFilter = backend::SamplerFilter::LINEAR;
    // Clamping makes a coordinate that falls past the edge repeat the border texels; wrapping
    // would bring in the opposite side of the picture.
    descriptor.samplerDescriptor.sAddressMode = backend::SamplerAddressMode::CLAMP_TO_EDGE;
    descriptor.samplerDescriptor.tAddressMode = backend::SamplerAddressMode::CLAMP_TO_EDGE;
    backend::TextureBackend* backendTexture = device->newTexture(descriptor);
    if (!backendTexture) {
        return nullptr;
    }
    auto* texture = new (std::nothrow) Texture2D;
    if (texture) {
        texture->initWithBackendTexture(backendTexture);
    }
    // Dropped on both paths, so the reference from newTexture is also given back when the
    // Texture2D could not be allocated.
    backendTexture->release();
    return texture;
}

} // namespace

GridBase::~GridBase()
{
    releaseAndClear(_texture);
    releaseAndClear(_programState);
}

bool GridBase::initWithSize(const Size& gridSize)
{
    return initWithSize(gridSize, Rect::ZERO);
}

bool GridBase::initWithSize(const Size& gridSize, const Rect& rect)
{
    Texture2D* texture = newWindowTexture();
    if (!texture) {
        log("GridBase::initWithSize error: texture is nullptr!");
        return false;
    }
    const bool done = initWithSize(gridSize, texture, false, rect);
    // The main overload takes its own reference through assignRetained, so the creation reference
    // ends here whether or not the initialisation succeeded.
    texture->release();
    return done;
}

bool GridBase::initWithSize(const Size& gridSize, Texture2D* texture, bool flipped)
{
    return initWithSize(gridSize, texture, flipped, Rect::ZERO);
}

// The checks come before the first member is written, so a refused call leaves an already
// initialised grid as it was.
bool GridBase::initWithSize(const Size& gridSize, Texture2D* texture, bool flipped, const Rect& rect)
{
    if (!texture) {
        log("GridBase::initWithSize error: texture is nullptr!");
        return false;
    }
    // Cells are whole: 7.9 x 5.2 becomes 7 x 5, while 0.9 becomes 0 and is refused below.
    const float width = std::floor(gridSize.width);
    const float height = std::floor(gridSize.height);
    // NaN fails both comparisons and is refused with the small sizes.
    if (!(width >= 1 && height >= 1)) {
        log("GridBase::initWithSize error: grid size %g x %g is below 1 x 1", gridSize.width, gridSize.height);
        return false;
    }
    // A tiled mesh has four vertices a cell, a shared one (w + 1)(h + 1).
    if (4.0 * width * height > kMaxVertices) {
        // 128 x 128 gives 4 * 128 * 128 = 65536 and still passes; 129 x 128 gives 66048 and ends
        // here. With both sides at least 1, (w + 1)(h + 1) cannot exceed 4wh, so one test covers
        // both mesh kinds.
        log("GridBase::initWithSize error: grid size %g x %g has too many vertices", gridSize.width, gridSize.height);
        return false;
    }
    _active = false;
    _reuseGrid = 0;
    _gridSize = Size(width, height);
    assignRetained(_texture, texture);
    _isTextureFlipped = !flipped;
    // A zero rectangle stands for the whole content of the texture, which is how the overloads
    // without a rectangle ask for it.
    if (rect.equals(Rect::ZERO)) {
        const Size content = texture->getContentSize();
        _gridRect = Rect(0, 0, content.width, content.height);
    } else {
        _gridRect = rect;
    }
    // The size of one cell: a 480 x 320 rectangle on a 15 x 10 grid gives steps of 32 x 32.
    _step = Vec2(_gridRect.size.width / _gridSize.width, _gridRect.size.height / _gridSize.height);

    // A grid may be initialised again, so the program state of the earlier run is released before
    // its pointer is overwritten.
    releaseAndClear(_programState);
    _programState =
        new backend::ProgramState(backend::BuiltinShaders::textureVertex, backend::BuiltinShaders::textureFragment);
    PipelineDescriptor& pipeline = _drawCommand.getPipelineDescriptor();
    pipeline.programState = _programState;
    _mvpMatrixLocation = _programState->getUniformLocation("u_MVPMatrix");
    _textureLocation = _programState->getUniformLocation("u_texture");
    setVertexAttributes(pipeline.vertexLayout, _programState,
                        {{"a_position", backend::VertexFormat::FLOAT3, 0, false},
                         {"a_texCoord", backend::VertexFormat::FLOAT2, 12, false}},
                        kVertexStride);
    _drawCommand.setDrawType(CustomCommand::DrawType::ELEMENT);
    _drawCommand.setPrimitiveType(backend::PrimitiveType::TRIANGLE);
    // Runs after grid size, rectangle, step, texture and flip flag are set, so that the mesh is
    // computed from the new values.
    calculateVertexPoints();
    updateBlendState();
    return true;
}

void GridBase::setActive(bool active)
{
    _active = active;
    if (!active) {
        Director* director = Director::getInstance();
        director->setProjection(director->getProjection());
    }
}

void GridBase::setTextureFlipped(bool flipped)
{
    if (_isTextureFlipped != flipped) {
        _isTextureFlipped = flipped;
        // The flip is baked into the texture coordinates through textureV, so a changed flag needs
        // the mesh computed again.
        calculateVertexPoints();
    }
}

void GridBase::updateBlendState()
{
    _blendFunc = _texture && _texture->hasPremultipliedAlpha() ? BlendFunc::ALPHA_PREMULTIPLIED
                                                               : BlendFunc::ALPHA_NON_PREMULTIPLIED;
}

// Replaces the top of both matrix stacks without pushing, so the caller has to put the projection
// back; for a capture, the callback queued by afterDraw does so.
void GridBase::set2DProjection()
{
    Director* director = Director::getInstance();
    const Size size = director->getWinSizeInPixels();
    director->loadIdentityMatrix(MatrixStackType::MATRIX_STACK_PROJECTION);
    Mat4 orthographic;
    Mat4::createOrthographicOffCenter(0, size.width, 0, size.height, -1, 1, &orthographic);
    director->multiplyMatrix(MatrixStackType::MATRIX_STACK_PROJECTION, orthographic);
    director->loadIdentityMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);
}

void GridBase::beforeDraw()
{
    Renderer* renderer = Director::getInstance()->getRenderer();
    _groupCommand.init(0);
    renderer->addCommand(&_groupCommand);
    renderer->pushGroup(_groupCommand.getRenderQueueID());

    _beforeDrawCommand.init(0);
    // Runs when the renderer reaches the command, not now. It captures this, so the grid must
    // outlive the queued frame.
    _beforeDrawCommand.func = [this, renderer] {
        Director* director = Director::getInstance();
        // The projection is saved before set2DProjection and the attachments before
        // setRenderTarget; in the other order the capture's own state would be saved and later
        // "restored".
        _directorProjection = director->getProjection();
        set2DProjection();
        const Size size = director->getWinSizeInPixels();
        renderer->setViewPort(0, 0, static_cast<unsigned>(size.width), static_cast<unsigned>(size.height));
        _oldColorAttachment = renderer->getColorAttachment();
        _oldDepthAttachment = renderer->getDepthAttachment();
        _oldStencilAttachment = renderer->getStencilAttachment();
        _oldRenderTargetFlag = static_cast<uint8_t>(renderer->getRenderTargetFlag());
        renderer->setRenderTarget(RenderTargetFlag::COLOR, _texture, nullptr, nullptr);
    };
    renderer->addCommand(&_beforeDrawCommand);
    renderer->clear(ClearFlag::COLOR, _clearColor, 1, 0, 0);
}

void GridBase::afterDraw(Node*)
{
    Renderer* renderer = Director::getInstance()->getRenderer();
    _afterDrawCommand.init(0);
    // Undoes the redirect with the values the beforeDraw callback stored. It is queued inside the
    // group, after the node's own commands, so those still go to the texture.
    _afterDrawCommand.func = [this, renderer] {
        Director::getInstance()->setProjection(_directorProjection);
        const Camera::Viewport& viewport = Camera::getDefaultViewport();
        renderer->setViewPort(viewport.x, viewport.y, static_cast<unsigned>(viewport.width),
                              static_cast<unsigned>(viewport.height));
        renderer->setRenderTarget(static_cast<RenderTargetFlag>(_oldRenderTargetFlag), _oldColorAttachment,
                                  _oldDepthAttachment, _oldStencilAttachment);
    };
    renderer->addCommand(&_afterDrawCommand);
    // Closes the group before the blit is queued, so the mesh is drawn outside it, with the
    // earlier render target back in place.
    renderer->popGroup();

    _beforeBlitCommand.init(0);
    _beforeBlitCommand.func = [this] { beforeBlit(); };
    renderer->addCommand(&_beforeBlitCommand);
    blit();
    _afterBlitCommand.init(0);
    _afterBlitCommand.func = [this] { afterBlit(); };
    renderer->addCommand(&_afterBlitCommand);
}

// Accepts the half-open range from 0 up to, but not including, width and height: with a width of
// 4, x = 3.5 passes and x = 4 is logged and refused. NaN fails the comparisons and is refused too.
bool GridBase::checkPosition(const char* operation, const Vec2& pos, float width, float height)
{
    if (pos.x >= 0 && pos.y >= 0 && pos.x < width && pos.y < height) {
        return true;
    }
    log("%s error: position (%g, %g) is outside the grid", operation, pos.x, pos.y);
    return false;
}

// Divides by the texture's height, which may exceed the image's. For y = 10, an image of 480 and a
// texture of 512, the result is 10 / 512, or (480 - 10) / 512 when flipped.
float GridBase::textureV(float y, float imageHeight, float height) const
{
    return _isTextureFlipped ? (imageHeight - y) / height : y / height;
}

// Expects two texture coordinates for each vertex. They are written only here; uploadMesh later
// replaces positions and leaves u and v alone.
void GridBase::createMeshBuffers(const std::vector<Vec3>& vertices, const std::vector<float>& texCoords,
                                 const std::vector<uint16_t>& indices)
{
    _vertexData.assign(vertices.size() * kVertexFloats, 0.0f);
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        float* out = &_vertexData[i * kVertexFloats];
        out[0] = vertices[i].x;
        out[1] = vertices[i].y;
        out[2] = vertices[i].z;
        out[3] = texCoords[i * 2];
        out[4] = texCoords[i * 2 + 1];
    }
    _drawCommand.createVertexBuffer(kVertexStride, vertices.size(), backend::BufferUsage::DYNAMIC);
    _drawCommand.createIndexBuffer(backend::IndexFormat::UINT16, indices.size(), backend::BufferUsage::DYNAMIC);
    uploadMesh(vertices, indices);
}

void GridBase::uploadMesh(const std::vector<Vec3>& vertices, const std::vector<uint16_t>& indices)
{
    // The second condition stops at the end of the buffer that createMeshBuffers sized, so surplus
    // vertices are dropped: a 4-vertex mesh has 20 floats, and i = 4 fails 20 < 20.
    for (std::size_t i = 0; i < vertices.size() && i * kVertexFloats < _vertexData.size(); ++i) {
        float* out = &_vertexData[i * kVertexFloats];
        out[0] = vertices[i].x;
        out[1] = vertices[i].y;
        out[2] = vertices[i].z;
    }
    // Without a device the command has no buffers to fill.
    if (_drawCommand.getVertexBuffer()) {
        _drawCommand.updateVertexBuffer(_vertexData.data(), _vertexData.size() * sizeof(float));
    }
    if (_drawCommand.getIndexBuffer()) {
        _drawCommand.updateIndexBuffer(indices.data(), indices.size() * sizeof(uint16_t));
    }
}

// The uniform and texture are set after the command is queued, which works because the command
// refers to the same program state and is executed later. Needs a successful initWithSize, as
// neither the program state nor the texture is checked.
void GridBase::queueDraw()
{
    Director* director = Director::getInstance();
    director->getRenderer()->addCommand(&_drawCommand);
    const Mat4 projection = director->getMatrix(MatrixStackType::MATRIX_STACK_PROJECTION);
    _programState->setUniform(_mvpMatrixLocation, projection.m, sizeof(projection.m));
    _programState->setTexture(_textureLocation, 0, _texture->getBackendTexture());
}

} // namespace kite
