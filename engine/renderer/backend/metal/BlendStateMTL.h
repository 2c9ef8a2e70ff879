#pragma once

#include "renderer/backend/BlendState.h"

#include "metal/Enums.h"

#include <cstdint>

namespace kite::backend {

// One colour attachment's blending in Metal's values; the defaults are
// those of a pipeline made without a blend state.
struct BlendValuesMTL {
    uint32_t writeMask = ::mtl::ColorWriteMaskAll;
    bool blendEnabled = false;
    ::mtl::BlendOperation rgbBlendOperation = ::mtl::BlendOperation::Add;
    ::mtl::BlendOperation alphaBlendOperation = ::mtl::BlendOperation::Add;
    ::mtl::BlendFactor sourceRGBBlendFactor = ::mtl::BlendFactor::One;
    ::mtl::BlendFactor destinationRGBBlendFactor = ::mtl::BlendFactor::Zero;
    ::mtl::BlendFactor sourceAlphaBlendFactor = ::mtl::BlendFactor::One;
    ::mtl::BlendFactor destinationAlphaBlendFactor = ::mtl::BlendFactor::Zero;
};

class BlendStateMTL : public BlendState {
public:
    explicit BlendStateMTL(const BlendDescriptor& descriptor);

    const BlendValuesMTL& getBlendValues() const { return _values; }

private:
    BlendValuesMTL _values;
};

} // namespace kite::backend
