#pragma once

#include "2d/BlendProtocol.h"
#include "2d/Layer.h"
#include "renderer/CustomCommand.h"
#include "renderer/backend/Types.h"

namespace kite {

// One vertex of a colour layer: 28 bytes, position then straight colour.
struct V3F_C4F {
    Vec3 position;
    Color4F color;
};
static_assert(sizeof(V3F_C4F) == 28, "the vertex layout of colour layers is 28 bytes a vertex");

// A layer that paints one solid rectangle of its content size in its
// colour and opacity (straight, not premultiplied). The corners reach the
// GPU already in view space, so the shader's matrix is the projection alone.
class LayerColor : public Layer, public BlendProtocol {
public:
    // Transparent black over the window.
    static LayerColor* create();
    static LayerColor* create(const Color4B& color, float width, float height);
    // Over the window size at the moment of creation.
    static LayerColor* create(const Color4B& color);

    bool init() override;
    virtual bool initWithColor(const Color4B& color, float width, float height);
    virtual bool initWithColor(const Color4B& color);

    void changeWidthAndHeight(float width, float height);
    void changeWidth(float width);
    void changeHeight(float height);

    // Writes the corners even when the size is unchanged.
    void setContentSize(const Size& size) override;
    void updateColor() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    const BlendFunc& getBlendFunc() const override { return _blendFunc; }
    // Takes effect at the next draw.
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }

    const V3F_C4F* getVertexData() const { return _vertexData; }
    CustomCommand& getCustomCommand() { return _customCommand; }

protected:
    friend class Node;

    LayerColor();
    ~LayerColor() override;

    // Uploads the four vertices to the command's vertex buffer.
    void updateVertexBuffer();
    // The blend function a draw uses: none when the layer is opaque and
    // drawn over, which gives the same pixels.
    BlendFunc drawnBlendFunc() const;

    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    Vec2 _squareVertices[4];
    CustomCommand _customCommand;
    V3F_C4F _vertexData[4];
    backend::UniformLocation _mvpMatrixLocation;
};

} // namespace kite
