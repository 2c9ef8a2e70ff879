/*
 * Stores the front and back stencil reference values in the base class; the one-value form sets
 * both alike.
 */
#include "renderer/backend/CommandBuffer.h"

namespace kite::backend {

void CommandBuffer::setStencilReferenceValue(uint32_t value)
{
    setStencilReferenceValue(value, value);
}

void CommandBuffer::setStencilReferenceValue(uint32_t frontValue, uint32_t backValue)
{
    _stencilReferenceValueFront = frontValue;
    _stencilReferenceValueBack = backValue;
}

} // namespace kite::backend
