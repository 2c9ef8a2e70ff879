/*
 * Turns a backend depth-stencil descriptor into a Metal state object once, at construction, and
 * holds it until destruction. The enumerations go through the MetalConversions tables, and both
 * stencil faces share one converter. A null device leaves the state pointer null, as a descriptor
 * that enables nothing does.
 */
#include "renderer/backend/metal/DepthStencilStateMTL.h"

#include "renderer/backend/metal/MetalConversions.h"

#include "metal/DepthStencil.h"
#include "metal/Device.h"

namespace kite::backend {

namespace {

::mtl::StencilDescriptor toMTLStencil(const StencilDescriptor& stencil)
{
    ::mtl::StencilDescriptor metal;
    metal.stencilFailureOperation = toMTLStencilOperation(stencil.stencilFailureOperation);
    metal.depthFailureOperation = toMTLStencilOperation(stencil.depthFailureOperation);
    metal.depthStencilPassOperation = toMTLStencilOperation(stencil.depthStencilPassOperation);
    metal.stencilCompareFunction = toMTLCompareFunction(stencil.stencilCompareFunction);
    metal.readMask = stencil.readMask;
    metal.writeMask = stencil.writeMask;
    return metal;
}

} // namespace

DepthStencilStateMTL::DepthStencilStateMTL(::mtl::Device* device, const DepthStencilDescriptor& descriptor)
    : DepthStencilState(descriptor)
{
    if (!device || (!descriptor.depthTestEnabled && !descriptor.depthWriteEnabled && !descriptor.stencilTestEnabled)) {
        return;
    }
    ::mtl::DepthStencilDescriptor metal;
    // Metal's descriptor has no separate switch for the depth test, so a disabled test becomes
    // Always. With the test off and writing on, fragments pass the comparison and still write
    // their depth; with only stencil enabled, depth neither rejects a fragment nor is written.
    metal.depthCompareFunction = descriptor.depthTestEnabled ? toMTLCompareFunction(descriptor.depthCompareFunction)
                                                             : ::mtl::CompareFunction::Always;
    metal.depthWriteEnabled = descriptor.depthWriteEnabled;
    if (descriptor.stencilTestEnabled) {
        metal.setFrontFaceStencil(toMTLStencil(descriptor.frontFaceStencil));
        metal.setBackFaceStencil(toMTLStencil(descriptor.backFaceStencil));
    }
    _mtlDepthStencilState = device->newDepthStencilStateWithDescriptor(metal);
}

DepthStencilStateMTL::~DepthStencilStateMTL()
{
    if (_mtlDepthStencilState) {
        _mtlDepthStencilState->release();
    }
}

} // namespace kite::backend
