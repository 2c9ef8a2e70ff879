#pragma once

#include "metal/Enums.h"
#include "metal/Object.h"

namespace mtl {

// Metal's defaults: nearest filters, no mipmap filtering, clamp to edge.
struct SamplerDescriptor {
    SamplerMinMagFilter minFilter = SamplerMinMagFilter::Nearest;
    SamplerMinMagFilter magFilter = SamplerMinMagFilter::Nearest;
    SamplerMipFilter mipFilter = SamplerMipFilter::NotMipmapped;
    SamplerAddressMode sAddressMode = SamplerAddressMode::ClampToEdge;
    SamplerAddressMode tAddressMode = SamplerAddressMode::ClampToEdge;
};

// An OpenGL sampler object made from the descriptor.
class SamplerState : public Object {
public:
    static SamplerState* make(const SamplerDescriptor& descriptor);

    const SamplerDescriptor& descriptor() const { return _descriptor; }
    unsigned glName() const { return _name; }

private:
    SamplerState(const SamplerDescriptor& descriptor, unsigned name) : _descriptor(descriptor), _name(name) {}
    ~SamplerState() override;

    SamplerDescriptor _descriptor;
    unsigned _name;
};

} // namespace mtl
