/*
 * Creates the one device of the process on first request and acts as the factory for the other
 * objects. Most factory methods just forward to the class concerned, and those that allocate
 * directly use non-throwing new, so running out of memory gives null.
 */
#include "metal/Device.h"

#include "metal/Buffer.h"
#include "metal/CommandQueue.h"
#include "metal/DepthStencil.h"
#include "metal/GLContext.h"
#include "metal/Library.h"
#include "metal/RenderPipeline.h"
#include "metal/Sampler.h"
#include "metal/Texture.h"

#include <new>

namespace mtl {

Device* createSystemDefaultDevice()
{
    // Stays null when creation fails, so a later call tries again instead of remembering the
    // failure.
    static Device* device = nullptr;
    if (!device) {
        GLContext* context = GLContext::shared();
        if (!context) {
            return nullptr;
        }
        device = new (std::nothrow) Device(context->rendererName());
        if (!device) {
            return nullptr;
        }
    }
    // The process keeps one reference; the caller gets its own.
    device->retain();
    return device;
}

bool Device::supportsFeatureSet(int featureSet) const
{
    // Both ends are included. After limitFeatureSets(10003), 10003 is supported but 10004 is not,
    // and numbers below 10000 are refused.
    return featureSet >= 10000 && featureSet <= _newestFeatureSet;
}

CommandQueue* Device::newCommandQueue()
{
    // The queue retains the device, so the caller may release its own device reference first.
    return new (std::nothrow) CommandQueue(this);
}

Texture* Device::newTexture(const TextureDescriptor& descriptor)
{
    return Texture::make(this, descriptor);
}

Buffer* Device::newBufferWithLength(size_t length, uint32_t /*options*/)
{
    return Buffer::make(this, length);
}

SamplerState* Device::newSamplerStateWithDescriptor(const SamplerDescriptor& descriptor)
{
    return SamplerState::make(descriptor);
}

DepthStencilState* Device::newDepthStencilStateWithDescriptor(const DepthStencilDescriptor& descriptor)
{
    // The state copies the descriptor, which the caller may then change or discard.
    return new (std::nothrow) DepthStencilState(descriptor);
}

Library* Device::newLibraryWithSource(const std::string& source, std::string& error)
{
    return Library::make(this, source, error);
}

RenderPipelineState* Device::newRenderPipelineStateWithDescriptor(const RenderPipelineDescriptor& descriptor,
                                                                  std::string& error)
{
    return RenderPipelineState::make(this, descriptor, error);
}

} // namespace mtl
