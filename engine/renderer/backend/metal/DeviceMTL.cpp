/*
 * Creates the backend's Metal objects and keeps three file-wide pointers: the window's layer, the
 * drawable in use and the device made last. Setting a layer while no device is installed builds a
 * DeviceMTL, whose constructor reads that layer. Drawables are taken lazily from the layer and
 * kept until clearCurrentDrawable() releases them. The factory methods use a non-throwing new, so
 * running out of memory gives the caller null.
 */
#include "renderer/backend/metal/DeviceMTL.h"

#include "renderer/backend/metal/BlendStateMTL.h"
#include "renderer/backend/metal/BufferMTL.h"
#include "renderer/backend/metal/CommandBufferMTL.h"
#include "renderer/backend/metal/DepthStencilStateMTL.h"
#include "renderer/backend/metal/DeviceInfoMTL.h"
#include "renderer/backend/metal/ProgramMTL.h"
#include "renderer/backend/metal/RenderPipelineMTL.h"
#include "renderer/backend/metal/ShaderModuleMTL.h"
#include "renderer/backend/metal/TextureMTL.h"

#include "metal/CommandQueue.h"
#include "metal/Device.h"
#include "metal/Drawable.h"
#include "metal/MetalLayer.h"

#include <new>

namespace kite::backend {

namespace {

::mtl::MetalLayer* metalLayer = nullptr;
::mtl::Drawable* drawable = nullptr;
// Not retained: the constructor sets it and the destructor clears it, so getCommandQueue() does
// not reach into a destroyed device.
DeviceMTL* madeDevice = nullptr;

} // namespace

void DeviceMTL::setMetalLayer(::mtl::MetalLayer* layer)
{
    // The new layer is retained before the old one is released, so setting the same layer again
    // can not drop its last reference in between.
    if (layer) {
        layer->retain();
    }
    if (metalLayer) {
        metalLayer->release();
    }
    // Stored before the device is made, because the DeviceMTL constructor takes its Metal device
    // from this pointer.
    metalLayer = layer;
    if (layer && !Device::getInstance()) {
        if (auto* device = new (std::nothrow) DeviceMTL) {
            Device::setInstance(device);
            device->release();
        }
    }
}

::mtl::MetalLayer* DeviceMTL::getMetalLayer()
{
    return metalLayer;
}

::mtl::Drawable* DeviceMTL::currentDrawable()
{
    // A null from nextDrawable() is not remembered as an answer, so the next call asks the layer
    // again.
    if (!drawable && metalLayer) {
        drawable = metalLayer->nextDrawable();
    }
    return drawable;
}

void DeviceMTL::clearCurrentDrawable()
{
    if (drawable) {
        drawable->release();
        drawable = nullptr;
    }
}

::mtl::CommandQueue* DeviceMTL::getCommandQueue()
{
    return madeDevice ? madeDevice->_mtlCommandQueue : nullptr;
}

DeviceMTL::DeviceMTL()
{
    if (metalLayer && metalLayer->device()) {
        // The layer's device is borrowed and so needs a retain of its own; the default device
        // below is created for this object. The destructor can then release either one alike.
        _mtlDevice = metalLayer->device();
        _mtlDevice->retain();
    } else {
        _mtlDevice = ::mtl::createSystemDefaultDevice();
    }
    if (_mtlDevice) {
        _mtlCommandQueue = _mtlDevice->newCommandQueue();
    }
    _deviceInfo = new (std::nothrow) DeviceInfoMTL(_mtlDevice);
    if (_deviceInfo && !_deviceInfo->init()) {
        delete _deviceInfo;
        _deviceInfo = nullptr;
    }
    madeDevice = this;
}

DeviceMTL::~DeviceMTL()
{
    // A device made later may have replaced this one, and then its pointer must stay.
    if (madeDevice == this) {
        madeDevice = nullptr;
    }
    if (_mtlCommandQueue) {
        _mtlCommandQueue->release();
    }
    if (_mtlDevice) {
        _mtlDevice->release();
    }
}

CommandBuffer* DeviceMTL::newCommandBuffer()
{
    return new (std::nothrow) CommandBufferMTL(this);
}

Buffer* DeviceMTL::newBuffer(std::size_t size, BufferType type, BufferUsage usage)
{
    return new (std::nothrow) BufferMTL(_mtlDevice, size, type, usage);
}

TextureBackend* DeviceMTL::newTexture(const TextureDescriptor& descriptor)
{
    switch (descriptor.textureType) {
    case TextureType::TEXTURE_2D:
        return new (std::nothrow) TextureMTL(_mtlDevice, descriptor);
    case TextureType::TEXTURE_CUBE:
        return new (std::nothrow) TextureCubeMTL(_mtlDevice, descriptor);
    // Texture types other than 2D and cube have no class to build here.
    default:
        return nullptr;
    }
}

DepthStencilState* DeviceMTL::createDepthStencilState(const DepthStencilDescriptor& descriptor)
{
    auto* state = new (std::nothrow) DepthStencilStateMTL(_mtlDevice, descriptor);
    if (state) {
        // The two create methods return autoreleased objects, so a caller that keeps the state
        // must retain it. The new methods hand over their reference instead.
        state->autorelease();
    }
    return state;
}

BlendState* DeviceMTL::createBlendState(const BlendDescriptor& descriptor)
{
    auto* state = new (std::nothrow) BlendStateMTL(descriptor);
    if (state) {
        state->autorelease();
    }
    return state;
}

RenderPipeline* DeviceMTL::newRenderPipeline(const RenderPipelineDescriptor& descriptor)
{
    return new (std::nothrow) RenderPipelineMTL(_mtlDevice, descriptor);
}

void DeviceMTL::setFrameBufferOnly(bool frameBufferOnly)
{
    if (metalLayer) {
        metalLayer->setFramebufferOnly(frameBufferOnly);
    }
}

ShaderModule* DeviceMTL::newShaderModule(ShaderStage stage, const std::string& source)
{
    return new (std::nothrow) ShaderModuleMTL(_mtlDevice, stage, source);
}

Program* DeviceMTL::newProgram(const std::string& vertexShader, const std::string& fragmentShader)
{
    return new (std::nothrow) ProgramMTL(vertexShader, fragmentShader);
}

} // namespace kite::backend
