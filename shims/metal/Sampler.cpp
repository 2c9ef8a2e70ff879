/*
 * Turns a sampler descriptor into an OpenGL sampler object, which the SamplerState then owns and
 * deletes in its destructor. make returns null, with nothing created, when there is no shared
 * context.
 */
#include "metal/Sampler.h"

#include "metal/GLContext.h"
#include "metal/GLEnums.h"

#include <new>

namespace mtl {

SamplerState* SamplerState::make(const SamplerDescriptor& descriptor)
{
    if (!GLContext::shared()) {
        return nullptr;
    }
    GLuint name = 0;
    glCreateSamplers(1, &name);
    // OpenGL packs the minification and mipmap filters into one value, so both go in together;
    // magnification has no mipmap part.
    glSamplerParameteri(name, GL_TEXTURE_MIN_FILTER,
                        static_cast<GLint>(glMinFilter(descriptor.minFilter, descriptor.mipFilter)));
    glSamplerParameteri(name, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(glMagFilter(descriptor.magFilter)));
    glSamplerParameteri(name, GL_TEXTURE_WRAP_S, static_cast<GLint>(glAddressMode(descriptor.sAddressMode)));
    glSamplerParameteri(name, GL_TEXTURE_WRAP_T, static_cast<GLint>(glAddressMode(descriptor.tAddressMode)));
    auto* sampler = new (std::nothrow) SamplerState(descriptor, name);
    if (!sampler) {
        glDeleteSamplers(1, &name);
    }
    return sampler;
}

SamplerState::~SamplerState()
{
    glDeleteSamplers(1, &_name);
}

} // namespace mtl
