#pragma once

#include "base/Rect.h"
#include "base/Ref.h"
#include "base/Size.h"
#include "renderer/Image.h"
#include "renderer/backend/Types.h"

#include <map>
#include <memory>
#include <string>

namespace kite {

namespace backend {
class ProgramState;
class Texture2DBackend;
class TextureBackend;
struct SamplerDescriptor;
} // namespace backend

class CustomCommand;
class SpriteFrame;
struct FontDefinition;
struct Vec2;
struct NinePatchInfo;
enum class TextHAlignment : int32_t;
enum class TextVAlignment : int32_t;

// An image on the GPU: one backend 2D texture with what drawing with it
// needs (format, size in pixels, valid texture coordinates, premultiplied
// alpha, sampling), an optional separate alpha texture and the cap insets of
// nine-patch images.
//
// Two-phase: construct, call one init, drop the texture when the init fails.
// Every init uploads in a format the GPU backend can make, converting to
// RGBA8888 where the asked format has no GPU counterpart, or fails; a failed
// init leaves the texture usable. Main thread only.
class Texture2D : public Ref {
public:
    Texture2D();
    ~Texture2D() override;

    // dataLen must cover pixelsWide × pixelsHigh pixels of pixelFormat
    // (uncompressed formats); contentSize is not used.
    bool initWithData(const void* data, ssize_t dataLen, backend::PixelFormat pixelFormat,
                      backend::PixelFormat renderFormat, int pixelsWide, int pixelsHigh, const Size& contentSize);
    // Level i is pixelsWide >> i by pixelsHigh >> i (at least 1) pixels.
    bool initWithMipmaps(const MipmapInfo* levels, int count, backend::PixelFormat pixelFormat,
                         backend::PixelFormat renderFormat, int pixelsWide, int pixelsHigh);
    // In the default alpha pixel format.
    bool initWithImage(Image* image);
    bool initWithImage(Image* image, backend::PixelFormat format);
    bool initWithString(const char* text, const std::string& fontName, float fontSize, const Size& dimensions,
                        TextHAlignment hAlignment, TextVAlignment vAlignment, bool enableWrap, int overflow);
    bool initWithString(const char* text, const FontDefinition& textDefinition);
    // Adopts a non-null 2D backend texture (render textures); takes its size
    // and keeps format, texture coordinates and flags. Always true.
    bool initWithBackendTexture(backend::TextureBackend* texture);

    // Replaces a region with width × height packed pixels in the texture's
    // own format, passed on without a copy. False, doing nothing, for an
    // empty region or without a backend texture.
    bool updateWithData(const void* data, int offsetX, int offsetY, int width, int height);

    void setTexParameters(const backend::SamplerDescriptor& sampler);
    void generateMipmap();
    // Smooth or nearest-pixel sampling; the sampler is updated only on a
    // change.
    void setAntiAliasTexParameters();
    void setAliasTexParameters();

    backend::PixelFormat getPixelFormat() const { return _pixelFormat; }
    int getPixelsWide() const { return _pixelsWide; }
    int getPixelsHigh() const { return _pixelsHigh; }
    // No reference added.
    backend::Texture2DBackend* getBackendTexture() const { return _texture; }
    const Size& getContentSizeInPixels() const { return _contentSize; }
    // In points: pixels divided by the director's content scale factor.
    Size getContentSize() const;
    // Counts the changes to the pixels and sampling; each one also marks
    // the next frame to be drawn.
    uint64_t getContentVersion() const { return _contentVersion; }
    float getMaxS() const { return _maxS; }
    void setMaxS(float maxS) { _maxS = maxS; }
    float getMaxT() const { return _maxT; }
    void setMaxT(float maxT) { _maxT = maxT; }
    bool hasPremultipliedAlpha() const { return _hasPremultipliedAlpha; }
    // Whether the backend texture holds a mip chain.
    bool hasMipmaps() const;

    // Null for NONE, AUTO, BGRA8888 and DEPTH24_STENCIL8.
    const char* getPixelFormatName() const;
    // 0 for NONE and AUTO.
    static unsigned getBitsPerPixelForFormat(backend::PixelFormat format);
    unsigned getBitsPerPixelForFormat() const;
    static const std::map<backend::PixelFormat, PixelFormatInfo>& getPixelFormatInfoMap();

    // The format images with alpha are uploaded in; AUTO until the director
    // sets it from the configuration. Not synchronised.
    static void setDefaultAlphaPixelFormat(backend::PixelFormat format);
    static backend::PixelFormat getDefaultAlphaPixelFormat();

    // Keeps a reference on a non-null texture and marks this one as having
    // premultiplied alpha; null changes nothing.
    void setAlphaTexture(Texture2D* alphaTexture);
    Texture2D* getAlphaTexture() const { return _alphaTexture; }
    bool hasAlphaTexture() const;

    // A null frame sets the texture-wide insets.
    void setSpriteFrameCapInsets(SpriteFrame* frame, const Rect& capInsets);
    bool hasNinePatchInfo() const { return _ninePatchInfo != nullptr; }
    // The frame's own insets, else the texture-wide ones; only with nine-patch
    // information.
    const Rect& getSpriteFrameCapInsets(SpriteFrame* frame) const;
    void removeSpriteFrameCapInsets(SpriteFrame* frame);

    // Set on the colour texture of a render texture, which sprites flip.
    void setRenderTarget(bool renderTarget) { _renderTarget = renderTarget; }
    bool isRenderTarget() const { return _renderTarget; }

    // Queue the texture as a quad with the built-in textured program, at
    // the director's current matrices; the program is made on first use.
    void drawAtPoint(const Vec2& point, float globalZOrder);
    void drawInRect(const Rect& rect, float globalZOrder);

private:
    // One more change to the pixels or the sampling.
    void contentChanged();
    void setSamplerFilters(bool antialias);
    void setUpDrawing();

    backend::PixelFormat _pixelFormat = backend::PixelFormat::AUTO;
    int _pixelsWide = 0;
    int _pixelsHigh = 0;
    backend::Texture2DBackend* _texture = nullptr;
    uint64_t _contentVersion = 0;
    float _maxS = 0.0f;
    float _maxT = 0.0f;
    Size _contentSize;
    bool _hasPremultipliedAlpha = false;
    bool _antialiasEnabled = true;
    std::unique_ptr<NinePatchInfo> _ninePatchInfo;
    std::string _filePath;
    Texture2D* _alphaTexture = nullptr;
    backend::ProgramState* _programState = nullptr;
    backend::UniformLocation _mvpMatrixLocation;
    backend::UniformLocation _textureLocation;
    std::unique_ptr<CustomCommand> _customCommand;
    bool _renderTarget = false;
};

} // namespace kite
