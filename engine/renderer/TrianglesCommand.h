#pragma once

#include "base/Mat4.h"
#include "renderer/BlendFunc.h"
#include "renderer/RenderCommand.h"

#include <cstdint>

namespace kite {

class Texture2D;
struct V3F_C4B_T2F;

namespace backend {
class Program;
class TextureBackend;
} // namespace backend

// Textured triangles in CPU memory that the renderer merges with their
// neighbours into large draws. The vertices and indices are the owner's and
// must stay valid until the frame is drawn; the renderer transforms the
// positions by the model-view matrix. One command holds at most 65536
// vertices and 98304 indices.
class TrianglesCommand : public RenderCommand {
public:
    struct Triangles {
        V3F_C4B_T2F* verts = nullptr;
        unsigned short* indices = nullptr;
        uint32_t vertCount = 0;
        uint32_t indexCount = 0;
    };

    static constexpr uint32_t MAX_VERTICES = 65536;
    static constexpr uint32_t MAX_INDICES = 98304;

    TrianglesCommand() : RenderCommand(Type::TRIANGLES_COMMAND) {}

    // The pipeline descriptor's program state must be set first. The index
    // count is cut to whole triangles. The material id and the blending are
    // recomputed only when texture, program or blend function changed.
    void init(float globalOrder, Texture2D* texture, const BlendFunc& blendType, const Triangles& triangles,
              const Mat4& modelView, uint32_t flags);
    using RenderCommand::init;

    // XXH32 of the texture, the program and the blend factors.
    void computeMaterialID();
    uint32_t getMaterialID() const { return _materialID; }
    // Whether the draws of this command and other may be one draw: equal
    // texture, program and blend factors (their hash alone may collide).
    bool hasSameMaterial(const TrianglesCommand& other) const;

    const Triangles& getTriangles() const { return _triangles; }
    const V3F_C4B_T2F* getVertices() const { return _triangles.verts; }
    const unsigned short* getIndices() const { return _triangles.indices; }
    uint32_t getVertexCount() const { return _triangles.vertCount; }
    uint32_t getIndexCount() const { return _triangles.indexCount; }
    const Mat4& getModelView() const { return _mv; }
    backend::TextureBackend* getTexture() const { return _texture; }
    const BlendFunc& getBlendType() const { return _blendType; }
    // Whether the vertices are independent quads of four vertices, indexed
    // by six indices each in the same pattern, so that a draw may take
    // whole quads from anywhere in them.
    bool isQuads() const { return _quads; }

protected:
    uint32_t _materialID = 0;
    Triangles _triangles;
    Mat4 _mv;
    uint8_t _alphaTextureID = 0;
    BlendFunc _blendType;
    backend::Program* _program = nullptr;
    backend::TextureBackend* _texture = nullptr;
    bool _quads = false;
};

} // namespace kite
