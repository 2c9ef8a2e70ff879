#include "renderer/QuadCommand.h"

#include "renderer/Texture2D.h"
#include "renderer/Vertex.h"

#include <algorithm>

namespace kite {

namespace {

// Shared by every quad command of the process; it only grows. The arrays
// it replaced live on with the commands that replaced them.
struct SharedQuadIndices {
    unsigned short* indices = nullptr;
    int capacity = -1;
};

SharedQuadIndices& shared()
{
    static SharedQuadIndices indices;
    return indices;
}

} // namespace

QuadCommand::QuadCommand()
{
    _quads = true;
}

QuadCommand::~QuadCommand() = default;

const unsigned short* QuadCommand::getSharedIndices()
{
    return shared().indices;
}

int QuadCommand::getSharedIndexCapacity()
{
    return shared().capacity;
}

void QuadCommand::init(float globalOrder, Texture2D* texture, const BlendFunc& blendType, V3F_C4B_T2F_Quad* quads,
                       std::size_t quadCount, const Mat4& modelView, uint32_t flags)
{
    // A command of more quads than one draw can index is drawn in runs, so
    // the indices of one run are all it needs.
    const int needed = static_cast<int>(std::min<std::size_t>(quadCount, MAX_QUADS_PER_DRAW) * 6);
    if (_indexSize < needed) {
        growSharedIndices(needed);
    }
    Triangles triangles;
    triangles.verts = reinterpret_cast<V3F_C4B_T2F*>(quads);
    triangles.indices = shared().indices;
    triangles.vertCount = static_cast<uint32_t>(quadCount * 4);
    triangles.indexCount = static_cast<uint32_t>(quadCount * 6);
    TrianglesCommand::init(globalOrder, texture, blendType, triangles, modelView, flags);
    _alphaTextureID = texture && texture->hasAlphaTexture() ? 1 : 0;
}

void QuadCommand::growSharedIndices(int indexCount)
{
    SharedQuadIndices& array = shared();
    if (array.capacity == -1) {
        indexCount = std::max(indexCount, 2048);
    }
    if (indexCount > array.capacity) {
        indexCount = std::min(static_cast<int>(indexCount * 1.25), MAX_INDICES);
        if (array.indices) {
            _ownedIndices.emplace_back(array.indices);
        }
        array.indices = new unsigned short[indexCount];
        array.capacity = indexCount;
    }
    if (array.capacity > 5) {
        for (int i = 0; i < array.capacity / 6; ++i) {
            const auto corner = static_cast<unsigned short>(i * 4);
            unsigned short* quad = array.indices + i * 6;
            quad[0] = corner;
            quad[1] = static_cast<unsigned short>(corner + 1);
            quad[2] = static_cast<unsigned short>(corner + 2);
            quad[3] = static_cast<unsigned short>(corner + 3);
            quad[4] = static_cast<unsigned short>(corner + 2);
            quad[5] = static_cast<unsigned short>(corner + 1);
        }
    }
    _indexSize = indexCount;
}

} // namespace kite
