/*
 * Records a descriptor's format, type, usage and size in the base texture, at construction and
 * again on each update.
 */
#include "renderer/backend/Texture.h"

namespace kite::backend {

TextureBackend::TextureBackend(const TextureDescriptor& descriptor)
{
    // Virtual calls do not reach derived overrides during construction; the qualified name makes
    // that plain.
    TextureBackend::updateTextureDescriptor(descriptor);
}

void TextureBackend::updateTextureDescriptor(const TextureDescriptor& descriptor)
{
    _bitsPerElement = bitsPerPixel(descriptor.textureFormat);
    _textureType = descriptor.textureType;
    _textureFormat = descriptor.textureFormat;
    _textureUsage = descriptor.textureUsage;
    _width = descriptor.width;
    _height = descriptor.height;
}

} // namespace kite::backend
