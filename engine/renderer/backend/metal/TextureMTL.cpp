/*
 * Implements 2D and cube textures on top of a shared storage object that owns the Metal texture
 * and sampler. A descriptor update runs through the base class, then rebuilds the texture, then
 * the sampler, and last derives the row sizes from the fields the base class holds. Uploads go
 * straight into the Metal texture, with three-byte texels widened first. Readback and mipmap
 * generation are passed to the storage, which leaves the GPU work to TextureToolsMTL.
 */
#include "renderer/backend/metal/TextureMTL.h"

#include "renderer/backend/metal/TextureToolsMTL.h"

#include "metal/Device.h"
#include "metal/Texture.h"

#include <memory>
#include <new>
#include <vector>

namespace kite::backend {

namespace {

::mtl::SamplerAddressMode toMTLAddressMode(SamplerAddressMode mode, ::mtl::SamplerAddressMode applied)
{
    // Modes outside these three fall back to the value applied before, so a descriptor can leave a
    // setting as it is.
    switch (mode) {
    case SamplerAddressMode::REPEAT:
        return ::mtl::SamplerAddressMode::Repeat;
    case SamplerAddressMode::MIRROR_REPEAT:
        return ::mtl::SamplerAddressMode::MirrorRepeat;
    case SamplerAddressMode::CLAMP_TO_EDGE:
        return ::mtl::SamplerAddressMode::ClampToEdge;
    default:
        return applied;
    }
}

::mtl::SamplerMinMagFilter toMTLFilter(SamplerFilter filter, ::mtl::SamplerMinMagFilter applied)
{
    // The mipmap part of a filter name is dropped: both LINEAR_MIPMAP variants become Linear, and
    // the nearest ones reach the default.
    switch (filter) {
    case SamplerFilter::LINEAR:
    case SamplerFilter::LINEAR_MIPMAP_LINEAR:
    case SamplerFilter::LINEAR_MIPMAP_NEAREST:
        return ::mtl::SamplerMinMagFilter::Linear;
    case SamplerFilter::DONT_CARE:
        return applied;
    default:
        return ::mtl::SamplerMinMagFilter::Nearest;
    }
}

// A list of what is allowed: compressed, depth, A8 and BGRA8888 formats all fall to false, and
// generateMipmaps then does nothing for them.
bool mipmapsSupported(PixelFormat format)
{
    switch (format) {
    case PixelFormat::RGBA8888:
    case PixelFormat::RGB888:
    case PixelFormat::RGB565:
    case PixelFormat::RGBA4444:
    case PixelFormat::RGB5A1:
    case PixelFormat::MTL_RGB565:
    case PixelFormat::MTL_BGR5A1:
    case PixelFormat::MTL_ABGR4:
        return true;
    default:
        return false;
    }
}

// Bytes of one row of an upload: none for the PVRTC and ETC formats, whole
// blocks for S3TC, else the texel width.
std::size_t uploadBytesPerRow(PixelFormat format, std::size_t width, unsigned bitsPerElement)
{
    // The test is on enum order, so it holds only while the PVRTC and ETC formats lie together
    // between PVRTC4 and ETC. A format inserted in that range would also get 0.
    const auto value = static_cast<int>(format);
    if (value >= static_cast<int>(PixelFormat::PVRTC4) && value <= static_cast<int>(PixelFormat::ETC)) {
        return 0;
    }
    // DXT1 packs 4x4 texels into 8 bytes, and a partly covered block counts as whole: width 10
    // gives 3 blocks and 24 bytes.
    if (format == PixelFormat::S3TC_DXT1) {
        return 8 * ((width + 3) / 4);
    }
    // These blocks take 16 bytes, so width 10 gives 48.
    if (format == PixelFormat::S3TC_DXT3 || format == PixelFormat::S3TC_DXT5) {
        return 16 * ((width + 3) / 4);
    }
    // Width 10 at 32 bits per texel gives 40 bytes.
    return width * bitsPerElement / 8;
}

} // namespace

TextureStorageMTL::TextureStorageMTL(::mtl::Device* device) : _device(device) {}

TextureStorageMTL::~TextureStorageMTL()
{
    if (_sampler) {
        _sampler->release();
    }
    if (_texture) {
        _texture->release();
    }
}

void TextureStorageMTL::recreate(const TextureDescriptor& descriptor, bool cube)
{
    // Checked before anything is released, so a format without a Metal counterpart, or a null
    // device, leaves the current texture in place.
    const ::mtl::PixelFormat format = TextureToolsMTL::toMTLPixelFormat(descriptor.textureFormat);
    if (format == ::mtl::PixelFormat::Invalid || !_device) {
        return;
    }
    // A cube takes its edge length from the width alone. The true passed to both factories asks
    // for a mipmap chain, giving later uploads and generateMipmaps levels to fill.
    const auto width = static_cast<uint32_t>(descriptor.width);
    const auto height = static_cast<uint32_t>(descriptor.height);
    ::mtl::TextureDescriptor metal = cube ? ::mtl::TextureDescriptor::textureCube(format, width, true)
                                          : ::mtl::TextureDescriptor::texture2D(format, width, height, true);
    if (descriptor.textureUsage == TextureUsage::RENDER_TARGET) {
        // Private storage is reachable by the GPU alone, which is why readTextureBytes goes
        // through a copy.
        if (cube || descriptor.textureFormat == PixelFormat::DEPTH24_STENCIL8) {
            metal.resourceOptions = ::mtl::ResourceStorageModePrivate;
        }
        // ShaderRead stays set so that a render target can be sampled after it has been drawn to.
        metal.usage = ::mtl::TextureUsageShaderRead | ::mtl::TextureUsageRenderTarget;
    }
    if (_texture) {
        _texture->release();
    }
    // A failed creation leaves null here, the old texture being gone already. Uploads, readback
    // and mipmap generation test for that.
    _texture = _device->newTexture(metal);
}

void TextureStorageMTL::updateSampler(const SamplerDescriptor& descriptor)
{
    ::mtl::SamplerDescriptor metal;
    // Settings are resolved against the previous _applied, so it may be overwritten only after all
    // four are read. With Repeat applied, a DONT_CARE mode yields Repeat again, and that becomes
    // the new remembered value.
    metal.sAddressMode = toMTLAddressMode(descriptor.sAddressMode, _applied.sAddressMode);
    metal.tAddressMode = toMTLAddressMode(descriptor.tAddressMode, _applied.tAddressMode);
    metal.minFilter = toMTLFilter(descriptor.minFilter, _applied.minFilter);
    metal.magFilter = toMTLFilter(descriptor.magFilter, _applied.magFilter);
    if (_sampler) {
        _sampler->release();
    }
    _applied = metal;
    _sampler = _device ? _device->newSamplerStateWithDescriptor(metal) : nullptr;
}

void TextureStorageMTL::getBytes(std::size_t x, std::size_t y, std::size_t width, std::size_t height, bool flipImage,
                                 unsigned bitsPerElement, PixelsCallback callback) const
{
    // The callback can run after this call has returned, once the GPU is done. The lambda copies
    // the parameters it needs and does not touch this object, so the storage may be gone by then.
    TextureToolsMTL::readTextureBytes(
        static_cast<int>(x), static_cast<int>(y), static_cast<int>(width), static_cast<int>(height), _texture,
        [=](const unsigned char* bytes, std::size_t readWidth, std::size_t rows) {
            // The rows arrive top first, so with flipImage they are passed on as they are. A null
            // pointer reports a failed read and is forwarded too.
            if (flipImage || !bytes) {
                callback(bytes, readWidth, rows);
                return;
            }
            // bitsPerElement has to agree with the texel size that readBackBitsPerPixel used to
            // fill the buffer, or the rows are cut at the wrong places.
            const std::size_t rowBytes = readWidth * bitsPerElement / 8;
            std::unique_ptr<unsigned char[]> flipped(new (std::nothrow) unsigned char[rowBytes * rows]);
            if (!flipped) {
                callback(nullptr, readWidth, rows);
                return;
            }
            for (std::size_t row = 0; row < rows; ++row) {
                // With 3 rows, row 0 lands at index 2, row 1 stays and row 2 lands at index 0.
                std::copy_n(bytes + row * rowBytes, rowBytes, flipped.get() + (rows - 1 - row) * rowBytes);
            }
            // The flipped buffer is freed when the lambda ends, so the callback must copy what it
            // wants to keep.
            callback(flipped.get(), readWidth, rows);
        });
}

void TextureStorageMTL::generateMipmaps(PixelFormat format, TextureUsage usage, bool& hasMipmaps)
{
    // hasMipmaps refers to the texture's own flag. It turns repeated calls into no-ops and also
    // protects levels that were uploaded by hand.
    if (usage == TextureUsage::RENDER_TARGET || !mipmapsSupported(format) || hasMipmaps) {
        return;
    }
    hasMipmaps = true;
    TextureToolsMTL::generateMipmaps(_texture);
}

TextureMTL::TextureMTL(::mtl::Device* device, const TextureDescriptor& descriptor)
    : Texture2DBackend(descriptor), _storage(device)
{
    // Creates the Metal texture and sampler. Inside a constructor the virtual call resolves to
    // this class's own version.
    updateTextureDescriptor(descriptor);
}

void TextureMTL::updateSamplerDescriptor(const SamplerDescriptor& sampler)
{
    _storage.updateSampler(sampler);
}

void TextureMTL::getBytes(std::size_t x, std::size_t y, std::size_t width, std::size_t height, bool flipImage,
                          PixelsCallback callback)
{
    _storage.getBytes(x, y, width, height, flipImage, _bitsPerElement, std::move(callback));
}

void TextureMTL::generateMipmaps()
{
    _storage.generateMipmaps(_textureFormat, _textureUsage, _hasMipmaps);
}

void TextureMTL::updateTextureDescriptor(const TextureDescriptor& descriptor)
{
    // The base class goes first, because the lines below read the format, width and bits per
    // element from its fields.
    TextureBackend::updateTextureDescriptor(descriptor);
    _storage.recreate(descriptor, false);
    updateSamplerDescriptor(descriptor.samplerDescriptor);
    if (_textureFormat == PixelFormat::RGB888) {
        // Metal has no three-byte format: the texels are stored as four.
        _bitsPerElement = 32;
    }
    // For an RGB888 texture 100 texels wide this is 32 * 100 / 8 = 400, the stored size and not
    // the 300 bytes of the source row.
    _bytesPerRow = static_cast<std::size_t>(_bitsPerElement) * static_cast<std::size_t>(_width) / 8;
}

void TextureMTL::updateData(const uint8_t* data, std::size_t width, std::size_t height, std::size_t level)
{
    updateSubData(0, 0, width, height, level, data);
}

void TextureMTL::updateCompressedData(const uint8_t* data, std::size_t width, std::size_t height, std::size_t dataLen,
                                      std::size_t level)
{
    // Compressed and plain uploads end in the same updateSubData, which works out the row size
    // from the format; the data length is not used on the way.
    updateCompressedSubData(0, 0, width, height, dataLen, level, data);
}

void TextureMTL::updateSubData(std::size_t xoffset, std::size_t yoffset, std::size_t width, std::size_t height,
                               std::size_t level, const uint8_t* data)
{
    ::mtl::Texture* texture = _storage.texture();
    // Without a texture or data the upload is silently skipped, and the mipmap flag stays as it
    // was.
    if (!texture || !data) {
        return;
    }
    const uint8_t* upload = data;
    std::vector<uint8_t> expanded;
    if (_textureFormat == PixelFormat::RGB888) {
        // The source is read as tightly packed, 3 bytes per texel: texel 1 moves from offset 3 to
        // offset 4, and offset 7 gets alpha 255, fully opaque.
        expanded.resize(width * height * 4);
        for (std::size_t i = 0; i < width * height; ++i) {
            std::copy_n(data + i * 3, 3, expanded.data() + i * 4);
            expanded[i * 4 + 3] = 255;
        }
        upload = expanded.data();
    }
    // The row size follows the width of the uploaded region, not that of the texture, so partial
    // updates must come without row padding.
    texture->replaceRegion({static_cast<uint32_t>(xoffset), static_cast<uint32_t>(yoffset),
                            static_cast<uint32_t>(width), static_cast<uint32_t>(height)},
                           static_cast<uint32_t>(level), upload,
                           uploadBytesPerRow(_textureFormat, width, _bitsPerElement));
    if (level > 0) {
        // Uploading any level above 0 counts as providing mipmaps.
        _hasMipmaps = true;
    }
}

void TextureMTL::updateCompressedSubData(std::size_t xoffset, std::size_t yoffset, std::size_t width,
                                         std::size_t height, std::size_t /*dataLength*/, std::size_t level,
                                         const uint8_t* data)
{
    updateSubData(xoffset, yoffset, width, height, level, data);
}

TextureCubeMTL::TextureCubeMTL(::mtl::Device* device, const TextureDescriptor& descriptor)
    : TextureCubemapBackend(descriptor), _storage(device)
{
    updateTextureDescriptor(descriptor);
}

void TextureCubeMTL::updateSamplerDescriptor(const SamplerDescriptor& sampler)
{
    _storage.updateSampler(sampler);
}

void TextureCubeMTL::getBytes(std::size_t x, std::size_t y, std::size_t width, std::size_t height, bool flipImage,
                              PixelsCallback callback)
{
    _storage.getBytes(x, y, width, height, flipImage, _bitsPerElement, std::move(callback));
}

void TextureCubeMTL::generateMipmaps()
{
    _storage.generateMipmaps(_textureFormat, _textureUsage, _hasMipmaps);
}

void TextureCubeMTL::updateTextureDescriptor(const TextureDescriptor& descriptor)
{
    TextureBackend::updateTextureDescriptor(descriptor);
    _storage.recreate(descriptor, true);
    updateSamplerDescriptor(descriptor.samplerDescriptor);
    // Cube faces are square, so the image size uses the width twice: edge 64 at 32 bits gives rows
    // of 256 bytes and 16384 per face.
    _bytesPerRow = static_cast<std::size_t>(_bitsPerElement) * static_cast<std::size_t>(_width) / 8;
    _bytesPerImage = _bytesPerRow * static_cast<std::size_t>(_width);
}

void TextureCubeMTL::updateFaceData(TextureCubeFace side, const void* data)
{
    // Fills level 0 of one face. The enum value is used directly as the Metal slice, so its order
    // must match Metal's face order, and data must hold _bytesPerImage bytes.
    if (::mtl::Texture* texture = _storage.texture()) {
        texture->replaceRegion({0, 0, static_cast<uint32_t>(_width), static_cast<uint32_t>(_height)}, 0,
                               static_cast<uint32_t>(side), data, _bytesPerRow, _bytesPerImage);
    }
}

} // namespace kite::backend
