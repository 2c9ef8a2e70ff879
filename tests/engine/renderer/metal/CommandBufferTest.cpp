/*
 * Drives the Metal command buffer through whole frames and checks the encoders, viewports,
 * scissors, attachments and buffers that result. The fixture makes a new command buffer for each
 * test, and encoder state is read while the frame is still open. Some tests hold completions back,
 * in place of a slow GPU, to show that three frames may be in flight and that both beginFrame()
 * and destruction wait for older ones.
 */
#include "MetalFixture.h"

#include "renderer/backend/RenderPassDescriptor.h"
#include "renderer/backend/Texture.h"
#include "renderer/backend/TextureDescriptor.h"
#include "renderer/backend/metal/BufferMTL.h"
#include "renderer/backend/metal/TextureToolsMTL.h"

#include "metal/Buffer.h"
#include "metal/RenderCommandEncoder.h"
#include "metal/Texture.h"

#include <chrono>
#include <thread>

namespace kite::test {

namespace {

using namespace kite::backend;

class CommandBufferTest : public MetalFixture {
protected:
    void SetUp() override
    {
        MetalFixture::SetUp();
        commands = static_cast<CommandBufferMTL*>(device->newCommandBuffer());
    }
    void TearDown() override
    {
        // Comes first because releasing the command buffer waits for frames in flight; completions
        // a test left held would block that release for good.
        releaseHeldCompletions();
        // Null when the test has already released the command buffer itself.
        if (commands) {
            commands->release();
        }
        for (TextureBackend* texture : textures) {
            texture->release();
        }
        MetalFixture::TearDown();
    }

    // The texture belongs to the fixture, which releases it in TearDown after the command buffer,
    // so callers must not release it.
    TextureBackend* renderTarget(int width, int height)
    {
        TextureDescriptor descriptor;
        descriptor.textureFormat = PixelFormat::RGBA8888;
        descriptor.textureUsage = TextureUsage::RENDER_TARGET;
        descriptor.width = width;
        descriptor.height = height;
        textures.push_back(device->newTexture(descriptor));
        return textures.back();
    }

    // Counts within the current frame's Metal command buffer, so the count begins again with a new
    // frame.
    size_t encoders() const { return commands->getMTLCommandBuffer()->renderEncoderCount(); }

    CommandBufferMTL* commands = nullptr;
    std::vector<TextureBackend*> textures;
};

TEST_F(CommandBufferTest, EqualPassesShareAnEncoderAndEachChangeStartsOne)
{
    RenderPassDescriptor first;
    RenderPassDescriptor other;
    other.colorAttachmentTexture = renderTarget(4, 4);
    commands->beginFrame();
    commands->beginRenderPass(first);
    commands->endRenderPass();
    // Ending a pass does not yet close it for reuse: an equal descriptor right after it continues
    // the same encoder and the count stays 1.
    commands->beginRenderPass(first);
    EXPECT_EQ(encoders(), 1U);
    commands->beginRenderPass(other);
    EXPECT_EQ(encoders(), 2U);
    commands->beginRenderPass(first);
    EXPECT_EQ(encoders(), 3U) << "switching back starts a new encoder";
    commands->endFrame();

    // A new frame starts a new encoder even for the last frame's pass.
    commands->beginFrame();
    commands->beginRenderPass(first);
    EXPECT_EQ(encoders(), 1U);
    commands->endFrame();
}

TEST_F(CommandBufferTest, ViewportAndScissorCountRowsFromTheTop)
{
    setDrawableSize(800, 1200);
    commands->beginFrame();
    commands->beginRenderPass(RenderPassDescriptor{});
    commands->setViewport(0, 0, 800, 600);
    const ::mtl::Viewport viewport = commands->getRenderCommandEncoder()->viewport();
    // The given y counts from the bottom and Metal's from the top: 1200 - 0 - 600 = 600.
    EXPECT_EQ(viewport.originY, 600);
    EXPECT_EQ(viewport.height, 600);
    EXPECT_EQ(viewport.znear, -1);
    EXPECT_EQ(viewport.zfar, 1);
    // The first argument turns the scissor off, so the four 5s are ignored and the rectangle
    // becomes the whole drawable.
    commands->setScissorRect(false, 5, 5, 5, 5);
    const ::mtl::ScissorRect whole = commands->getRenderCommandEncoder()->scissorRect();
    EXPECT_EQ((std::array<uint32_t, 4>{whole.x, whole.y, whole.width, whole.height}),
              (std::array<uint32_t, 4>{0, 0, 800, 1200}));
    commands->endFrame();
}

TEST_F(CommandBufferTest, ScissorClampTable)
{
    struct Case {
        float x, y, width, height;
        std::array<uint32_t, 4> metal;
    };
    // Expected values are x, top row, width, height. The first rectangle spans 20 to 1020 from the
    // bottom and is cut at 600, which leaves a height of 580 and a top row of 600 - 600 = 0. An
    // origin beyond the target is pulled to its edge with nothing left, as x 900 becomes 800 with
    // width 0, and a negative width becomes 0.
    const Case cases[] = {
        {-10, 20, 50, 1000, {0, 0, 50, 580}}, {900, 10, 50, 50, {800, 540, 0, 50}}, {10, 10, -5, 20, {10, 570, 0, 20}},
        {100, 700, 20, 20, {100, 0, 20, 0}},  {0, 0, 800, 600, {0, 0, 800, 600}},
    };
    for (const Case& c : cases) {
        const ::mtl::ScissorRect rect = CommandBufferMTL::clampScissor(c.x, c.y, c.width, c.height, 800, 600);
        EXPECT_EQ((std::array<uint32_t, 4>{rect.x, rect.y, rect.width, rect.height}), c.metal)
            << c.x << ", " << c.y << ", " << c.width << ", " << c.height;
    }
}

TEST_F(CommandBufferTest, PassWithoutColourHasAnEmptyTargetAndStencilAttachesBoth)
{
    RenderPassDescriptor stencilOnly;
    stencilOnly.needColorAttachment = false;
    stencilOnly.stencilTestEnabled = true;
    commands->beginFrame();
    commands->beginRenderPass(stencilOnly);
    ::mtl::RenderCommandEncoder* encoder = commands->getRenderCommandEncoder();
    ASSERT_NE(encoder, nullptr);
    EXPECT_EQ(encoder->descriptor().colorAttachments[0].texture, nullptr);
    EXPECT_NE(encoder->descriptor().depthAttachment.texture, nullptr);
    // One texture serves both attachments, although the descriptor asks for the stencil test
    // alone.
    EXPECT_EQ(encoder->descriptor().depthAttachment.texture, encoder->descriptor().stencilAttachment.texture);
    commands->setViewport(0, 0, 10, 10);
    // The flip gives 0 - 0 - 10 = -10; the result is not clamped to zero.
    EXPECT_EQ(encoder->viewport().originY, -10) << "a 0-high target";
    commands->endFrame();
}

TEST_F(CommandBufferTest, SharedDepthStencilTextureFollowsTheDrawableSize)
{
    setDrawableSize(16, 16);
    ::mtl::Texture* first = TextureToolsMTL::sharedDepthStencilTexture();
    ASSERT_NE(first, nullptr);
    // The same texture comes back as long as the drawable keeps its size.
    EXPECT_EQ(TextureToolsMTL::sharedDepthStencilTexture(), first);
    // One side grows and the other shrinks, so the texture has to match the new size exactly, not
    // merely be large enough.
    setDrawableSize(32, 8);
    ::mtl::Texture* resized = TextureToolsMTL::sharedDepthStencilTexture();
    ASSERT_NE(resized, nullptr);
    EXPECT_EQ(resized->width(), 32U);
    EXPECT_EQ(resized->height(), 8U);
}

TEST_F(CommandBufferTest, IndexedDrawWithoutIndexBufferIsSkippedAndLoggedOnce)
{
    ::testing::internal::CaptureStderr();
    commands->beginFrame();
    commands->beginRenderPass(RenderPassDescriptor{});
    commands->setIndexBuffer(nullptr);
    commands->drawElements(PrimitiveType::TRIANGLE, IndexFormat::UINT16, 6, 0);
    // The log is compared as a whole, so a second message for this draw, or other output on
    // stderr, would fail the test.
    commands->drawElements(PrimitiveType::TRIANGLE, IndexFormat::UINT16, 6, 0);
    EXPECT_EQ(commands->getRenderCommandEncoder()->drawCount(), 0U);
    commands->endFrame();
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "An indexed draw without an index buffer is skipped\n");
}

TEST_F(CommandBufferTest, FourthFrameWaitsForTheOldestToComplete)
{
    ::mtl::testing::setHoldCompletions(true);
    for (int frame = 0; frame < 3; ++frame) {
        commands->beginFrame();
        commands->endFrame();
    }
    // Each of the three frames has taken one slot, and with completions held none has come back.
    EXPECT_EQ(commands->getFrameSemaphoreValue(), 0);
    EXPECT_EQ(::mtl::testing::heldCompletionCount(), 3U);
    // The frame may only begin after the completion, however the threads
    // are scheduled.
    std::chrono::steady_clock::time_point released;
    std::thread gpu([&released] {
        // The delay gives beginFrame() time to reach its wait. The time is stored before the
        // completion is let go, so a beginFrame() that really waits cannot return earlier than it.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        released = std::chrono::steady_clock::now();
        ::mtl::testing::releaseHeldCompletion();
    });
    commands->beginFrame();
    const auto begun = std::chrono::steady_clock::now();
    // Joining first makes it valid to read the time the other thread wrote.
    gpu.join();
    EXPECT_GE(begun, released);
    EXPECT_EQ(::mtl::testing::heldCompletionCount(), 2U) << "only the oldest frame completed";
    commands->endFrame();
}

TEST_F(CommandBufferTest, FinishedFramesAreServicedBeforeWaiting)
{
    // Frames that completed without anyone waiting never block a frame.
    for (int frame = 0; frame < 10; ++frame) {
        // Ten frames are more than there are slots, so the loop gets through because completed
        // frames hand theirs back.
        commands->beginFrame();
        commands->endFrame();
    }
    EXPECT_EQ(commands->getFrameSemaphoreValue(), CommandBufferMTL::kMaxFramesInFlight);
}

TEST_F(CommandBufferTest, DestroyingWaitsForFramesInFlight)
{
    ::mtl::testing::setHoldCompletions(true);
    commands->beginFrame();
    commands->endFrame();
    commands->beginFrame();
    commands->endFrame();
    ::mtl::testing::setHoldCompletions(false);
    // Two frames are outstanding, so the thread lets two completions go, after about 50 and 100
    // milliseconds, while release() below waits for them.
    std::thread gpu([] {
        for (int i = 0; i < 2; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            ::mtl::testing::releaseHeldCompletion();
        }
    });
    commands->release();
    // Keeps TearDown from releasing the same object a second time.
    commands = nullptr;
    gpu.join();
    EXPECT_EQ(::mtl::testing::heldCompletionCount(), 0U);
}

TEST_F(CommandBufferTest, DynamicBufferRingMovesOncePerFrame)
{
    auto* buffer = static_cast<BufferMTL*>(device->newBuffer(16, BufferType::VERTEX, BufferUsage::DYNAMIC));
    const uint32_t value = 7;
    std::vector<int> written;
    for (int frame = 0; frame < 4; ++frame) {
        commands->beginFrame();
        // Three updates in frame 0 must move the ring a single step. Moving on each update would
        // go 1, 2, 0 and record 0 instead of 1. One update in each later frame then gives 2, 0, 1.
        for (int update = 0; update < (frame == 0 ? 3 : 1); ++update) {
            buffer->updateData(&value, sizeof value);
        }
        written.push_back(buffer->getRingIndex());
        commands->endFrame();
    }
    EXPECT_EQ(written, (std::vector<int>{1, 2, 0, 1}));
    buffer->release();

    auto* fixed = static_cast<BufferMTL*>(device->newBuffer(16, BufferType::INDEX, BufferUsage::STATIC));
    ::mtl::Buffer* only = fixed->getMTLBuffer();
    commands->beginFrame();
    fixed->updateData(&value, sizeof value);
    commands->endFrame();
    // A static buffer is updated in place, so the storage pointer taken before the frame still
    // matches.
    EXPECT_EQ(fixed->getMTLBuffer(), only);
    // Copying from inside its own storage works.
    fixed->updateSubData(static_cast<const unsigned char*>(only->contents()), 4, 8);
    // The source, bytes 0 to 7, overlaps the target, bytes 4 to 11. The 7 in the first word has to
    // arrive in the second, so the copy must cope with overlap.
    EXPECT_EQ(static_cast<const uint32_t*>(only->contents())[1], value);
    fixed->release();
}

} // namespace

} // namespace kite::test
