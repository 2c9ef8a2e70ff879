#include "MetalFixture.h"

#include "base/Types.h"
#include "renderer/CaptureScreenCommand.h"
#include "renderer/Renderer.h"
#include "renderer/backend/CommandBuffer.h"

#include "metal/MetalLayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Last: the X11 headers define macros that clash with other headers.
#include "../../../support/VirtualDisplay.h"

// A frame drawn only where it changed starts from a copy of the frame
// before, still held in the texture that frame was drawn in; but a window
// lays its overlays over each texture it shows, and a texture with them
// blended in no longer holds the frame drawn: copied, its overlays would be
// blended in twice.

namespace kite::test {

namespace {

constexpr const char* kOverlaySession = "KITE_PARTIAL_FRAME_OVERLAY_SESSION";
constexpr int kFrameWidth = 32;
constexpr int kFrameHeight = 24;

class PartialFrameOverlayTest : public MetalFixture {
protected:
    void SetUp() override
    {
        if (!inWindowSession(kOverlaySession)) {
            return;
        }
        MetalFixture::SetUp();
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, kFrameWidth, kFrameHeight, 0, 0, 0);
        XMapWindow(display, window);
        XSync(display, False);
        ASSERT_TRUE(layer()->attachToWindow(display, window));
        setDrawableSize(kFrameWidth, kFrameHeight);
        renderer = std::make_unique<Renderer>();
        renderer->init();
        renderer->setViewPort(0, 0, kFrameWidth, kFrameHeight);
    }

    void TearDown() override
    {
        if (!display) {
            return;
        }
        renderer.reset();
        ::mtl::waitForAllCommandBuffers();
        layer()->setOverlaySource(nullptr);
        layer()->detachFromWindow();
        MetalFixture::TearDown();
        XDestroyWindow(display, window);
        XCloseDisplay(display);
    }

    // Lays a half-transparent white band over the top half of every frame
    // shown, or nothing.
    void layOverlays(bool laid)
    {
        overlay.assign(static_cast<size_t>(kFrameWidth) * (kFrameHeight / 2) * 4, 120);
        layer()->setOverlaySource([this, laid](std::vector<::mtl::LayerOverlay>& overlays, double, double) {
            if (laid) {
                overlays.push_back({0, 0, kFrameWidth, kFrameHeight / 2, overlay.data()});
            }
        });
    }

    // One frame of a still picture (the same clear each time), drawn where
    // the part says or, without one, whole; what the texture holds once
    // shown, overlays and all.
    std::vector<unsigned char> frame(const backend::ChangedPart* part)
    {
        std::vector<unsigned char> shown;
        CaptureScreenCallbackCommand capture;
        capture.init(FLT_MAX);
        capture.func = [&shown](const unsigned char* pixels, int width, int height) {
            if (pixels && width == kFrameWidth && height == kFrameHeight) {
                shown.assign(pixels, pixels + width * height * 4);
            }
        };
        renderer->beginFrame();
        renderer->clear(ClearFlag::ALL, Color4F(0.1f, 0.3f, 0.7f, 1), 1.0f, 0, -10000);
        renderer->addCommand(&capture);
        renderer->render();
        if (part) {
            renderer->setChangedArea(*part, {*part});
        }
        renderer->endFrame();
        ::mtl::waitForAllCommandBuffers();
        return shown;
    }

    static const backend::CommandBufferMTL& commands(Renderer& drawing)
    {
        return *static_cast<backend::CommandBufferMTL*>(drawing.getCommandBuffer());
    }

    Display* display = nullptr;
    Window window = 0;
    std::unique_ptr<Renderer> renderer;
    std::vector<uint8_t> overlay;
};

TEST_F(PartialFrameOverlayTest, AFrameIsCopiedOnlyFromATextureThatHoldsItAlone)
{
    if (!inWindowSession(kOverlaySession)) {
        EXPECT_EQ(runUnderVirtualDisplay(kOverlaySession, "PartialFrameOverlayTest.*"), 0)
            << "the window session under xvfb-run failed";
        return;
    }
    const struct {
        const char* name;
        bool overlaid;
        bool drawnInPart;
    } cases[] = {
        {"a window without overlays: the frame before is copied", false, true},
        {"overlays over each frame shown: the frame is drawn whole", true, false},
    };
    // Across the overlay's edge.
    const backend::ChangedPart part{10, 8, 8, 8};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        layOverlays(c.overlaid);
        const std::vector<unsigned char> whole = frame(nullptr);
        ASSERT_FALSE(whole.empty());
        ASSERT_TRUE(commands(*renderer).lastFrameDrawnWhole());
        for (int step = 0; step < 3; ++step) {
            SCOPED_TRACE("frame " + std::to_string(step + 1) + " after the whole one");
            const std::vector<unsigned char> partial = frame(&part);
            ASSERT_FALSE(partial.empty());
            if (step == 0) {
                EXPECT_EQ(!commands(*renderer).lastFrameDrawnWhole(), c.drawnInPart);
            }
            int differing = 0;
            for (size_t i = 0; i + 3 < whole.size(); i += 4) {
                differing += std::equal(&whole[i], &whole[i] + 4, &partial[i]) ? 0 : 1;
            }
            EXPECT_EQ(differing, 0) << "the frame shows as a whole one does, its overlays blended in once";
            if (differing != 0) {
                savePNG(std::string("overlaid_partial_frame_") + std::to_string(step), partial.data(), kFrameWidth,
                        kFrameHeight);
                savePNG("overlaid_whole_frame", whole.data(), kFrameWidth, kFrameHeight);
            }
        }
    }
}

} // namespace

} // namespace kite::test
