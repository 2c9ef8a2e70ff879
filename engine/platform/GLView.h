#pragma once

#include "base/ImageLimits.h"
#include "base/Rect.h"
#include "base/Ref.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kite {

class Renderer;
class Scene;
class Touch;

// How the design canvas is fitted into the frame.
enum class ResolutionPolicy : int32_t {
    EXACT_FIT = 0, // stretch each axis on its own
    NO_BORDER = 1, // fill the frame, cropping one axis
    SHOW_ALL = 2,  // show the whole canvas, letterboxed
    FIXED_HEIGHT = 3,
    FIXED_WIDTH = 4,
    UNSET = 5,
};

// The most points a window, or the design canvas laid out in one, spans
// on either axis: the side of the largest image the engine decodes.
constexpr float kMaxWindowSide = static_cast<float>(kMaxImageSide);

// The drawing surface the window is asked for.
struct GLContextAttrs {
    int32_t redBits;
    int32_t greenBits;
    int32_t blueBits;
    int32_t alphaBits;
    int32_t depthBits;
    int32_t stencilBits;
    int32_t multisamplingCount;
};

// The view between the platform window and the engine. It holds three sizes:
// the frame (the window's content in points, y down), the design canvas the
// scene is laid out in (y up), and the viewport where that canvas lands in
// the frame. It turns platform touch points into engine touches and converts
// viewport and scissor rectangles from design points to pixels.
class GLView : public Ref {
public:
    // Process-wide context attributes, read by the window when it is made.
    static void setGLContextAttrs(const GLContextAttrs& attrs);
    static GLContextAttrs getGLContextAttrs();

    // Runs after the screen's density (its content scale) changes, once the
    // frame has its size at the new density. The layers above the platform
    // register here what is made at a density: the 2D layer's label atlases,
    // rasterised at font size x density. One handler; the last one set.
    static void setDensityChangeHandler(std::function<void()> handler);

    virtual void end() = 0;
    virtual bool isReady() = 0;
    virtual void swapBuffers() = 0;
    virtual void setIMEKeyboardState(bool open) = 0;
    virtual bool windowShouldClose() { return false; }
    virtual void pollEvents() {}
    // Handles the window's events, waiting up to `seconds` for the first
    // when none is there; the run loop's wait while nothing is drawn.
    virtual void waitEvents(double seconds)
    {
        static_cast<void>(seconds);
        pollEvents();
    }

    virtual Size getFrameSize() const { return _screenSize; }
    // Sets the frame and makes the design canvas the same size; a change
    // marks the frame to be drawn.
    virtual void setFrameSize(float width, float height);
    virtual void setFrameZoomFactor(float) {}
    virtual float getFrameZoomFactor() const { return 1.0f; }
    virtual void setCursorVisible(bool) {}
    // The screen's pixels per point: 2 on a screen of twice the usual
    // density, and a fraction between on screens in between.
    virtual float getRetinaFactor() const { return 1.0f; }
    virtual bool setContentScaleFactor(float) { return false; }
    virtual float getContentScaleFactor() const { return 1.0f; }
    virtual bool isRetinaDisplay() const { return false; }
    // Framebuffer pixels per frame point: the retina factor times the frame
    // zoom. Text is rasterised at this density so that its glyphs land on
    // the screen's pixels one to one.
    float getPixelFactor() const { return getRetinaFactor() * getFrameZoomFactor(); }

    // The part of the design canvas that the frame shows.
    virtual Size getVisibleSize() const;
    virtual Vec2 getVisibleOrigin() const;
    virtual Rect getVisibleRect() const;
    virtual Rect getSafeAreaRect() const;

    // A zero width or height is ignored, policy included.
    virtual void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    virtual const Size& getDesignResolutionSize() const { return _designResolutionSize; }

    // Design points to pixels for the default camera viewport and the
    // director's renderer's scissor rectangle, whose test flag
    // isScissorEnabled reports.
    virtual void setViewPortInPoints(float x, float y, float w, float h);
    virtual void setScissorInPoints(float x, float y, float w, float h);
    virtual bool isScissorEnabled();
    virtual Rect getScissorRect() const;

    virtual void setViewName(const std::string& name) { _viewName = name; }

    // Platform touches in frame points (origin top-left, y down). A touch's
    // engine id is its slot, 0 to 14; ids already active on began, a
    // sixteenth touch, and unknown ids on move or end are skipped.
    virtual void handleTouchesBegin(int num, intptr_t ids[], float xs[], float ys[]);
    virtual void handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[]);
    virtual void handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[], float fs[], float ms[]);
    virtual void handleTouchesEnd(int num, intptr_t ids[], float xs[], float ys[]);
    virtual void handleTouchesCancel(int num, intptr_t ids[], float xs[], float ys[]);

    // The native window and GL context; null where there are none.
    virtual void* getCocoaWindow() = 0;
    virtual void* getNSGLContext() = 0;

    const std::string& getViewName() const { return _viewName; }
    const Rect& getViewPortRect() const { return _viewPortRect; }
    float getScaleX() const { return _scaleX; }
    float getScaleY() const { return _scaleY; }
    ResolutionPolicy getResolutionPolicy() const { return _resolutionPolicy; }

    // The active touches in slot order.
    std::vector<Touch*> getAllTouches() const;

    // Draws the scene with the identity eye transform and no eye projection.
    void renderScene(Scene* scene, Renderer* renderer);

protected:
    GLView() = default;
    ~GLView() override = default;

    void updateDesignResolutionSize();
    // What setFrameSize does but the mark, for a caller that marks the
    // frame itself.
    void takeFrameSize(float width, float height);
    // Runs the density-change handler, if one is set.
    static void densityChanged();
    void handleTouchesOfEndOrCancel(int eventCode, int num, intptr_t ids[], float xs[], float ys[]);

    // Maps a frame point into the viewport's design space (y stays down).
    Vec2 toTouchPoint(float x, float y) const;

    // Viewport and scissor in pixels, `factor` pixels per frame point.
    void applyViewPortInPoints(float x, float y, float w, float h, float factor);
    void applyScissorInPoints(float x, float y, float w, float h, float factor);
    Rect scissorRectInPoints(float factor) const;

    Size _screenSize;
    Size _designResolutionSize;
    Rect _viewPortRect;
    std::string _viewName;
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    ResolutionPolicy _resolutionPolicy = ResolutionPolicy::UNSET;
};

} // namespace kite
