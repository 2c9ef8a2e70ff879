/*
 * Creates 2D and cube textures with fixed storage and copies pixels in and out of them without
 * binding them. Both copy directions first make the shared context current without a surface, then
 * describe the caller's row spacing through pixel store state. That state belongs to the context,
 * not the texture, so the row length is put back to 0 after each uncompressed copy. A texture
 * retains its device until it is destroyed.
 */
#include "metal/Texture.h"

#include "metal/Device.h"
#include "metal/GLContext.h"
#include "metal/GLFormats.h"

#include "metal/GL.h"

#include <algorithm>
#include <bit>
#include <new>

namespace mtl {

namespace {

// OpenGL counts a row in pixels, callers in bytes: 1024 bytes in a 4-byte format become 256. The
// division rounds down, so bytesPerRow must be a whole number of pixels. 0 tells OpenGL to take
// the region's width as the row.
void setRowLength(GLenum parameter, size_t bytesPerRow, PixelFormat format)
{
    const unsigned bytes = bytesPerPixel(format);
    glPixelStorei(parameter, bytes ? static_cast<GLint>(bytesPerRow / bytes) : 0);
}

// Counts the halvings of the longer side down to 1: 256 x 64 gives bit_width(256) = 9 levels. The
// inner 1U keeps a zero size at one level.
uint32_t fullChainLevels(uint32_t width, uint32_t height)
{
    return static_cast<uint32_t>(std::bit_width(std::max(1U, std::max(width, height))));
}

// Blocks cover 4 x 4 pixels and partly covered ones count whole: a 5 x 8 region is 2 x 2 blocks,
// so 64 bytes at 16 bytes a block.
GLsizei compressedBytes(PixelFormat format, const Region& region)
{
    const unsigned block = bytesPerBlock(format);
    return static_cast<GLsizei>(block * ((region.width + 3) / 4) * ((region.height + 3) / 4));
}

} // namespace

TextureDescriptor TextureDescriptor::texture2D(PixelFormat format, uint32_t width, uint32_t height, bool mipmapped)
{
    TextureDescriptor descriptor;
    descriptor.pixelFormat = format;
    descriptor.width = width;
    descriptor.height = height;
    descriptor.mipmapLevelCount = mipmapped ? fullChainLevels(width, height) : 1;
    return descriptor;
}

TextureDescriptor TextureDescriptor::textureCube(PixelFormat format, uint32_t size, bool mipmapped)
{
    TextureDescriptor descriptor = texture2D(format, size, size, mipmapped);
    descriptor.textureType = TextureType::TypeCube;
    return descriptor;
}

Texture* Texture::make(Device* device, const TextureDescriptor& descriptor)
{
    const GLFormat gl = glFormatFor(descriptor.pixelFormat);
    // An internal format of 0 marks a pixel format that cannot be stored here.
    if (gl.internalFormat == 0 || descriptor.width == 0 || descriptor.height == 0 || !GLContext::shared()) {
        return nullptr;
    }
    const GLenum target = descriptor.textureType == TextureType::TypeCube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    GLuint name = 0;
    glCreateTextures(target, 1, &name);
    // Storage needs at least one level, so a count of 0 is raised to 1.
    const auto levels = static_cast<GLsizei>(std::max(1U, descriptor.mipmapLevelCount));
    // Size, format and level count are fixed from here on; for a cube this one call allocates all
    // six faces.
    glTextureStorage2D(name, levels, gl.internalFormat, static_cast<GLsizei>(descriptor.width),
                       static_cast<GLsizei>(descriptor.height));
    glTextureParameteri(name, GL_TEXTURE_MAX_LEVEL, levels - 1);
    if (descriptor.pixelFormat == PixelFormat::A8Unorm) {
        const GLint swizzle[] = {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED};
        glTextureParameteriv(name, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    }
    auto* texture = new (std::nothrow) Texture(device, descriptor, name);
    // No object took over the name, so it is deleted here.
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

unsigned Texture::glTarget() const
{
    return _descriptor.textureType == TextureType::TypeCube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
}

void Texture::getBytes(void* bytes, size_t bytesPerRow, const Region& region, uint32_t level) const
{
    const GLFormat gl = glFormatFor(_descriptor.pixelFormat);
    // Formats without a client pixel layout are not read, and the caller's buffer stays untouched.
    if (gl.format == 0) {
        return;
    }
    GLContext::shared()->makeCurrent(EGL_NO_SURFACE);
    setRowLength(GL_PACK_ROW_LENGTH, bytesPerRow, _descriptor.pixelFormat);
    // The default alignment of 4 would pad short rows: three 1-byte pixels would take 4 bytes
    // instead of 3.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // The size argument caps what OpenGL may write, bytesPerRow times the rows: 2048 for two rows
    // of 1024. A bytesPerRow of 0 would make that cap 0, so callers must pass the real spacing.
    glGetTextureSubImage(_name, static_cast<GLint>(level), static_cast<GLint>(region.x), static_cast<GLint>(region.y),
                         0, static_cast<GLsizei>(region.width), static_cast<GLsizei>(region.height), 1, gl.format,
                         gl.type, static_cast<GLsizei>(bytesPerRow * region.height), bytes);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
}

void Texture::replaceRegion(const Region& region, uint32_t level, const void* bytes, size_t bytesPerRow)
{
    // Slice 0 is a cube's first face; for a 2D texture the slice is not used.
    replaceRegion(region, level, 0, bytes, bytesPerRow, 0);
}

void Texture::replaceRegion(const Region& region, uint32_t level, uint32_t slice, const void* bytes, size_t bytesPerRow,
                            size_t /*bytesPerImage*/)
{
    if (!bytes || level >= _descriptor.mipmapLevelCount) {
        return;
    }
    GLContext::shared()->makeCurrent(EGL_NO_SURFACE);
    const GLFormat gl = glFormatFor(_descriptor.pixelFormat);
    const auto x = static_cast<GLint>(region.x);
    const auto y = static_cast<GLint>(region.y);
    const auto width = static_cast<GLsizei>(region.width);
    const auto height = static_cast<GLsizei>(region.height);
    const auto mip = static_cast<GLint>(level);
    const bool cube = _descriptor.textureType == TextureType::TypeCube;
    // Compressed data is sized from the region alone and bytesPerRow is not consulted, so rows of
    // blocks must follow each other without gaps.
    if (bytesPerBlock(_descriptor.pixelFormat) != 0) {
        const GLsizei size = compressedBytes(_descriptor.pixelFormat, region);
        if (cube) {
            glCompressedTextureSubImage3D(_name, mip, x, y, static_cast<GLint>(slice), width, height, 1,
                                          gl.internalFormat, size, bytes);
        } else {
            glCompressedTextureSubImage2D(_name, mip, x, y, width, height, gl.internalFormat, size, bytes);
        }
        return;
    }
    setRowLength(GL_UNPACK_ROW_LENGTH, bytesPerRow, _descriptor.pixelFormat);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Calls that name the texture directly address a cube as a stack of layers, so the face goes
    // in as the z offset with a depth of 1.
    if (cube) {
        glTextureSubImage3D(_name, mip, x, y, static_cast<GLint>(slice), width, height, 1, gl.format, gl.type, bytes);
    } else {
        glTextureSubImage2D(_name, mip, x, y, width, height, gl.format, gl.type, bytes);
    }
    // A row length left set would skew later uploads that expect tightly packed rows.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

} // namespace mtl
