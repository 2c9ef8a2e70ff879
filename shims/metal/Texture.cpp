#include "metal/Texture.h"

#include "metal/Device.h"
#include "metal/GLFormats.h"

#include "metal/GL.h"

#include <new>

namespace mtl {

namespace {

void setRowLength(GLenum parameter, size_t bytesPerRow, PixelFormat format)
{
    const unsigned bytes = bytesPerPixel(format);
    glPixelStorei(parameter, bytes ? static_cast<GLint>(bytesPerRow / bytes) : 0);
}

} // namespace

Texture* Texture::make(Device* device, const TextureDescriptor& descriptor)
{
    const GLFormat gl = glFormatFor(descriptor.pixelFormat);
    if (gl.internalFormat == 0 || descriptor.width == 0 || descriptor.height == 0) {
        return nullptr;
    }
    GLuint name = 0;
    glCreateTextures(GL_TEXTURE_2D, 1, &name);
    glTextureStorage2D(name, 1, gl.internalFormat, static_cast<GLsizei>(descriptor.width),
                       static_cast<GLsizei>(descriptor.height));
    auto* texture = new (std::nothrow) Texture(device, descriptor, name);
    if (!texture) {
        glDeleteTextures(1, &name);
    }
    return texture;
}

Texture::Texture(Device* device, const TextureDescriptor& descriptor, unsigned name)
    : _device(device), _descriptor(descriptor), _name(name)
{
    _device->retain();
}

Texture::~Texture()
{
    glDeleteTextures(1, &_name);
    _device->release();
}

void Texture::getBytes(void* bytes, size_t bytesPerRow, const Region& region) const
{
    const GLFormat gl = glFormatFor(_descriptor.pixelFormat);
    setRowLength(GL_PACK_ROW_LENGTH, bytesPerRow, _descriptor.pixelFormat);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTextureSubImage(_name, 0, static_cast<GLint>(region.x), static_cast<GLint>(region.y), 0,
                         static_cast<GLsizei>(region.width), static_cast<GLsizei>(region.height), 1, gl.format,
                         gl.type, static_cast<GLsizei>(bytesPerRow * region.height), bytes);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
}

void Texture::replaceRegion(const Region& region, const void* bytes, size_t bytesPerRow)
{
    const GLFormat gl = glFormatFor(_descriptor.pixelFormat);
    setRowLength(GL_UNPACK_ROW_LENGTH, bytesPerRow, _descriptor.pixelFormat);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTextureSubImage2D(_name, 0, static_cast<GLint>(region.x), static_cast<GLint>(region.y),
                        static_cast<GLsizei>(region.width), static_cast<GLsizei>(region.height), gl.format, gl.type,
                        bytes);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

} // namespace mtl
