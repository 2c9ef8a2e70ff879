/*
 * Turns a pipeline descriptor and its blending into a key of fixed size and keeps one device
 * pipeline per key. findOrCreate builds the key with makeKey, looks it up and asks the device only
 * on a miss. Lookup compares raw bytes, so makeKey writes each value at a fixed offset of a zeroed
 * key.
 */
#include "renderer/RenderPipelineCache.h"

#include "console/Log.h"
#include "renderer/backend/BlendState.h"
#include "renderer/backend/Device.h"
#include "renderer/backend/ProgramState.h"
#include "renderer/backend/RenderPipeline.h"

#include <xxhash.h>

#include <cstring>
#include <type_traits>

namespace kite {

namespace {

template <typename T>
void put(RenderPipelineCache::Key& key, std::size_t offset, const T& value)
{
    static_assert(std::is_trivially_copyable_v<T>);
    std::memcpy(key.data() + offset, &value, sizeof value);
}

// Step mode, stride, offset, format and normalisation of one attribute.
uint32_t attributeWord(const backend::VertexLayout& layout, const backend::VertexLayout::Attribute& attribute)
{
    // Bit 31 holds the step mode, bits 16-30 the stride, 6-15 the offset, 1-5 the format and bit 0
    // the normalisation. With stride 24, offset 16 and the other fields 0, the word is 24 << 16 |
    // 16 << 6 = 0x00180400.
    return (static_cast<uint32_t>(layout.getVertexStepMode()) & 1u) << 31 | (layout.getStride() & 0x7FFFu) << 16 |
           (attribute.offset & 0x3FFu) << 6 | (static_cast<uint32_t>(attribute.format) & 0x1Fu) << 1 |
           (attribute.needToBeNormalized ? 1u : 0u);
}

} // namespace

RenderPipelineCache::RenderPipelineCache()
{
    _pipelines.reserve(100);
}

RenderPipelineCache::~RenderPipelineCache()
{
    for (auto& entry : _pipelines) {
        entry.second->release();
    }
}

bool RenderPipelineCache::makeKey(const backend::RenderPipelineDescriptor& descriptor,
                                  const backend::BlendDescriptor& blend, Key& key)
{
    // The hash and the comparison read all 184 bytes, so unused attribute words and the gaps
    // between fields must hold the same value in every key.
    key.fill(0);
    const backend::Program* program = descriptor.programState ? descriptor.programState->getProgram() : nullptr;
    put(key, 0, program);
    std::size_t words = 0;
    if (descriptor.vertexLayouts) {
        for (const backend::VertexLayout& layout : *descriptor.vertexLayouts) {
            if (layout.getStride() == 0) {
                continue;
            }
            for (const auto& entry : layout.getAttributes()) {
                // The words fill bytes 8 to 135, the 32nd starting at 8 + 4 * 31 = 132. A 33rd
                // would run into the formats at 136, so the key is given up half filled.
                if (words == MAX_ATTRIBUTES) {
                    return false;
                }
                put(key, 8 + 4 * words++, attributeWord(layout, entry.second));
            }
        }
    }
    put(key, 136, descriptor.colorAttachmentFormat);
    put(key, 140, descriptor.depthAttachmentFormat);
    put(key, 144, descriptor.stencilAttachmentFormat);
    key[148] = blend.blendEnabled ? 1 : 0;
    put(key, 152, blend.writeMask);
    put(key, 156, blend.rgbBlendOperation);
    put(key, 160, blend.alphaBlendOperation);
    put(key, 164, blend.sourceRGBBlendFactor);
    put(key, 168, blend.destinationRGBBlendFactor);
    put(key, 172, blend.sourceAlphaBlendFactor);
    put(key, 176, blend.destinationAlphaBlendFactor);
    return true;
}

uint32_t RenderPipelineCache::hashKey(const Key& key)
{
    return XXH32(key.data(), key.size(), 0);
}

backend::RenderPipeline* RenderPipelineCache::findOrCreate(const backend::RenderPipelineDescriptor& descriptor,
                                                           const backend::BlendDescriptor& blend)
{
    Key key;
    if (!makeKey(descriptor, blend, key)) {
        log("Renderer: a vertex layout of more than %zu attributes is not drawn", MAX_ATTRIBUTES);
        return nullptr;
    }
    auto found = _pipelines.find(key);
    if (found != _pipelines.end()) {
        return found->second;
    }
    backend::Device* device = backend::Device::getInstance();
    backend::RenderPipeline* pipeline = device ? device->newRenderPipeline(descriptor) : nullptr;
    // A null result is not stored, so the next call with this key asks the device again.
    if (pipeline) {
        _pipelines.emplace(key, pipeline);
    }
    return pipeline;
}

} // namespace kite
