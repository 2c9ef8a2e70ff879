#include "metal/Device.h"

#include "metal/CommandQueue.h"
#include "metal/GLContext.h"
#include "metal/Texture.h"

#include <new>

namespace mtl {

Device* createSystemDefaultDevice()
{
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
    return featureSet >= 10000 && featureSet <= kNewestFeatureSet;
}

CommandQueue* Device::newCommandQueue()
{
    return new (std::nothrow) CommandQueue(this);
}

Texture* Device::newTexture(const TextureDescriptor& descriptor)
{
    return Texture::make(this, descriptor);
}

} // namespace mtl
