#include "metal/Device.h"
#include "metal/Drawable.h"
#include "metal/MetalLayer.h"
#include "metal/Texture.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

// Last: the X11 headers define macros that clash with other headers.
#include "../../support/VirtualDisplay.h"

// What the X server shows once the layer presents into a window: the
// drawable's own colours, its top row at the window's top, the latest
// frame, at any window size; a frame shown once drawn, as the run loop
// asks at every pass, keeps its pixels until then.

namespace {

constexpr const char* kSession = "KITE_METAL_LAYER_WINDOW_SESSION";

using Bgra = std::array<uint8_t, 4>;
using Rgb = std::array<int, 3>;

constexpr Bgra kRed{0, 0, 255, 255};
constexpr Bgra kBlue{255, 0, 0, 255};
constexpr Bgra kGreen{0, 255, 0, 255};
constexpr Bgra kGrey{40, 80, 120, 255};

// Fills a BGRA texture: its top half `top`, its bottom half `bottom` and
// its first column green.
void paintHalves(mtl::Texture* texture, Bgra top, Bgra bottom)
{
    const uint32_t width = texture->width();
    const uint32_t height = texture->height();
    std::vector<uint8_t> bytes;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const Bgra& pixel = x == 0 ? kGreen : (y < height / 2 ? top : bottom);
            bytes.insert(bytes.end(), pixel.begin(), pixel.end());
        }
    }
    texture->replaceRegion({0, 0, width, height}, bytes.data(), width * 4);
}

mtl::Texture* halvesTexture(mtl::Device* device, uint32_t width, uint32_t height, Bgra top, Bgra bottom)
{
    mtl::Texture* texture = device->newTexture({mtl::PixelFormat::BGRA8Unorm, width, height});
    if (texture) {
        paintHalves(texture, top, bottom);
    }
    return texture;
}

Rgb rgbOf(Bgra pixel) { return {pixel[2], pixel[1], pixel[0]}; }

class MetalLayerWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!kite::test::inWindowSession(kSession)) {
            return;
        }
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 16, 8, 0, 0, 0);
        XMapWindow(display, window);
        XSync(display, False);
        device = mtl::createSystemDefaultDevice();
        ASSERT_NE(device, nullptr) << "no OpenGL 4.5 core context through EGL";
        layer = mtl::MetalLayer::make();
        layer->setDevice(device);
        ASSERT_TRUE(layer->attachToWindow(display, window));
    }
    void TearDown() override
    {
        if (layer) {
            layer->release();
        }
        if (device) {
            device->release();
        }
        if (display) {
            XDestroyWindow(display, window);
            XCloseDisplay(display);
        }
    }

    void resize(unsigned width, unsigned height)
    {
        XResizeWindow(display, window, width, height);
        XSync(display, False);
    }

    // The window's pixel at (x, y), counted from its top left.
    Rgb shown(int x, int y)
    {
        XSync(display, False);
        XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image) {
            return {-1, -1, -1};
        }
        const unsigned long pixel = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        return {static_cast<int>((pixel >> 16) & 0xff), static_cast<int>((pixel >> 8) & 0xff),
                static_cast<int>(pixel & 0xff)};
    }

    // Asks the layer to show its drawn frame, as the run loop does at
    // every pass, until the window's top right pixel is `top`.
    void waitUntilShown(Bgra top, int windowWidth)
    {
        // A frame the GL surface presents reaches the server on the driver's
        // own time; the shared image's once drawn and shown.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (shown(windowWidth - 1, 0) != rgbOf(top) && std::chrono::steady_clock::now() < deadline) {
            layer->showDrawnFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // Presents a texture of that size and checks the window's corners and
    // its first column.
    void presentAndCheck(uint32_t width, uint32_t height, Bgra top, Bgra bottom, int windowWidth, int windowHeight)
    {
        mtl::Texture* texture = halvesTexture(device, width, height, top, bottom);
        ASSERT_NE(texture, nullptr);
        EXPECT_TRUE(layer->present(texture));
        texture->release();
        waitUntilShown(top, windowWidth);
        EXPECT_EQ(shown(windowWidth - 1, 0), rgbOf(top)) << "top right";
        EXPECT_EQ(shown(windowWidth - 1, windowHeight - 1), rgbOf(bottom)) << "bottom right";
        EXPECT_EQ(shown(windowWidth / 2, windowHeight / 4), rgbOf(top)) << "inside the top half";
        EXPECT_EQ(shown(0, 0), rgbOf(kGreen)) << "top left";
        EXPECT_EQ(shown(0, windowHeight - 1), rgbOf(kGreen)) << "bottom left";
    }

    Display* display = nullptr;
    Window window = 0;
    mtl::Device* device = nullptr;
    mtl::MetalLayer* layer = nullptr;
};

TEST_F(MetalLayerWindowTest, PresentedFramesShowAsDrawnAtEverySize)
{
    if (!kite::test::inWindowSession(kSession)) {
        EXPECT_EQ(kite::test::runUnderVirtualDisplay(kSession, "MetalLayerWindowTest.*"), 0)
            << "the window session under xvfb-run failed";
        return;
    }
    presentAndCheck(16, 8, kRed, kBlue, 16, 8);
    SCOPED_TRACE("the next frame replaces the last");
    presentAndCheck(16, 8, kGrey, kRed, 16, 8);
    resize(24, 12);
    SCOPED_TRACE("after the window grew");
    presentAndCheck(24, 12, kBlue, kGrey, 24, 12);
    SCOPED_TRACE("a drawable of half the window's size, stretched");
    presentAndCheck(12, 6, kRed, kGrey, 24, 12);
}

TEST_F(MetalLayerWindowTest, AFrameShownOnceDrawnKeepsItsPixelsAndNeedsNoLaterPresent)
{
    if (!kite::test::inWindowSession(kSession)) {
        EXPECT_EQ(kite::test::runUnderVirtualDisplay(kSession, "MetalLayerWindowTest.*"), 0)
            << "the window session under xvfb-run failed";
        return;
    }
    layer->setDrawableSize({16, 8});
    mtl::Drawable* first = layer->nextDrawable();
    ASSERT_NE(first, nullptr);
    mtl::Texture* firstTexture = first->texture();
    paintHalves(firstTexture, kRed, kBlue);
    first->present();
    first->release();
    // The next frame is drawn before the first is shown: the pool must not
    // hand it the first frame's texture, or the window would show the
    // second frame's pixels for the first.
    mtl::Drawable* second = layer->nextDrawable();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->texture(), firstTexture);
    paintHalves(second->texture(), kGrey, kGreen);
    waitUntilShown(kRed, 16);
    EXPECT_EQ(shown(15, 0), rgbOf(kRed)) << "the first frame, with no present after it";
    EXPECT_EQ(shown(15, 7), rgbOf(kBlue));
    EXPECT_FALSE(layer->showDrawnFrame()) << "nothing is left to show";
    second->present();
    second->release();
    waitUntilShown(kGrey, 16);
    EXPECT_EQ(shown(15, 0), rgbOf(kGrey)) << "the second frame";
    EXPECT_EQ(shown(15, 7), rgbOf(kGreen));
}

// A frame said to differ from the one before only in part is copied and
// put only there, in place (rows from the top): where its texture differs
// outside that part, the window keeps the frame before. A whole frame,
// and any frame after the window's size changed, is put whole.
TEST_F(MetalLayerWindowTest, AFrameChangedInPartIsPutOnlyThere)
{
    if (!kite::test::inWindowSession(kSession)) {
        EXPECT_EQ(kite::test::runUnderVirtualDisplay(kSession, "MetalLayerWindowTest.*"), 0)
            << "the window session under xvfb-run failed";
        return;
    }
    presentAndCheck(16, 8, kRed, kBlue, 16, 8);
    const auto presentInPart = [this](uint32_t width, uint32_t height, Bgra top, Bgra bottom,
                                      const mtl::Region& changed) {
        mtl::Texture* texture = halvesTexture(device, width, height, top, bottom);
        EXPECT_TRUE(layer->present(texture, 0, &changed));
        texture->release();
    };
    // The top right quarter: columns 8 to 15, rows 0 to 3.
    presentInPart(16, 8, kGrey, kGreen, {8, 0, 8, 4});
    waitUntilShown(kGrey, 16);
    EXPECT_EQ(shown(15, 0), rgbOf(kGrey)) << "inside the part";
    EXPECT_EQ(shown(8, 3), rgbOf(kGrey)) << "its bottom left corner";
    EXPECT_EQ(shown(7, 0), rgbOf(kRed)) << "left of it, the frame before";
    EXPECT_EQ(shown(15, 4), rgbOf(kBlue)) << "below it, the frame before";
    EXPECT_EQ(shown(0, 0), rgbOf(kGreen)) << "the first column, the frame before";

    SCOPED_TRACE("a whole frame after it");
    presentAndCheck(16, 8, kBlue, kRed, 16, 8);
    EXPECT_EQ(shown(7, 0), rgbOf(kBlue));

    SCOPED_TRACE("a frame in part after the window grew, put whole");
    resize(24, 12);
    presentInPart(24, 12, kGrey, kRed, {0, 0, 2, 2});
    waitUntilShown(kGrey, 24);
    EXPECT_EQ(shown(23, 11), rgbOf(kRed)) << "the bottom right, far from the part";
    EXPECT_EQ(shown(12, 2), rgbOf(kGrey));
}

} // namespace
