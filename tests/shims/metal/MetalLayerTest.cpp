/*
 * Drives the Metal layer on a real GL device and checks the pixels that come back. The fixture
 * makes a device, a 64 by 32 layer and a queue; tests then take drawables from the layer, encode a
 * pass into a command buffer, commit it and read the texture into memory. Objects are reference
 * counted by hand, so a test releases what it obtains, and a drawable's release is also what frees
 * its texture for reuse. The last test skips the queue and composites overlays straight onto a
 * texture.
 */
#include "metal/MetalLayer.h"
#include "metal/CommandBuffer.h"
#include "metal/CommandQueue.h"
#include "metal/Device.h"
#include "metal/Drawable.h"
#include "metal/RenderCommandEncoder.h"
#include "metal/Texture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// The GPU tests run on whatever EGL offers here: surfaceless without a
// display, which is how CI runs them.
class MetalLayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        device = mtl::createSystemDefaultDevice();
        // A fatal failure here skips the test body, but TearDown still runs, which is why it
        // checks each pointer for null.
        ASSERT_NE(device, nullptr) << "no OpenGL 4.5 core context through EGL";
        layer = mtl::MetalLayer::make();
        layer->setDevice(device);
        layer->setDrawableSize({64, 32});
        queue = device->newCommandQueue();
    }
    void TearDown() override
    {
        if (queue) {
            queue->release();
        }
        if (layer) {
            layer->release();
        }
        if (device) {
            device->release();
        }
    }

    mtl::Device* device = nullptr;
    mtl::MetalLayer* layer = nullptr;
    mtl::CommandQueue* queue = nullptr;
};

TEST_F(MetalLayerTest, DeviceAnswersAsTheNewestMacFamily)
{
    EXPECT_FALSE(device->name().empty());
    EXPECT_TRUE(device->supportsFeatureSet(mtl::Device::kNewestFeatureSet));
    EXPECT_TRUE(device->supportsFeatureSet(10000));
    EXPECT_FALSE(device->supportsFeatureSet(10006));
    // 3 is below 10000 yet refused, so support cannot be a plain "not newer than the newest"
    // comparison.
    EXPECT_FALSE(device->supportsFeatureSet(3));
    EXPECT_TRUE(device->isDepth24Stencil8PixelFormatSupported());
}

TEST_F(MetalLayerTest, LayerDefaultsAndDrawableSize)
{
    EXPECT_EQ(layer->pixelFormat(), mtl::PixelFormat::BGRA8Unorm);
    EXPECT_TRUE(layer->framebufferOnly());
    mtl::Drawable* drawable = layer->nextDrawable();
    ASSERT_NE(drawable, nullptr);
    EXPECT_EQ(drawable->texture()->width(), 64u);
    EXPECT_EQ(drawable->texture()->height(), 32u);
    drawable->release();

    // With one side at zero there is nothing to draw into, so the layer hands out null and callers
    // have to check for it.
    layer->setDrawableSize({0, 32});
    EXPECT_EQ(layer->nextDrawable(), nullptr);
}

TEST_F(MetalLayerTest, PassWithNothingDrawnLeavesTheClearColour)
{
    mtl::Drawable* drawable = layer->nextDrawable();
    ASSERT_NE(drawable, nullptr);
    mtl::CommandBuffer* buffer = queue->commandBuffer();
    mtl::RenderPassDescriptor pass;
    pass.colorAttachments[0].texture = drawable->texture();
    // The clear has to take effect although no draw call follows; an encoder that waited for the
    // first draw to clear would leave the old pixels.
    pass.colorAttachments[0].loadAction = mtl::LoadAction::Clear;
    pass.colorAttachments[0].clearColor = {1.0, 0.5, 0.0, 1.0};
    mtl::RenderCommandEncoder* encoder = buffer->renderCommandEncoder(pass);
    ASSERT_NE(encoder, nullptr);
    encoder->endEncoding();
    buffer->presentDrawable(drawable);
    bool completed = false;
    // The handler has to be registered before the commit. The flag is read straight after commit
    // with no wait, so the test relies on completion being reported by the time commit returns.
    buffer->addCompletedHandler(
        [&](mtl::CommandBuffer* done) { completed = done->status() == mtl::CommandBuffer::Status::Completed; });
    buffer->commit();
    EXPECT_TRUE(completed);
    EXPECT_TRUE(drawable->isPresented()) << "presenting without a window still completes";

    std::vector<uint8_t> pixels(64 * 32 * 4);
    // A row is 64 * 4 = 256 bytes and the whole image 8192. The loop below looks at the first
    // pixel and the last, at offset 8188, so a clear covering only part of the target is noticed.
    drawable->texture()->getBytes(pixels.data(), 64 * 4, {0, 0, 64, 32});
    // BGRA in memory: blue 0, green 128, red 255.
    for (size_t i : {size_t{0}, pixels.size() - 4}) {
        EXPECT_EQ(pixels[i + 0], 0);
        // 0.5 * 255 is 127.5, which may be stored as 127 or 128.
        EXPECT_NEAR(pixels[i + 1], 128, 1);
        EXPECT_EQ(pixels[i + 2], 255);
        EXPECT_EQ(pixels[i + 3], 255);
    }
    buffer->release();
    drawable->release();
}

TEST_F(MetalLayerTest, UploadedRowsReadBackTopFirst)
{
    mtl::Texture* texture = device->newTexture({mtl::PixelFormat::RGBA8Unorm, 2, 2});
    ASSERT_NE(texture, nullptr);
    const uint8_t rows[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    texture->replaceRegion({0, 0, 2, 2}, rows, 8);
    uint8_t bottomRow[8] = {};
    // The region is x, y, width, height, so this asks for row 1 alone and expects the bytes 9 to
    // 16. If GL's bottom-up row order leaked through, 1 to 8 would come back.
    texture->getBytes(bottomRow, 8, {0, 1, 2, 1});
    EXPECT_EQ(std::vector<uint8_t>(bottomRow, bottomRow + 8), std::vector<uint8_t>(rows + 8, rows + 16));
    texture->release();
}

TEST_F(MetalLayerTest, DrawablesReuseTexturesOnlyOnceReleased)
{
    mtl::Drawable* first = layer->nextDrawable();
    mtl::Drawable* second = layer->nextDrawable();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first->texture(), second->texture()) << "a frame in flight keeps its texture";
    // Kept before the release, since the drawable may not be used after it; the pointer serves
    // only for comparison with the third drawable's texture.
    mtl::Texture* firstTexture = first->texture();
    first->release();
    mtl::Drawable* third = layer->nextDrawable();
    EXPECT_EQ(third->texture(), firstTexture);

    // Two drawables of the old size are still held here. The next one must have the new size, not
    // a pooled 64 by 32 texture.
    layer->setDrawableSize({16, 16});
    mtl::Drawable* resized = layer->nextDrawable();
    EXPECT_EQ(resized->texture()->width(), 16u);
    resized->release();
    third->release();
    second->release();
}

TEST_F(MetalLayerTest, PassWithoutTargetsIsRefused)
{
    mtl::CommandBuffer* buffer = queue->commandBuffer();
    // A descriptor with no attachment gives a null encoder, so callers must test the result before
    // encoding.
    EXPECT_EQ(buffer->renderCommandEncoder(mtl::RenderPassDescriptor{}), nullptr);
    buffer->release();
}

} // namespace

namespace {

// A BGRA texture of one colour, as a drawable holds it.
mtl::Texture* filledTexture(mtl::Device* device, uint32_t width, uint32_t height, const uint8_t bgra[4])
{
    // The caller owns the returned texture and has to release it.
    mtl::Texture* texture = device->newTexture({mtl::PixelFormat::BGRA8Unorm, width, height});
    // Widening the first factor makes the whole product size_t, so it cannot wrap at 32 bits.
    std::vector<uint8_t> bytes(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < bytes.size(); i += 4) {
        std::copy(bgra, bgra + 4, bytes.begin() + static_cast<std::ptrdiff_t>(i));
    }
    texture->replaceRegion({0, 0, width, height}, bytes.data(), width * 4);
    return texture;
}

} // namespace

// Overlays are premultiplied RGBA laid over the BGRA frame, clipped to it,
// top row first; pixels outside them keep the frame.
TEST_F(MetalLayerTest, OverlaysAreBlendedOverTheFrameInPlace)
{
    const uint8_t blue[4] = {255, 0, 0, 255};
    mtl::Texture* texture = filledTexture(device, 8, 4, blue);
    // Opaque red, then half-transparent green (premultiplied), then clear.
    const uint8_t overlay[3 * 4] = {255, 0, 0, 255, 0, 128, 0, 128, 0, 0, 0, 0};
    // The source is asked during compositing and is told the frame's size in pixels. Each entry it
    // adds is x, y, width, height and a pointer to the pixels; the array behind that pointer lives
    // until the end of the test.
    layer->setOverlaySource([&](std::vector<mtl::LayerOverlay>& overlays, double width, double height) {
        EXPECT_EQ(width, 8);
        EXPECT_EQ(height, 4);
        overlays.push_back({1, 2, 3, 1, overlay});
        // Partly outside: its second and third pixels land at (0, 0), (1, 0).
        overlays.push_back({-1, 0, 3, 1, overlay});
    });
    layer->compositeOverlays(texture);
    std::vector<uint8_t> pixels(8 * 4 * 4);
    texture->getBytes(pixels.data(), 8 * 4, {0, 0, 8, 4});
    // Pixel (1, 2) starts at byte (2 * 8 + 1) * 4 = 68. The bytes are widened to int so that a
    // failure prints numbers, not characters.
    auto at = [&](int x, int y) {
        const uint8_t* p = &pixels[(static_cast<size_t>(y) * 8 + x) * 4];
        return std::vector<int>{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(at(1, 2), (std::vector<int>{0, 0, 255, 255}));   // red, as BGRA
    // Premultiplied blending adds the overlay to the frame scaled by 1 - alpha: blue is 0 + 255 *
    // (1 - 128 / 255) = 127, green 128 + 0, and alpha 128 + 127 = 255. Multiplying the overlay by
    // its alpha again would leave green near 64.
    EXPECT_EQ(at(2, 2), (std::vector<int>{127, 128, 0, 255})); // green over blue
    EXPECT_EQ(at(3, 2), (std::vector<int>{255, 0, 0, 255}));   // clear keeps the frame
    // The overlay's red pixel falls at x = -1 and is dropped. If clipping moved the overlay
    // instead of skipping its first column, red would appear here.
    EXPECT_EQ(at(0, 0), (std::vector<int>{127, 128, 0, 255}));
    EXPECT_EQ(at(1, 0), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(at(1, 1), (std::vector<int>{255, 0, 0, 255}));
    // Compositing with no source set has to be accepted as well.
    layer->setOverlaySource(nullptr);
    layer->compositeOverlays(texture);
    texture->release();
}
