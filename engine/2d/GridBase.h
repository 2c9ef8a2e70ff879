#pragma once

#include "base/Director.h"
#include "base/Rect.h"
#include "base/Ref.h"
#include "base/Types.h"
#include "base/Vec2.h"
#include "base/Vec3.h"
#include "renderer/BlendFunc.h"
#include "renderer/CallbackCommand.h"
#include "renderer/CustomCommand.h"
#include "renderer/GroupCommand.h"
#include "renderer/backend/ProgramState.h"

#include <cstdint>
#include <new>
#include <utility>
#include <vector>

namespace kite {

class Node;
class Texture2D;

// A mesh through which a node grid draws what it captured. While active,
// the node grid's drawing is redirected into the grid's off-screen texture
// (beforeDraw, afterDraw) and then drawn through the mesh, whose vertices a
// running grid action moves. The grid size counts cells across and up.
class GridBase : public Ref {
public:
    ~GridBase() override;

    // The texture is made here: the window's pixel size rounded up to
    // powers of two. False when the grid size is refused or no texture can
    // be made.
    bool initWithSize(const Size& gridSize);
    bool initWithSize(const Size& gridSize, const Rect& rect);
    bool initWithSize(const Size& gridSize, Texture2D* texture, bool flipped);
    // A zero rectangle covers the texture's whole content. False, logged,
    // for a null texture or a grid size below 1 × 1 or too large for 16-bit
    // indices.
    bool initWithSize(const Size& gridSize, Texture2D* texture, bool flipped, const Rect& rect);

    bool isActive() const { return _active; }
    // Switching off re-applies the director's projection, undoing the one a
    // capture left.
    void setActive(bool active);
    int getReuseGrid() const { return _reuseGrid; }
    void setReuseGrid(int reuseGrid) { _reuseGrid = reuseGrid; }
    const Size& getGridSize() const { return _gridSize; }
    const Vec2& getStep() const { return _step; }
    // Stores the rectangle only; the mesh keeps its geometry.
    void setGridRect(const Rect& rect) { _gridRect = rect; }
    const Rect& getGridRect() const { return _gridRect; }
    bool isTextureFlipped() const { return _isTextureFlipped; }
    // A change rebuilds the mesh, dropping any deformation.
    void setTextureFlipped(bool flipped);
    Texture2D* getTexture() const { return _texture; }
    const BlendFunc& getBlendFunc() const { return _blendFunc; }

    void updateBlendState();
    // An orthographic projection of the window in pixels.
    void set2DProjection();

    // The capture around a node grid's drawing: what is queued between the
    // two lands in the grid's render queue and is drawn into the texture,
    // then the mesh is drawn with it.
    virtual void beforeDraw();
    virtual void afterDraw(Node* target);

    virtual void beforeBlit() {}
    virtual void afterBlit() {}
    virtual void blit() = 0;
    // Makes the current vertices the base of the next action while the
    // reuse count lasts.
    virtual void reuse() = 0;
    virtual void calculateVertexPoints() = 0;

    CustomCommand& getDrawCommand() { return _drawCommand; }
    const GroupCommand& getGroupCommand() const { return _groupCommand; }

protected:
    GridBase() = default;

    // Allocates, initialises with args and autoreleases; null when the
    // initialisation fails.
    template <typename Grid, typename... Args>
    static Grid* createGrid(Args&&... args)
    {
        auto* grid = new (std::nothrow) Grid;
        if (grid && grid->initWithSize(std::forward<Args>(args)...)) {
            grid->autorelease();
            return grid;
        }
        delete grid;
        return nullptr;
    }

    // Whether pos names a grid point (Grid3D) or a tile (TiledGrid3D) of
    // width × height, logging the refusal with the operation's name.
    static bool checkPosition(const char* operation, const Vec2& pos, float width, float height);
    // Copies positions into the interleaved data and uploads it with the
    // indices.
    void uploadMesh(const std::vector<Vec3>& vertices, const std::vector<uint16_t>& indices);
    // (Re)creates the buffers for the mesh and uploads positions, texture
    // coordinates and indices.
    void createMeshBuffers(const std::vector<Vec3>& vertices, const std::vector<float>& texCoords,
                           const std::vector<uint16_t>& indices);
    // The v coordinate of y under the texture-flipped flag.
    float textureV(float y, float imageHeight, float height) const;
    // Queues the draw command and binds the projection and texture.
    void queueDraw();

    bool _active = false;
    int _reuseGrid = 0;
    Size _gridSize;
    Texture2D* _texture = nullptr;
    Vec2 _step;
    bool _isTextureFlipped = false;
    Director::Projection _directorProjection = Director::Projection::DEFAULT;
    Rect _gridRect;
    Color4F _clearColor{0, 0, 0, 0};
    GroupCommand _groupCommand;
    CustomCommand _drawCommand;
    CallbackCommand _beforeDrawCommand;
    CallbackCommand _afterDrawCommand;
    CallbackCommand _beforeBlitCommand;
    CallbackCommand _afterBlitCommand;
    uint8_t _oldRenderTargetFlag = 0;
    Texture2D* _oldColorAttachment = nullptr;
    Texture2D* _oldDepthAttachment = nullptr;
    Texture2D* _oldStencilAttachment = nullptr;
    backend::UniformLocation _mvpMatrixLocation;
    backend::UniformLocation _textureLocation;
    backend::ProgramState* _programState = nullptr;
    BlendFunc _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    std::vector<float> _vertexData;
};

} // namespace kite
