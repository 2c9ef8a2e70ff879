/*
 * Loads a command with its geometry, transform and material, and keeps a 32-bit material id in
 * step with that material. init stores the triangles on each call, but goes on to setBlending and
 * computeMaterialID only when program, texture or blend function differs from what the command
 * already holds. hasSameMaterial compares those fields themselves, not the id.
 */
#include "renderer/TrianglesCommand.h"

#include "renderer/Texture2D.h"
#include "renderer/backend/ProgramState.h"
#include "renderer/backend/Texture.h"

#include <xxhash.h>

#include <cstring>

namespace kite {

void TrianglesCommand::init(float globalOrder, Texture2D* texture, const BlendFunc& blendType,
                            const Triangles& triangles, const Mat4& modelView, uint32_t flags)
{
    RenderCommand::init(globalOrder, modelView, flags);
    _triangles = triangles;
    // A count of 8 leaves a remainder of 2 and is stored as 6; counts below 3 become 0.
    _triangles.indexCount -= _triangles.indexCount % 3;
    _mv = modelView;

    backend::ProgramState* programState = _pipelineDescriptor.programState;
    backend::Program* program = programState ? programState->getProgram() : nullptr;
    backend::TextureBackend* backendTexture = texture ? texture->getBackendTexture() : nullptr;
    if (_program == program && _texture == backendTexture && _blendType == blendType) {
        return;
    }
    _program = program;
    _texture = backendTexture;
    _blendType = blendType;
    setBlending(blendType);
    computeMaterialID();
}

void TrianglesCommand::computeMaterialID()
{
    // Texture pointer, program pointer, source factor, destination factor.
    unsigned char record[24] = {};
    // The fixed offsets below depend on this: 8 + 8 + 4 + 4 bytes fill the record exactly, so no
    // padding reaches the hash.
    static_assert(sizeof(_texture) == 8 && sizeof(_program) == 8, "the material record holds 64-bit pointers");
    std::memcpy(record, &_texture, 8);
    std::memcpy(record + 8, &_program, 8);
    std::memcpy(record + 16, &_blendType.src, 4);
    std::memcpy(record + 20, &_blendType.dst, 4);
    _materialID = XXH32(record, sizeof record, 0);
}

bool TrianglesCommand::hasSameMaterial(const TrianglesCommand& other) const
{
    return _texture == other._texture && _program == other._program && _blendType == other._blendType;
}

} // namespace kite
