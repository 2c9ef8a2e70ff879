#pragma once

#include "renderer/CustomCommand.h"
#include "renderer/backend/Types.h"

#include <cstdint>

namespace kite {

namespace backend {
class ProgramState;
}

// Clips the drawing of a subtree to the shape a stencil node draws, with
// one stencil bit per nesting level. While the clipping node is visited:
// beginClipping, visit the stencil node, queue a callback of beginContent,
// visit the content, queue a callback of endClipping. The layer is claimed
// and freed, and the stencil and depth state change, when the renderer runs
// those commands, so clips side by side reuse one layer and only nesting
// takes the next. The renderer's state is restored at the end. Levels
// beyond the stencil buffer's bits draw unclipped.
class StencilStateManager {
public:
    // The stencil buffer's bits (depth 24, stencil 8).
    static constexpr int STENCIL_BITS = 8;

    StencilStateManager();
    ~StencilStateManager();
    StencilStateManager(const StencilStateManager&) = delete;
    StencilStateManager& operator=(const StencilStateManager&) = delete;

    // Queues the quad that claims the next layer and clears its bit.
    void beginClipping(float globalOrder);
    // After the stencil node's draws: the content draws where the bits of
    // all layers up to this one are set.
    void beginContent();
    // After the content's draws: restores the renderer and frees the layer.
    void endClipping();

    void setAlphaThreshold(float threshold) { _alphaThreshold = threshold; }
    float getAlphaThreshold() const { return _alphaThreshold; }
    // Inverted clips keep what lies outside the stencil shape.
    void setInverted(bool inverted) { _inverted = inverted; }
    bool isInverted() const { return _inverted; }

    // The nesting level the renderer has now claimed; -1 when nothing is
    // clipped.
    static int getCurrentLayer();

private:
    // Around the clear quad's draw.
    void claimLayer();
    void afterClearQuad();
    void saveRendererState();
    void restoreStencilState();
    void restoreRendererState();
    // A level without a bit: the quad changes neither colour nor stencil.
    void ignoreClearQuad();
    void prepareClearQuad(unsigned layerBit);
    void prepareStencilDraw(unsigned layerBit);

    float _alphaThreshold = 1.0f;
    bool _inverted = false;
    // Whether this pass has a stencil bit of its own; a level too deep for
    // the stencil buffer has none and leaves the state alone.
    bool _clipping = false;

    // The renderer state saved before the clear quad.
    bool _savedStencilEnabled = false;
    unsigned _savedStencilWriteMask = ~0u;
    backend::CompareFunction _savedStencilFunc = backend::CompareFunction::ALWAYS;
    unsigned _savedStencilRef = 0;
    unsigned _savedStencilReadMask = ~0u;
    backend::StencilOperation _savedStencilFail = backend::StencilOperation::KEEP;
    backend::StencilOperation _savedStencilPassDepthFail = backend::StencilOperation::KEEP;
    backend::StencilOperation _savedStencilPassDepthPass = backend::StencilOperation::KEEP;
    bool _savedDepthWrite = true;
    // The bits of layers 0 to this one.
    unsigned _layerMask = 0;

    CustomCommand _customCommand;
    backend::UniformLocation _mvpMatrixLocation;
    backend::UniformLocation _colorUniformLocation;
    backend::ProgramState* _programState = nullptr;
};

} // namespace kite
