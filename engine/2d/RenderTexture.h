#pragma once

#include "2d/Node.h"
#include "base/Types.h"
#include "renderer/CallbackCommand.h"
#include "renderer/GroupCommand.h"
#include "renderer/Image.h"
#include "renderer/PixelFormat.h"
#include "renderer/Renderer.h"

#include <functional>
#include <list>
#include <memory>
#include <string>

namespace kite {

class Sprite;
class Texture2D;

// A node that renders other nodes into an off-screen colour texture (with
// an optional depth-stencil texture), shows that texture through its
// sprite, and reads the pixels back into images and files. Drawing into it
// is bracketed by begin and end, or done each frame by draw when auto draw
// is on; both only queue commands, and the render target switches when the
// renderer runs them. Main thread, except the read-back completions.
class RenderTexture : public Node {
public:
    // The result of a save: the path written to, and whether it was written.
    using SaveCallback = std::function<void(RenderTexture*, const std::string&)>;
    using SaveResultCallback = std::function<void(RenderTexture*, const std::string&, bool)>;

    static RenderTexture* create(int width, int height);
    static RenderTexture* create(int width, int height, backend::PixelFormat format);
    static RenderTexture* create(int width, int height, backend::PixelFormat format,
                                 backend::PixelFormat depthStencilFormat);
    // Width and height in points; the colour texture is always RGBA8888.
    bool initWithWidthAndHeight(int width, int height, backend::PixelFormat format);
    bool initWithWidthAndHeight(int width, int height, backend::PixelFormat format,
                                backend::PixelFormat depthStencilFormat);

    virtual void begin();
    // Clear flags 1 (colour), depth 0 and stencil 0.
    virtual void beginWithClear(float r, float g, float b, float a);
    // Flags 3 (colour and depth), stencil 0.
    virtual void beginWithClear(float r, float g, float b, float a, float depth);
    // Flags 7.
    virtual void beginWithClear(float r, float g, float b, float a, float depth, int stencil);
    virtual void end();
    virtual void setClearDepth(float depth) { _clearDepth = depth; }
    virtual void setClearStencil(int stencil) { _clearStencil = stencil; }
    virtual void beginWithClear(float r, float g, float b, float a, float depth, int stencil, ClearFlag flags);
    // beginWithClear (r, g, b, a), then end.
    void clear(float r, float g, float b, float a);
    // Queues a clear of the colour texture alone to transparent black.
    void clearColorAttachment();

    // Without a depth-stencil texture any non-zero flags become colour only.
    void setClearFlags(ClearFlag flags);
    ClearFlag getClearFlags() const { return _clearFlags; }
    const Color4F& getClearColor() const { return _clearColor; }
    void setClearColor(const Color4F& color) { _clearColor = color; }
    float getClearDepth() const { return _clearDepth; }
    int getClearStencil() const { return _clearStencil; }
    bool isAutoDraw() const { return _autoDraw; }
    void setAutoDraw(bool autoDraw) { _autoDraw = autoDraw; }
    void setKeepMatrix(bool keepMatrix) { _keepMatrix = keepMatrix; }
    Sprite* getSprite() const { return _sprite; }
    void setSprite(Sprite* sprite);
    void setVirtualViewport(const Vec2& beginPoint, const Rect& fullRect, const Rect& fullViewport);

    // Reads the colour texture back (rows flipped to top-first with flip)
    // once the frame drawing into it has been committed, from the next
    // main-thread step on; the callback owns the image, which is null when
    // no pixels came back.
    void newImage(std::function<void(Image*)> imageCallback, bool flipImage = true);
    // Saves the texture's pixels, at the time the renderer reaches this
    // request, below the writable path: PNG for a name with ".png" (with
    // alpha when asked for), JPEG otherwise. A name that is absolute or
    // holds ".." is refused (false, no callback). Each request keeps its
    // own callback, which runs after the write with the full path.
    bool saveToFile(const std::string& fileName, bool isRGBA = true, SaveCallback callback = nullptr);
    bool saveToFile(const std::string& fileName, bool isRGBA, SaveResultCallback callback);
    bool saveToFile(const std::string& fileName, Image::Format format, bool isRGBA = true,
                    SaveCallback callback = nullptr);
    bool saveToFile(const std::string& fileName, Image::Format format, bool isRGBA, SaveResultCallback callback);

    // Shows the sprite only; the other children are drawn into the texture
    // by draw when auto draw is on.
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::draw;

protected:
    RenderTexture() = default;
    ~RenderTexture() override;

private:
    friend class Node;

    struct SaveRequest;

    void onBegin();
    void onEnd();
    // Multiplies the projection top so the texture covers the window's
    // projection.
    void applyTextureProjection() const;
    void onSaveToFile(const std::shared_ptr<SaveRequest>& request);
    void readBack(std::function<void(Image*)> imageCallback, bool flipImage);
    // Drops the requests whose commands have run.
    void forgetFinishedSaves();

    bool _keepMatrix = false;
    Rect _rtTextureRect;
    Rect _fullRect;
    Rect _fullViewport;
    Renderer::Viewport _oldViewport;
    Texture2D* _texture2D = nullptr;
    Texture2D* _depthStencilTexture = nullptr;
    Texture2D* _oldColorAttachment = nullptr;
    Texture2D* _oldDepthAttachment = nullptr;
    Texture2D* _oldStencilAttachment = nullptr;
    RenderTargetFlag _renderTargetFlags = RenderTargetFlag::COLOR;
    RenderTargetFlag _oldRenderTargetFlag = RenderTargetFlag::COLOR;
    Color4F _clearColor{0, 0, 0, 0};
    float _clearDepth = 1.0f;
    int _clearStencil = 0;
    bool _autoDraw = false;
    ClearFlag _clearFlags = ClearFlag::NONE;
    Sprite* _sprite = nullptr;
    GroupCommand _groupCommand;
    CallbackCommand _beginCommand;
    CallbackCommand _endCommand;
    CallbackCommand _beforeClearAttachmentCommand;
    CallbackCommand _afterClearAttachmentCommand;
    std::list<std::shared_ptr<SaveRequest>> _saveRequests;
    Mat4 _oldTransMatrix;
    Mat4 _oldProjMatrix;
    Mat4 _transformMatrix;
    Mat4 _projectionMatrix;
};

} // namespace kite
