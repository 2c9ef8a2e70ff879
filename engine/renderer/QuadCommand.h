#pragma once

#include "renderer/TrianglesCommand.h"

#include <memory>
#include <vector>

namespace kite {

struct V3F_C4B_T2F_Quad;

// A triangles command made of quads, indexed from one index array that all
// quad commands share and that grows on demand. The array holds at most
// 65536 indices, the 10922 whole quads that one draw can index; the
// renderer draws a command of more quads in runs of at most that many.
class QuadCommand : public TrianglesCommand {
public:
    static constexpr int MAX_INDICES = 65536;
    static constexpr int MAX_QUADS_PER_DRAW = MAX_INDICES / 6;

    QuadCommand();
    ~QuadCommand() override;

    void init(float globalOrder, Texture2D* texture, const BlendFunc& blendType, V3F_C4B_T2F_Quad* quads,
              std::size_t quadCount, const Mat4& modelView, uint32_t flags);
    using TrianglesCommand::init;

    // The shared array and how many indices it holds; -1 before first use.
    static const unsigned short* getSharedIndices();
    static int getSharedIndexCapacity();

protected:
    // Makes the shared array cover at least indexCount indices (within its
    // maximum), keeping the array it replaces alive with this command.
    void growSharedIndices(int indexCount);

private:
    int _indexSize = -1;
    std::vector<std::unique_ptr<unsigned short[]>> _ownedIndices;
};

} // namespace kite
