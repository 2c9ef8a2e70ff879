#pragma once

#include "metal/Object.h"
#include "metal/PixelFormat.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace mtl {

class Buffer;
class CommandQueue;
class DepthStencilState;
class Library;
class RenderPipelineState;
class SamplerState;
class Texture;
struct DepthStencilDescriptor;
struct RenderPipelineDescriptor;
struct SamplerDescriptor;
struct TextureDescriptor;

// The GPU: one OpenGL 4.5 core context. It reports the newest macOS family
// and packed depth-stencil support, as the engine expects of a Mac.
class Device : public Object {
public:
    static constexpr int kNewestFeatureSet = 10005;

    const std::string& name() const { return _name; }
    // macOS feature sets 10000 to the newest one (10005 unless limited).
    bool supportsFeatureSet(int featureSet) const;
    // Makes the device answer as an older Mac does; for tests.
    void limitFeatureSets(int newest) { _newestFeatureSet = newest; }
    bool isDepth24Stencil8PixelFormatSupported() const { return true; }

    // Objects with one reference owned by the caller; null on failure.
    CommandQueue* newCommandQueue();
    Texture* newTexture(const TextureDescriptor& descriptor);
    // Shared storage whatever the options; the contents start zeroed.
    Buffer* newBufferWithLength(size_t length, uint32_t options);
    SamplerState* newSamplerStateWithDescriptor(const SamplerDescriptor& descriptor);
    DepthStencilState* newDepthStencilStateWithDescriptor(const DepthStencilDescriptor& descriptor);
    // Null with the reason in error.
    Library* newLibraryWithSource(const std::string& source, std::string& error);
    RenderPipelineState* newRenderPipelineStateWithDescriptor(const RenderPipelineDescriptor& descriptor,
                                                              std::string& error);

private:
    friend Device* createSystemDefaultDevice();
    explicit Device(std::string name) : _name(std::move(name)) {}

    std::string _name;
    int _newestFeatureSet = kNewestFeatureSet;
};

// The system default device with one reference for the caller, or null
// when no OpenGL 4.5 core context can be made.
Device* createSystemDefaultDevice();

} // namespace mtl
