/*
 * Translates a blend descriptor into Metal's values once, at construction, so getBlendValues hands
 * out a ready struct and converts nothing.
 */
#include "renderer/backend/metal/BlendStateMTL.h"

#include "renderer/backend/metal/MetalConversions.h"

namespace kite::backend {

BlendStateMTL::BlendStateMTL(const BlendDescriptor& descriptor)
{
    // The mask can combine several flags, so it is converted as an integer of bits, unlike the
    // single-valued operations and factors below.
    _values.writeMask = toMTLColorWriteMask(static_cast<uint32_t>(descriptor.writeMask));
    _values.blendEnabled = descriptor.blendEnabled;
    _values.rgbBlendOperation = toMTLBlendOperation(descriptor.rgbBlendOperation);
    _values.alphaBlendOperation = toMTLBlendOperation(descriptor.alphaBlendOperation);
    _values.sourceRGBBlendFactor = toMTLBlendFactor(descriptor.sourceRGBBlendFactor);
    _values.destinationRGBBlendFactor = toMTLBlendFactor(descriptor.destinationRGBBlendFactor);
    _values.sourceAlphaBlendFactor = toMTLBlendFactor(descriptor.sourceAlphaBlendFactor);
    _values.destinationAlphaBlendFactor = toMTLBlendFactor(descriptor.destinationAlphaBlendFactor);
}

} // namespace kite::backend
