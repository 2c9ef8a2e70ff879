/*
 * Renders nodes into a texture that a child sprite shows, and reads that texture back as an image
 * or file. begin and end record commands into a render group of their own; onBegin and onEnd run
 * when the renderer reaches them, switching matrices, viewport and render target over and back.
 * Whatever is visited between begin and end therefore lands in the texture. With auto-draw on,
 * draw does this for the children in each visit. Saving queues a command as well, then reads the
 * pixels in a later main-thread step and reports through a callback.
 */
#include "2d/RenderTexture.h"

#include "2d/Sprite.h"
#include "base/Configuration.h"
#include "base/Director.h"
#include "base/RefHolding.h"
#include "base/Scheduler.h"
#include "base/Utils.h"
#include "platform/FileUtils.h"
#include "renderer/Texture2D.h"
#include "renderer/backend/Device.h"
#include "renderer/backend/Texture.h"

#include <algorithm>
#include <cctype>

namespace kite {

namespace {

using backend::PixelFormat;

// Returns a texture whose reference belongs to the caller, or null when there is no device or a
// step fails. Used for both the colour and the depth-stencil target.
Texture2D* newTargetTexture(int width, int height, PixelFormat format)
{
    backend::Device* device = backend::Device::getInstance();
    if (!device) {
        return nullptr;
    }
    backend::TextureDescriptor descriptor;
    descriptor.textureType = backend::TextureType::TEXTURE_2D;
    descriptor.textureFormat = format;
    descriptor.textureUsage = backend::TextureUsage::RENDER_TARGET;
    descriptor.width = width;
    descriptor.height = height;
    descriptor.depth = 0;
    descriptor.samplerDescriptor = {backend::SamplerFilter::LINEAR, backend::SamplerFilter::LINEAR,
                                    backend::SamplerAddressMode::CLAMP_TO_EDGE,
                                    backend::SamplerAddressMode::CLAMP_TO_EDGE};
    backend::TextureBackend* backendTexture = device->newTexture(descriptor);
    if (!backendTexture) {
        return nullptr;
    }
    auto* texture = new (std::nothrow) Texture2D;
    if (texture && !texture->initWithBackendTexture(backendTexture)) {
        texture->release();
        texture = nullptr;
    }
    // Drops the reference from newTexture; after a successful init the Texture2D holds the backend
    // texture.
    backendTexture->release();
    return texture;
}

// An empty callback has to stay empty: wrapped, it would pass the later test for a callback and
// throw when called.
RenderTexture::SaveResultCallback withoutResult(RenderTexture::SaveCallback callback)
{
    if (!callback) {
        return nullptr;
    }
    return [callback](RenderTexture* texture, const std::string& path, bool) { callback(texture, path); };
}

} // namespace

// One save: its own command, path and callback, shared with the read-back
// that may outlive the request's place in the list.
struct RenderTexture::SaveRequest {
    // The renderer is given a pointer to this command, so the request must stay in _saveRequests
    // until the command has run.
    CallbackCommand command;
    std::string fullPath;
    bool isRGBA = true;
    SaveResultCallback callback;
    // Set once the command has started; forgetFinishedSaves then drops the request at the next
    // save.
    bool commandRan = false;
};

RenderTexture* RenderTexture::create(int width, int height)
{
    return create(width, height, PixelFormat::RGBA8888, PixelFormat::NONE);
}

RenderTexture* RenderTexture::create(int width, int height, PixelFormat format)
{
    return create(width, height, format, PixelFormat::NONE);
}

RenderTexture* RenderTexture::create(int width, int height, PixelFormat format, PixelFormat depthStencilFormat)
{
    auto* texture = new (std::nothrow) RenderTexture;
    if (!texture) {
        return nullptr;
    }
    if (!texture->initWithWidthAndHeight(width, height, format, depthStencilFormat)) {
        delete texture;
        return nullptr;
    }
    texture->autorelease();
    return texture;
}

// The colour texture is not released here, because initWithWidthAndHeight gives up its own
// reference once the sprite holds one.
RenderTexture::~RenderTexture()
{
    releaseAndClear(_sprite);
    releaseAndClear(_depthStencilTexture);
}

bool RenderTexture::initWithWidthAndHeight(int width, int height, PixelFormat format)
{
    return initWithWidthAndHeight(width, height, format, PixelFormat::NONE);
}

// The colour texture is RGBA8888 whatever format is asked for, and readBack counts on its four
// bytes per pixel. Of the depth-stencil formats only DEPTH24_STENCIL8 adds a second texture.
bool RenderTexture::initWithWidthAndHeight(int width, int height, PixelFormat /*format*/,
                                           PixelFormat depthStencilFormat)
{
    _fullRect = _rtTextureRect = Rect(0, 0, static_cast<float>(width), static_cast<float>(height));
    const float scale = Director::getInstance()->getContentScaleFactor();
    int pixelsWide = static_cast<int>(static_cast<float>(width) * scale);
    int pixelsHigh = static_cast<int>(static_cast<float>(height) * scale);
    // Taken before the sizes are rounded up, so the viewport keeps the requested size. At scale 2,
    // 300 x 200 gives a viewport of 600 x 400; without support for other sizes the texture becomes
    // 1024 x 512.
    _fullViewport = Rect(0, 0, static_cast<float>(pixelsWide), static_cast<float>(pixelsHigh));
    if (!Configuration::getInstance()->supportsNPOT()) {
        pixelsWide = utils::nextPowerOfTwo(pixelsWide);
        pixelsHigh = utils::nextPowerOfTwo(pixelsHigh);
    }

    _texture2D = newTargetTexture(pixelsWide, pixelsHigh, PixelFormat::RGBA8888);
    if (!_texture2D) {
        return false;
    }
    _texture2D->setRenderTarget(true);
    _renderTargetFlags = RenderTargetFlag::COLOR;
    clearColorAttachment();

    if (depthStencilFormat == PixelFormat::DEPTH24_STENCIL8) {
        _renderTargetFlags = RenderTargetFlag::ALL;
        _depthStencilTexture = newTargetTexture(pixelsWide, pixelsHigh, PixelFormat::DEPTH24_STENCIL8);
        if (!_depthStencilTexture) {
            // No sprite holds the colour texture yet, so it has to be released here.
            releaseAndClear(_texture2D);
            return false;
        }
    }

    _texture2D->setAntiAliasTexParameters();
    setSprite(Sprite::createWithTexture(_texture2D));
    // From here the sprite holds the colour texture.
    _texture2D->release();
    if (!_sprite) {
        // Without a sprite the release above dropped the last reference, so the pointer must not
        // be kept.
        _texture2D = nullptr;
        return false;
    }
    // Drawing blended onto a transparent texture leaves colours already multiplied by alpha. The
    // sprite must not multiply them again, and its own opacity has to scale the colour channels
    // too.
    _sprite->setBlendFunc(BlendFunc::ALPHA_PREMULTIPLIED);
    _sprite->setOpacityModifyRGB(true);
    _autoDraw = false;
    addChild(_sprite);
    return true;
}

void RenderTexture::setSprite(Sprite* sprite)
{
    assignRetained(_sprite, sprite);
}

// The values are read in onBegin, so they must be set before the renderer runs the begin command.
// beginPoint is the point of the full area that falls on the texture's origin.
void RenderTexture::setVirtualViewport(const Vec2& beginPoint, const Rect& fullRect, const Rect& fullViewport)
{
    _rtTextureRect.origin = beginPoint;
    _fullRect = fullRect;
    _fullViewport = fullViewport;
}

void RenderTexture::setClearFlags(ClearFlag flags)
{
    _clearFlags = flags;
    // With no depth-stencil texture any request other than NONE becomes COLOR alone, even one that
    // did not include colour. This depends on the texture being made first.
    if (_clearFlags != ClearFlag::NONE && !_depthStencilTexture) {
        _clearFlags = ClearFlag::COLOR;
    }
}

// Queues three commands: switch to the texture, clear it to transparent, switch back. The commands
// are members and capture this, so the object must live until they have run.
void RenderTexture::clearColorAttachment()
{
    Renderer* renderer = Director::getInstance()->getRenderer();
    _beforeClearAttachmentCommand.func = [this, renderer] {
        // Read inside the command, because the attachment in use is known only when the renderer
        // gets here.
        _oldColorAttachment = renderer->getColorAttachment();
        renderer->setRenderTarget(RenderTargetFlag::COLOR, _texture2D, nullptr, nullptr);
    };
    renderer->addCommand(&_beforeClearAttachmentCommand);
    renderer->clear(ClearFlag::COLOR, Color4F(0, 0, 0, 0), 1.0f, 0, getGlobalZOrder());
    _afterClearAttachmentCommand.func = [this, renderer] {
        renderer->setRenderTarget(RenderTargetFlag::COLOR, _oldColorAttachment, nullptr, nullptr);
    };
    renderer->addCommand(&_afterClearAttachmentCommand);
}

// Replaces the top of the projection stack, so callers save it first: begin pushes a copy and
// onBegin keeps the old matrix in _oldProjMatrix.
void RenderTexture::applyTextureProjection() const
{
    Director* director = Director::getInstance();
    director->setProjection(director->getProjection());
    const Size window = director->getWindowSizeInPixels();
    const Size texture = _texture2D->getContentSizeInPixels();
    const float widthRatio = window.width / texture.width;
    const float heightRatio = window.height / texture.height;
    Mat4 orthographic;
    // Scales by the ratio of window to texture. A window 960 wide and a texture 480 wide give a
    // ratio of 2 and bounds of -0.5 to 0.5, which double x, so content as wide as the texture
    // spans the whole target.
    Mat4::createOrthographicOffCenter(-1.0f / widthRatio, 1.0f / widthRatio, -1.0f / heightRatio, 1.0f / heightRatio,
                                      -1, 1, &orthographic);
    director->multiplyMatrix(MatrixStackType::MATRIX_STACK_PROJECTION, orthographic);
}

// Must be paired with end, which pops the group and both matrix stacks. The matrices are set here
// for the nodes visited while recording and once more in onBegin for when the commands run.
void RenderTexture::begin()
{
    Director* director = Director::getInstance();
    director->pushMatrix(MatrixStackType::MATRIX_STACK_PROJECTION);
    // Copied before the texture projection is applied, since onBegin loads this matrix and applies
    // that projection itself.
    _projectionMatrix = director->getMatrix(MatrixStackType::MATRIX_STACK_PROJECTION);
    director->pushMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);
    _transformMatrix = director->getMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);
    if (!_keepMatrix) {
        applyTextureProjection();
    }

    Renderer* renderer = director->getRenderer();
    _groupCommand.init(getGlobalZOrder());
    renderer->addCommand(&_groupCommand);
    // From here on commands go into the group's queue, the begin command first, so the target is
    // switched before anything is drawn.
    renderer->pushGroup(_groupCommand.getRenderQueueID());

    _beginCommand.init(getGlobalZOrder());
    _beginCommand.func = [this] { onBegin(); };
    renderer->addCommand(&_beginCommand);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a)
{
    beginWithClear(r, g, b, a, 0.0f, 0, ClearFlag::COLOR);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depth)
{
    beginWithClear(r, g, b, a, depth, 0, static_cast<ClearFlag>(3));
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depth, int stencil)
{
    beginWithClear(r, g, b, a, depth, stencil, ClearFlag::ALL);
}

// The clear values are stored because draw uses them again for each automatic redraw.
void RenderTexture::beginWithClear(float r, float g, float b, float a, float depth, int stencil, ClearFlag flags)
{
    _clearColor = Color4F(r, g, b, a);
    _clearDepth = depth;
    _clearStencil = stencil;
    setClearFlags(flags);
    begin();
    // Has to follow begin, so that the clear is queued behind the switch to the texture. It uses
    // _clearFlags rather than flags, as setClearFlags may have reduced them.
    Director::getInstance()->getRenderer()->clear(_clearFlags, _clearColor, _clearDepth,
                                                  static_cast<unsigned>(_clearStencil), getGlobalZOrder());
}

void RenderTexture::clear(float r, float g, float b, float a)
{
    beginWithClear(r, g, b, a);
    end();
}

// The end command is added before the group is popped, which makes it the last one in the group;
// added later it would land in the outer queue.
void RenderTexture::end()
{
    Director* director = Director::getInstance();
    Renderer* renderer = director->getRenderer();
    _endCommand.init(getGlobalZOrder());
    _endCommand.func = [this] { onEnd(); };
    renderer->addCommand(&_endCommand);
    renderer->popGroup();
    director->popMatrix(MatrixStackType::MATRIX_STACK_PROJECTION);
    director->popMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);
}

// Runs while the renderer works through the group. Everything it changes is saved first in the
// _old members, which onEnd puts back.
void RenderTexture::onBegin()
{
    Director* director = Director::getInstance();
    _oldProjMatrix = director->getMatrix(MatrixStackType::MATRIX_STACK_PROJECTION);
    director->loadMatrix(MatrixStackType::MATRIX_STACK_PROJECTION, _projectionMatrix);
    _oldTransMatrix = director->getMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW, _transformMatrix);
    if (!_keepMatrix) {
        applyTextureProjection();
    }

    // Pixels per point, which turns the distance between the two origins into a viewport offset.
    // With a full area of 480 x 320 at (0,0), a viewport of 960 x 640 and a begin point of
    // (100,50), the ratio is 2 and the offset (-200,-100). The values set at init give an offset
    // of 0.
    const Vec2 ratio(_fullViewport.size.width / _fullRect.size.width,
                     _fullViewport.size.height / _fullRect.size.height);
    const Vec2 origin(ratio.x * (_fullRect.origin.x - _rtTextureRect.origin.x),
                      ratio.y * (_fullRect.origin.y - _rtTextureRect.origin.y));
    Renderer* renderer = director->getRenderer();
    _oldViewport = renderer->getViewport();
    renderer->setViewPort(static_cast<int>(origin.x), static_cast<int>(origin.y),
                          static_cast<unsigned>(_fullViewport.size.width),
                          static_cast<unsigned>(_fullViewport.size.height));

    _oldColorAttachment = renderer->getColorAttachment();
    _oldDepthAttachment = renderer->getDepthAttachment();
    _oldStencilAttachment = renderer->getStencilAttachment();
    _oldRenderTargetFlag = renderer->getRenderTargetFlag();
    // One texture serves as both depth and stencil attachment; it is null when none was asked for.
    renderer->setRenderTarget(_renderTargetFlags, _texture2D, _depthStencilTexture, _depthStencilTexture);
}

void RenderTexture::onEnd()
{
    Director* director = Director::getInstance();
    director->loadMatrix(MatrixStackType::MATRIX_STACK_PROJECTION, _oldProjMatrix);
    director->loadMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW, _oldTransMatrix);
    Renderer* renderer = director->getRenderer();
    renderer->setViewPort(_oldViewport.x, _oldViewport.y, _oldViewport.width, _oldViewport.height);
    renderer->setRenderTarget(_oldRenderTargetFlag, _oldColorAttachment, _oldDepthAttachment, _oldStencilAttachment);
}

// Of the children only the sprite is visited here. The others appear on screen just through the
// texture, when draw renders them into it.
void RenderTexture::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!isVisible()) {
        return;
    }
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    const ModelViewScope scope(_modelViewTransform);
    _sprite->visit(renderer, _modelViewTransform, flags);
    if (isVisitableByVisitingCamera()) {
        draw(renderer, _modelViewTransform, flags);
    }
}

void RenderTexture::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    if (!_autoDraw) {
        return;
    }
    // What the children draw reaches the screen through the sprite in the
    // next frame, so a texture drawn every frame keeps frames coming.
    Director::setNeedsDraw();
    begin();
    renderer->clear(_clearFlags, _clearColor, _clearDepth, static_cast<unsigned>(_clearStencil), getGlobalZOrder());
    sortAllChildren();
    for (Node* child : getChildren()) {
        // The sprite shows the very texture being drawn into, so it must not be drawn here.
        if (child != _sprite) {
            child->visit(renderer, transform, flags);
        }
    }
    end();
}

// Without a colour texture nothing happens and the callback is not called. Otherwise the callback
// receives the image together with its reference, or null on failure.
void RenderTexture::newImage(std::function<void(Image*)> imageCallback, bool flipImage)
{
    if (!_texture2D) {
        return;
    }
    // Read on the next main-thread step, once the frame that drew into the
    // texture has been committed: a read-back committed while that frame is
    // still being recorded would see the texture as it was before.
    retain();
    Director::getInstance()->getScheduler()->postToMainThread(
        [this, imageCallback = std::move(imageCallback), flipImage]() mutable {
            // The retain above keeps this object alive up to the release that follows.
            readBack(std::move(imageCallback), flipImage);
            release();
        });
}

void RenderTexture::readBack(std::function<void(Image*)> imageCallback, bool flipImage)
{
    const Size size = _texture2D->getContentSizeInPixels();
    const int width = static_cast<int>(size.width);
    const int height = static_cast<int>(size.height);
    _texture2D->getBackendTexture()->getBytes(
        0, 0, static_cast<size_t>(width), static_cast<size_t>(height), flipImage,
        [imageCallback = std::move(imageCallback), width, height](const unsigned char* pixels, size_t, size_t) {
            Image* image = nullptr;
            if (pixels) {
                image = new (std::nothrow) Image;
                // Widened before multiplying, so that a large texture does not overflow int.
                if (image && !image->initWithRawData(pixels, static_cast<ssize_t>(width) * height * 4, width, height, 8,
                                                     false)) {
                    image->release();
                    image = nullptr;
                }
            }
            if (imageCallback) {
                // Ownership passes to the callback, which has to release the image; with no
                // callback it is released below.
                imageCallback(image);
            } else if (image) {
                image->release();
            }
        });
}

bool RenderTexture::saveToFile(const std::string& fileName, bool isRGBA, SaveCallback callback)
{
    return saveToFile(fileName, isRGBA, withoutResult(std::move(callback)));
}

bool RenderTexture::saveToFile(const std::string& fileName, bool isRGBA, SaveResultCallback callback)
{
    std::string lower = fileName;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The text may stand anywhere in the name and in any case, so "shot.PNG" counts. Other names
    // are saved with isRGBA false, whatever was asked for.
    if (lower.find(".png") != std::string::npos) {
        return saveToFile(fileName, Image::Format::PNG, isRGBA, std::move(callback));
    }
    return saveToFile(fileName, Image::Format::JPG, false, std::move(callback));
}

bool RenderTexture::saveToFile(const std::string& fileName, Image::Format format, bool isRGBA, SaveCallback callback)
{
    return saveToFile(fileName, format, isRGBA, withoutResult(std::move(callback)));
}

// False means the name was refused and the callback will not be called. True only says that the
// save is queued; whether the file was written is told to the callback.
bool RenderTexture::saveToFile(const std::string& fileName, Image::Format /*format*/, bool isRGBA,
                               SaveResultCallback callback)
{
    if (!utils::isPathBelowItsBase(fileName)) {
        return false;
    }
    forgetFinishedSaves();
    auto request = std::make_shared<SaveRequest>();
    request->fullPath = FileUtils::getInstance()->getWritablePath() + fileName;
    request->isRGBA = isRGBA;
    request->callback = std::move(callback);
    request->command.init(getGlobalZOrder());
    // The request owns this command and so this function. A shared pointer here would make the
    // request keep itself alive, hence the weak one.
    request->command.func = [this, weak = std::weak_ptr<SaveRequest>(request)] {
        if (std::shared_ptr<SaveRequest> held = weak.lock()) {
            onSaveToFile(held);
        }
    };
    _saveRequests.push_back(request);
    Director::getInstance()->getRenderer()->addCommand(&request->command);
    return true;
}

// Finished requests are dropped at the next save rather than by their own command, which would
// destroy the function still running.
void RenderTexture::forgetFinishedSaves()
{
    _saveRequests.remove_if([](const std::shared_ptr<SaveRequest>& request) { return request->commandRan; });
}

void RenderTexture::onSaveToFile(const std::shared_ptr<SaveRequest>& request)
{
    request->commandRan = true;
    // The lambda holds the request, so path and callback stay valid even if the list drops it
    // before the pixels arrive.
    newImage(
        [this, request](Image* image) {
            // written is false both when the read-back gave no image and when writing failed. The
            // last argument is the inverse of isRGBA.
            const bool written = image && image->saveToFile(request->fullPath, !request->isRGBA);
            if (request->callback) {
                request->callback(this, request->fullPath, written);
            }
            if (image) {
                image->release();
            }
        },
        true);
}

} // namespace kite
