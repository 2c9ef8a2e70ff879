/*
 * Fills a backend texture from raw bytes, mipmap levels, images or rendered text, and keeps the
 * size, format and alpha state that belong to it. The paths that bring pixels end in
 * initWithMipmaps, which checks all levels, chooses an upload format, converts where needed and
 * passes each level on; initWithBackendTexture takes an existing texture instead. initWithMipmaps
 * resets the premultiplied flag, so the image and text paths set it afterwards. Pixel uploads,
 * sampler parameters and mipmap generation report through contentChanged, which counts versions
 * and asks for a redraw.
 */
#include "renderer/Texture2D.h"

#include "base/Configuration.h"
#include "base/Director.h"
#include "base/RefHolding.h"
#include "platform/Device.h"
#include "renderer/CustomCommand.h"
#include "renderer/TextureUtils.h"
#include "renderer/backend/Device.h"
#include "renderer/backend/ProgramState.h"
#include "renderer/backend/Texture.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <unordered_map>

namespace kite {

// Frames serve only as map keys here and are not dereferenced, so a declaration is enough.
class SpriteFrame;

// Nine-patch insets: one rectangle for the texture as a whole and others for single frames. The
// map does not own its frames, so an entry has to be removed before its frame's address can be
// reused, or a new frame would find the old insets.
struct NinePatchInfo {
    NinePatchInfo() { capInsetsByFrame.max_load_factor(1.0f); }

    Rect capInsets;
    std::unordered_map<SpriteFrame*, Rect> capInsetsByFrame;
};

namespace {

using backend::PixelFormat;
using backend::SamplerFilter;

// Shared by all textures and read when one is initialised from an image without a format or from
// text; changing it leaves existing textures as they are. AUTO keeps the source format where it
// can be uploaded.
PixelFormat defaultAlphaPixelFormat = PixelFormat::AUTO;

// The formats of the information map that the GPU backend has no texture
// format for: they are uploaded as RGBA8888.
bool hasGpuCounterpart(PixelFormat format)
{
    switch (format) {
    case PixelFormat::RGB565:
    case PixelFormat::I8:
    case PixelFormat::AI88:
    case PixelFormat::RGBA4444:
    case PixelFormat::RGB5A1:
        return false;
    // AUTO and NONE also end up here, which is why uploadFormat replaces them before it asks.
    default:
        return true;
    }
}

// RGB565 with AUTO first resolves to RGB565, which cannot be uploaded, and so becomes RGBA8888;
// RGB888 with AUTO stays RGB888.
PixelFormat uploadFormat(PixelFormat pixelFormat, PixelFormat renderFormat)
{
    if (renderFormat == PixelFormat::AUTO || renderFormat == PixelFormat::NONE) {
        renderFormat = pixelFormat;
    }
    return hasGpuCounterpart(renderFormat) ? renderFormat : PixelFormat::RGBA8888;
}

bool supportsCompressedTextures()
{
    const Configuration* configuration = Configuration::getInstance();
    return configuration->supportsPVRTC() || configuration->supportsETC1() || configuration->supportsS3TC() ||
           configuration->supportsATITC();
}

// One level's bytes in the format they are uploaded in; owns them when a
// conversion made them.
struct LevelBytes {
    LevelBytes(const MipmapInfo& level, PixelFormat pixelFormat, PixelFormat target, bool compressed)
        : data(level.address), length(static_cast<size_t>(level.len)), format(pixelFormat)
    {
        // Compressed blocks are uploaded as they are, even if another target was asked for.
        if (compressed || pixelFormat == target) {
            return;
        }
        unsigned char* out = data;
        size_t outLength = length;
        // The returned format is stored instead of the target, because the conversion decides what
        // was really produced.
        format = TextureUtils::convertDataToFormat(data, length, pixelFormat, target, &out, &outLength);
        // The output pointer started out equal to the input, so a difference means a new buffer.
        // It is owned from here on and released with free(), so it must come from malloc or a
        // relative.
        if (out != data) {
            converted.reset(out);
            data = out;
            length = outLength;
        }
    }

    struct Free {
        void operator()(unsigned char* bytes) const { std::free(bytes); }
    };

    // Borrowed from the level unless a conversion took place; then it points into the buffer held
    // below and is valid only as long as this object.
    unsigned char* data;
    size_t length;
    PixelFormat format;
    std::unique_ptr<unsigned char, Free> converted;
};

backend::TextureDescriptor describe(int pixelsWide, int pixelsHigh, bool antialias, bool mipmapped)
{
    backend::TextureDescriptor descriptor;
    descriptor.width = pixelsWide;
    descriptor.height = pixelsHigh;
    const SamplerFilter filter = antialias ? SamplerFilter::LINEAR : SamplerFilter::NEAREST;
    descriptor.samplerDescriptor.magFilter = filter;
    // With mipmaps the minifying filter also chooses among levels and takes the nearest one;
    // antialiasing only decides how texels within that level are sampled.
    descriptor.samplerDescriptor.minFilter = !mipmapped  ? filter
                                             : antialias ? SamplerFilter::LINEAR_MIPMAP_NEAREST
                                                         : SamplerFilter::NEAREST_MIPMAP_NEAREST;
    return descriptor;
}

// The vertical choice fills the high hex digit and the horizontal one the low digit: bottom and
// right give 0x22, centre and centre 0x33.
Device::TextAlign textAlign(TextHAlignment horizontal, TextVAlignment vertical, bool& valid)
{
    int code = 0;
    switch (vertical) {
    case TextVAlignment::TOP:
        code = 0x10;
        break;
    case TextVAlignment::CENTER:
        code = 0x30;
        break;
    case TextVAlignment::BOTTOM:
        code = 0x20;
        break;
    default:
        valid = false;
        // Only a filler: the caller must look at the valid flag before using the result.
        return Device::TextAlign::CENTER;
    }
    switch (horizontal) {
    case TextHAlignment::LEFT:
        code |= 0x1;
        break;
    case TextHAlignment::CENTER:
        code |= 0x3;
        break;
    // Every horizontal value other than left and centre is treated as right, so only the vertical
    // value can make the result invalid.
    default:
        code |= 0x2;
        break;
    }
    valid = true;
    return static_cast<Device::TextAlign>(code);
}

// Names of the formats RGBA8888 to MTL_ABGR4, by value.
constexpr const char* kPixelFormatNames[] = {
    "RGBA8888",
    "RGB888",
    "RGB565",
    "A8",
    "I8",
    "AI88",
    "RGBA4444",
    "RGB5A1",
    "PVRTC4",
    "PVRTC4A",
    "PVRTC2",
    "PVRTC2A",
    "ETC",
    "S3TC_DXT1",
    "S3TC_DXT3",
    "S3TC_DXT5",
    "ATC_RGB",
    "ATC_EXPLICIT_ALPHA",
    "ATC_INTERPOLATED_ALPHA",
    "MTL_RGB565",
    "MTL_BGR5A1",
    "MTL_ABGR4",
};

} // namespace

Texture2D::Texture2D()
{
    backend::Device* device = backend::Device::getInstance();
    if (!device) {
        return;
    }
    backend::TextureDescriptor descriptor;
    // An empty placeholder: its format differs from any that is uploaded, so the first upload
    // applies a full descriptor.
    descriptor.textureFormat = PixelFormat::NONE;
    _texture = static_cast<backend::Texture2DBackend*>(device->newTexture(descriptor));
}

Texture2D::~Texture2D()
{
    releaseAndClear(_alphaTexture);
    _ninePatchInfo.reset();
    releaseAndClear(_texture);
    releaseAndClear(_programState);
}

// Wraps the bytes as a single level. The length is narrowed to int, so it must not exceed
// 2147483647. The unnamed Size has no effect, since the content size follows from the pixel
// dimensions.
bool Texture2D::initWithData(const void* data, ssize_t dataLen, PixelFormat pixelFormat, PixelFormat renderFormat,
                             int pixelsWide, int pixelsHigh, const Size&)
{
    MipmapInfo level;
    level.address = static_cast<unsigned char*>(const_cast<void*>(data));
    level.len = static_cast<int>(dataLen);
    return initWithMipmaps(&level, 1, pixelFormat, renderFormat, pixelsWide, pixelsHigh);
}

bool Texture2D::initWithMipmaps(const MipmapInfo* levels, int count, PixelFormat pixelFormat, PixelFormat renderFormat,
                                int pixelsWide, int pixelsHigh)
{
    if (count <= 0 || !levels || !_texture || pixelsWide <= 0 || pixelsHigh <= 0) {
        return false;
    }
    const auto& infoMap = pixelFormatInfoMap();
    const auto info = infoMap.find(pixelFormat);
    if (info == infoMap.end()) {
        return false;
    }
    const bool compressed = info->second.compressed;
    if (compressed && !supportsCompressedTextures()) {
        return false;
    }
    // Every uncompressed level must hold its pixels: the backend reads
    // width × height of them whatever length it is given.
    int width = pixelsWide;
    int height = pixelsHigh;
    for (int i = 0; i < count; ++i) {
        // The product is formed in 64 bits so that large dimensions do not overflow. At 32 bits
        // per pixel a 100 × 50 level needs 20000 bytes and the next one, 50 × 25, needs 5000.
        const int64_t needed = int64_t{width} * height * info->second.bitsPerPixel / 8;
        if (!levels[i].address || levels[i].len < 0 || (!compressed && levels[i].len < needed)) {
            return false;
        }
        // Each side halves and stops at 1, so 5 × 2 is followed by 2 × 1 and then 1 × 1. The
        // upload loop must step in the same way to match these checks.
        width = std::max(width >> 1, 1);
        height = std::max(height >> 1, 1);
    }

    const PixelFormat target = uploadFormat(pixelFormat, renderFormat);
    backend::TextureDescriptor descriptor = describe(pixelsWide, pixelsHigh, _antialiasEnabled, count > 1);
    width = pixelsWide;
    height = pixelsHigh;
    for (int i = 0; i < count; ++i) {
        // A converted buffer is freed at the end of each round, so the backend has to be done with
        // the bytes when the update call returns.
        const LevelBytes bytes(levels[i], pixelFormat, target, compressed);
        if (!hasGpuCounterpart(bytes.format)) {
            return false;
        }
        descriptor.textureFormat = bytes.format;
        // Compares with the full size and not with that of the level, so the smaller levels do not
        // by themselves call for a new descriptor.
        if (_texture->getTextureFormat() != bytes.format || _texture->getWidth() != pixelsWide ||
            _texture->getHeight() != pixelsHigh) {
            _texture->updateTextureDescriptor(descriptor);
        }
        const auto level = static_cast<size_t>(i);
        // Compressed data needs its length passed along, while for plain pixels the dimensions are
        // enough.
        if (compressed) {
            _texture->updateCompressedData(bytes.data, width, height, bytes.length, level);
        } else {
            _texture->updateData(bytes.data, width, height, level);
        }
        _pixelFormat = bytes.format;
        width = std::max(width >> 1, 1);
        height = std::max(height >> 1, 1);
    }

    // Reached only after every level was uploaded, so a failed call leaves the recorded size and
    // the premultiplied flag as they were.
    _contentSize = Size(static_cast<float>(pixelsWide), static_cast<float>(pixelsHigh));
    _pixelsWide = pixelsWide;
    _pixelsHigh = pixelsHigh;
    _maxS = 1.0f;
    _maxT = 1.0f;
    _hasPremultipliedAlpha = false;
    contentChanged();
    return true;
}

bool Texture2D::initWithImage(Image* image)
{
    return initWithImage(image, defaultAlphaPixelFormat);
}

bool Texture2D::initWithImage(Image* image, PixelFormat format)
{
    if (!image) {
        return false;
    }
    // Stored before the checks, so the path is kept even when the image is then refused.
    _filePath = image->getFilePath();
    const int maxSize = Configuration::getInstance()->getMaxTextureSize();
    if (image->getWidth() > maxSize || image->getHeight() > maxSize) {
        return false;
    }
    const PixelFormat imageFormat = image->getPixelFormat();
    // These formats keep their own format, whatever the caller asked for.
    switch (imageFormat) {
    case PixelFormat::A8:
    case PixelFormat::PVRTC4:
    case PixelFormat::PVRTC4A:
    case PixelFormat::PVRTC2:
    case PixelFormat::PVRTC2A:
        format = imageFormat;
        break;
    default:
        break;
    }

    bool made = false;
    if (image->getNumberOfMipmaps() > 1) {
        made = initWithMipmaps(image->getMipmaps(), image->getNumberOfMipmaps(), imageFormat, format, image->getWidth(),
                               image->getHeight());
    } else {
        MipmapInfo level;
        level.address = image->getData();
        level.len = static_cast<int>(image->getDataLen());
        // A compressed image asks for its own format here. The branch above need not, as
        // compressed levels skip conversion anyway.
        made = initWithMipmaps(&level, 1, imageFormat, image->isCompressed() ? imageFormat : format, image->getWidth(),
                               image->getHeight());
    }
    // Must follow the upload, which sets the flag to false on success.
    _hasPremultipliedAlpha = image->hasPremultipliedAlpha();
    return made;
}

bool Texture2D::initWithString(const char* text, const std::string& fontName, float fontSize, const Size& dimensions,
                               TextHAlignment hAlignment, TextVAlignment vAlignment, bool enableWrap, int overflow)
{
    FontDefinition definition;
    definition.fontName = fontName;
    // The fraction is dropped before any scaling, so 12.9 becomes 12.
    definition.fontSize = static_cast<int>(fontSize);
    definition.alignment = hAlignment;
    definition.vertAlignment = vAlignment;
    definition.dimensions = dimensions;
    definition.fontFillColor = Color3B::WHITE;
    definition.fontAlpha = 255;
    definition.shadowEnabled = false;
    definition.strokeEnabled = false;
    definition.strokeColor = Color3B::BLACK;
    definition.strokeSize = 0.0f;
    definition.enableWrap = enableWrap;
    definition.overflow = overflow;
    return initWithString(text, definition);
}

bool Texture2D::initWithString(const char* text, const FontDefinition& textDefinition)
{
    if (!text || !*text) {
        return false;
    }
    bool validAlignment = false;
    const Device::TextAlign align = textAlign(textDefinition.alignment, textDefinition.vertAlignment, validAlignment);
    if (!validAlignment) {
        return false;
    }
    const float scale = Director::getInstance()->getContentScaleFactor();
    // Works on a copy, so the caller's definition keeps its unscaled values.
    FontDefinition scaled = textDefinition;
    // Text is rendered in pixels: size 13 at a scale of 1.5 gives 19.5, cut to 19. Dimensions and
    // stroke size scale without being cut.
    scaled.fontSize = static_cast<int>(static_cast<float>(scaled.fontSize) * scale);
    scaled.dimensions.width *= scale;
    scaled.dimensions.height *= scale;
    scaled.strokeSize *= scale;
    // The shadow is switched off even if the definition asks for one.
    scaled.shadowEnabled = false;

    int width = 0;
    int height = 0;
    bool premultiplied = false;
    // Width, height and the premultiplied flag are results, filled in by the call and used for the
    // upload below.
    Data bitmap = Device::renderTextToData(text, scaled, align, width, height, premultiplied);
    if (bitmap.isNull()) {
        return false;
    }
    const bool made = initWithData(bitmap.getBytes(), bitmap.getSize(), PixelFormat::RGBA8888, defaultAlphaPixelFormat,
                                   width, height, Size());
    // Set after initWithData for the same reason as with images.
    _hasPremultipliedAlpha = premultiplied;
    return made;
}

bool Texture2D::initWithBackendTexture(backend::TextureBackend* texture)
{
    assignRetained(_texture, static_cast<backend::Texture2DBackend*>(texture));
    // The texture must not be null, as its size is read at once, and it must really be a 2D
    // texture for the cast above to hold.
    _pixelsWide = _texture->getWidth();
    _pixelsHigh = _texture->getHeight();
    _contentSize = Size(static_cast<float>(_pixelsWide), static_cast<float>(_pixelsHigh));
    return true;
}

void Texture2D::contentChanged()
{
    ++_contentVersion;
    // The nodes that draw it show other pixels from the next frame on.
    Director::setNeedsDraw();
}

bool Texture2D::updateWithData(const void* data, int offsetX, int offsetY, int width, int height)
{
    if (width <= 0 || height <= 0 || !_texture) {
        return false;
    }
    // Writes to level 0 only, so smaller levels keep their old pixels until generateMipmap is
    // called. Nothing is converted and the rectangle is not compared with the texture's size: the
    // data must already have the texture's format, and the area must lie inside it.
    _texture->updateSubData(offsetX, offsetY, width, height, 0, static_cast<const uint8_t*>(data));
    contentChanged();
    return true;
}

void Texture2D::setTexParameters(const backend::SamplerDescriptor& sampler)
{
    if (_texture) {
        _texture->updateSamplerDescriptor(sampler);
        contentChanged();
    }
}

void Texture2D::generateMipmap()
{
    if (_texture) {
        _texture->generateMipmaps();
        contentChanged();
    }
}

void Texture2D::setAntiAliasTexParameters()
{
    setSamplerFilters(true);
}

void Texture2D::setAliasTexParameters()
{
    setSamplerFilters(false);
}

void Texture2D::setSamplerFilters(bool antialias)
{
    if (_antialiasEnabled == antialias) {
        return;
    }
    // Stored even without a backend texture, because initWithMipmaps reads it when it builds its
    // descriptor.
    _antialiasEnabled = antialias;
    if (!_texture) {
        return;
    }
    // Only the sampler part is used, so the size can be zero. Asking for mipmaps keeps a filter
    // that suits the levels the texture has.
    backend::SamplerDescriptor sampler = describe(0, 0, antialias, _texture->hasMipmaps()).samplerDescriptor;
    sampler.sAddressMode = backend::SamplerAddressMode::DONT_CARE;
    sampler.tAddressMode = backend::SamplerAddressMode::DONT_CARE;
    _texture->updateSamplerDescriptor(sampler);
}

Size Texture2D::getContentSize() const
{
    const float scale = Director::getInstance()->getContentScaleFactor();
    // Converts pixels to points: 200 pixels at a scale factor of 2 are 100 points.
    return Size(_contentSize.width / scale, _contentSize.height / scale);
}

bool Texture2D::hasMipmaps() const
{
    return _texture && _texture->hasMipmaps();
}

const char* Texture2D::getPixelFormatName() const
{
    const auto value = static_cast<int32_t>(_pixelFormat);
    const auto first = static_cast<int32_t>(PixelFormat::RGBA8888);
    const auto last = static_cast<int32_t>(PixelFormat::MTL_ABGR4);
    // The table is indexed by the distance from RGBA8888, so its order must follow the enum
    // without gaps. Values outside the range give null, which callers have to expect.
    return value >= first && value <= last ? kPixelFormatNames[value - first] : nullptr;
}

unsigned Texture2D::getBitsPerPixelForFormat(PixelFormat format)
{
    const auto& infoMap = pixelFormatInfoMap();
    const auto info = infoMap.find(format);
    // A format missing from the map gives 0, so a caller should not divide by the result
    // unchecked.
    return info == infoMap.end() ? 0 : static_cast<unsigned>(info->second.bitsPerPixel);
}

unsigned Texture2D::getBitsPerPixelForFormat() const
{
    return getBitsPerPixelForFormat(_pixelFormat);
}

const std::map<PixelFormat, PixelFormatInfo>& Texture2D::getPixelFormatInfoMap()
{
    return pixelFormatInfoMap();
}

void Texture2D::setDefaultAlphaPixelFormat(PixelFormat format)
{
    defaultAlphaPixelFormat = format;
}

PixelFormat Texture2D::getDefaultAlphaPixelFormat()
{
    return defaultAlphaPixelFormat;
}

void Texture2D::setAlphaTexture(Texture2D* alphaTexture)
{
    // Null is ignored, so this call cannot take an alpha texture away again. Setting one also
    // marks this texture as premultiplied.
    if (alphaTexture) {
        assignRetained(_alphaTexture, alphaTexture);
        _hasPremultipliedAlpha = true;
    }
}

bool Texture2D::hasAlphaTexture() const
{
    return _alphaTexture && _alphaTexture->getBackendTexture();
}

void Texture2D::setSpriteFrameCapInsets(SpriteFrame* frame, const Rect& capInsets)
{
    // Created on first use, so textures without insets carry no map.
    if (!_ninePatchInfo) {
        _ninePatchInfo = std::make_unique<NinePatchInfo>();
    }
    if (frame) {
        _ninePatchInfo->capInsetsByFrame[frame] = capInsets;
    } else {
        _ninePatchInfo->capInsets = capInsets;
    }
}

// Insets must have been set on this texture before, since the info is used without a check. A
// frame without an entry of its own gets the texture's insets. The result refers to stored data
// and is valid until that entry is removed or the texture is destroyed.
const Rect& Texture2D::getSpriteFrameCapInsets(SpriteFrame* frame) const
{
    if (frame) {
        const auto found = _ninePatchInfo->capInsetsByFrame.find(frame);
        if (found != _ninePatchInfo->capInsetsByFrame.end()) {
            return found->second;
        }
    }
    return _ninePatchInfo->capInsets;
}

void Texture2D::removeSpriteFrameCapInsets(SpriteFrame* frame)
{
    if (_ninePatchInfo) {
        // Erasing a frame that has no entry does nothing, and the texture's own insets stay.
        _ninePatchInfo->capInsetsByFrame.erase(frame);
    }
}

} // namespace kite
