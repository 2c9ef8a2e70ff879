#pragma once

#include "base/Ref.h"
#include "renderer/backend/Types.h"

namespace kite::backend {

// How a pipeline blends into its colour attachment; the defaults are those
// every render command starts with (no blending).
struct BlendDescriptor {
    ColorWriteMask writeMask = ColorWriteMask::ALL;
    bool blendEnabled = false;
    BlendOperation rgbBlendOperation = BlendOperation::ADD;
    BlendOperation alphaBlendOperation = BlendOperation::ADD;
    BlendFactor sourceRGBBlendFactor = BlendFactor::ONE;
    BlendFactor destinationRGBBlendFactor = BlendFactor::ZERO;
    BlendFactor sourceAlphaBlendFactor = BlendFactor::ONE;
    BlendFactor destinationAlphaBlendFactor = BlendFactor::ZERO;
};

// Made by the device from a blend descriptor; its content is the
// implementation's.
class BlendState : public Ref {
protected:
    BlendState() = default;
    ~BlendState() override = default;
};

} // namespace kite::backend
