/*
 * Renders small known pictures through the backend and checks the pixels read back, so shaders,
 * vertex layouts, blending, textures and capture are tested together. Two tests build a program
 * state, a vertex buffer and a pipeline with the fixture's helpers and hand them to
 * drawAndCapture, which records a frame, ends it and waits for its completion before the bytes are
 * looked at. The third reads a texture directly. Objects given to keep stay alive until TearDown,
 * after the commands that use them are done. The pixel arithmetic relies on the 8 by 8 drawable
 * set by the base fixture.
 */
#include "MetalFixture.h"

#include "base/AutoreleasePool.h"
#include "renderer/backend/BlendState.h"
#include "renderer/backend/BuiltinShaders.h"
#include "renderer/backend/Program.h"
#include "renderer/backend/ProgramState.h"
#include "renderer/backend/RenderPassDescriptor.h"
#include "renderer/backend/RenderPipeline.h"
#include "renderer/backend/Texture.h"
#include "renderer/backend/TextureDescriptor.h"
#include "renderer/backend/VertexLayout.h"

#include <array>
#include <cstring>
#include <memory>

namespace kite::test {

namespace {

using namespace kite::backend;

// With the identity, vertex positions are clip coordinates already: x from -1 to 1 spans the
// target from left to right, y from 1 to -1 from top to bottom.
constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// One draw of a triangle strip through a built-in program, in a frame that
// first clears the drawable to opaque black, then captures it.
class DrawingTest : public MetalFixture {
protected:
    void TearDown() override
    {
        for (Ref* object : held) {
            object->release();
        }
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        MetalFixture::TearDown();
    }

    // Takes over the caller's reference and returns the same pointer, so it can wrap the creating
    // call. An autoreleased object, such as a blend state, must not be passed: it would be
    // released twice.
    template <typename T>
    T* keep(T* object)
    {
        held.push_back(object);
        return object;
    }

    ProgramState* programState(const char* vertex, const char* fragment)
    {
        auto* state = keep(new ProgramState(vertex, fragment));
        state->setUniform(state->getUniformLocation("u_MVPMatrix"), kIdentity, sizeof kIdentity);
        return state;
    }

    Buffer* vertices(const void* data, size_t size)
    {
        Buffer* buffer = keep(device->newBuffer(size, BufferType::VERTEX, BufferUsage::STATIC));
        buffer->updateData(data, size);
        return buffer;
    }

    // A null blend stands for no blend state, which leaves blending off.
    RenderPipeline* pipeline(ProgramState* state, const VertexLayout& layout, BlendState* blend)
    {
        RenderPipelineDescriptor descriptor;
        descriptor.programState = state;
        descriptor.blendState = blend;
        descriptor.vertexLayouts = std::make_shared<std::vector<VertexLayout>>(1, layout);
        return keep(device->newRenderPipeline(descriptor));
    }

    // The captured drawable, RGBA rows from the top.
    std::vector<unsigned char> drawAndCapture(RenderPipeline* renderPipeline, ProgramState* state, Buffer* buffer)
    {
        auto* commands = keep(device->newCommandBuffer());
        commands->beginFrame();
        RenderPassDescriptor clear;
        clear.needClearColor = true;
        clear.clearColorValue = {0, 0, 0, 1};
        commands->beginRenderPass(clear);
        commands->endRenderPass();
        // A default descriptor asks for no clear, so this pass draws over the black left by the
        // first one.
        commands->beginRenderPass(RenderPassDescriptor{});
        commands->setViewport(0, 0, 8, 8);
        commands->setScissorRect(false, 0, 0, 0, 0);
        commands->setRenderPipeline(renderPipeline);
        commands->setVertexBuffer(0, buffer);
        commands->setProgramState(state);
        // Four vertices of a strip make two triangles that share an edge, together a rectangle.
        commands->drawArrays(PrimitiveType::TRIANGLE_STRIP, 0, 4);
        commands->endRenderPass();
        std::vector<unsigned char> captured;
        size_t capturedWidth = 0;
        // The callback writes to locals by reference, so the wait after endFrame must come before
        // the return. If no pixels arrive, the vector stays empty and the callers' size check
        // fails.
        commands->captureScreen([&](const unsigned char* pixels, size_t width, size_t height) {
            if (pixels) {
                captured.assign(pixels, pixels + width * height * 4);
                capturedWidth = width;
            }
        });
        // Metal does not let a framebuffer-only texture be copied from, so the capture needs this
        // switched off.
        device->setFrameBufferOnly(false);
        commands->endFrame();
        ::mtl::waitForAllCommandBuffers();
        EXPECT_EQ(capturedWidth, 8U);
        return captured;
    }

    // Four bytes a pixel and 8 pixels a row: (3, 1) starts at byte (1 * 8 + 3) * 4 = 44. Nothing
    // is bounds-checked, so callers first assert the image's size.
    static std::array<int, 4> pixel(const std::vector<unsigned char>& image, size_t x, size_t y)
    {
        const unsigned char* p = &image[(y * 8 + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }

    std::vector<Ref*> held;
};

TEST_F(DrawingTest, HalfRedOverBlackReadsBackExactlyAndTopRowFirst)
{
    ProgramState* state = programState(BuiltinShaders::colorVertex, BuiltinShaders::colorFragment);
    // The locations are asked from the program, as the shader compiler assigns them; at() throws
    // if an attribute is missing.
    const AttributeBindInfoMap attributes = state->getProgram()->getActiveAttributes();
    VertexLayout layout;
    layout.setAttribute("a_position", static_cast<uint32_t>(attributes.at("a_position").location), VertexFormat::FLOAT2,
                        0, false);
    layout.setAttribute("a_color", static_cast<uint32_t>(attributes.at("a_color").location), VertexFormat::UBYTE4, 8,
                        true);
    // Two floats and four bytes, 8 + 4 = 12, the size of Vertex below.
    layout.setLayout(12);
    // The top half of the target.
    struct Vertex {
        float x, y;
        uint8_t colour[4];
    };
    const Vertex quad[] = {
        {-1, 1, {255, 0, 0, 128}}, {-1, 0, {255, 0, 0, 128}}, {1, 1, {255, 0, 0, 128}}, {1, 0, {255, 0, 0, 128}}};
    BlendDescriptor blend;
    blend.blendEnabled = true;
    blend.sourceRGBBlendFactor = BlendFactor::SRC_ALPHA;
    blend.destinationRGBBlendFactor = BlendFactor::ONE_MINUS_SRC_ALPHA;
    RenderPipeline* renderPipeline = pipeline(state, layout, device->createBlendState(blend));

    const std::vector<unsigned char> image = drawAndCapture(renderPipeline, state, vertices(quad, sizeof quad));
    ASSERT_EQ(image.size(), 8U * 8U * 4U);
    savePNG("metal_half_red", image.data(), 8, 8);
    // The source counts 128/255 and the black target the rest: 255 * 128/255 + 0 = 128. Alpha is
    // left out, since it has factors of its own that this test does not set.
    EXPECT_EQ((std::array<int, 3>{pixel(image, 3, 1)[0], pixel(image, 3, 1)[1], pixel(image, 3, 1)[2]}),
              (std::array<int, 3>{128, 0, 0}));
    // Row 6 lies in the lower half, which the quad leaves alone. An image delivered bottom row
    // first would show red here.
    EXPECT_EQ(pixel(image, 3, 6), (std::array<int, 4>{0, 0, 0, 255}));
    EXPECT_TRUE(layer()->framebufferOnly()) << "the capture sets the layer back to framebuffer-only";
}

TEST_F(DrawingTest, TexturedQuadShowsItsTexelsInPlace)
{
    ProgramState* state = programState(BuiltinShaders::textureVertex, BuiltinShaders::textureFragment);
    TextureDescriptor descriptor;
    descriptor.textureFormat = PixelFormat::RGBA8888;
    descriptor.width = 2;
    descriptor.height = 2;
    auto* texture = keep(static_cast<Texture2DBackend*>(device->newTexture(descriptor)));
    const uint8_t texels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    texture->updateData(texels, 2, 2, 0);
    state->setTexture(state->getUniformLocation("u_texture"), 0, texture);
    const AttributeBindInfoMap attributes = state->getProgram()->getActiveAttributes();
    VertexLayout layout;
    layout.setAttribute("a_position", static_cast<uint32_t>(attributes.at("a_position").location), VertexFormat::FLOAT2,
                        0, false);
    layout.setAttribute("a_texCoord", static_cast<uint32_t>(attributes.at("a_texCoord").location), VertexFormat::FLOAT2,
                        8, false);
    layout.setLayout(16);
    // Position and texture coordinate by turns. The top vertices have v = 0, so the first row of
    // texels, red and green, appears at the top.
    const float quad[] = {-1, 1, 0, 0, -1, -1, 0, 1, 1, 1, 1, 0, 1, -1, 1, 1};
    RenderPipeline* renderPipeline = pipeline(state, layout, nullptr);

    const std::vector<unsigned char> image = drawAndCapture(renderPipeline, state, vertices(quad, sizeof quad));
    ASSERT_EQ(image.size(), 8U * 8U * 4U);
    savePNG("metal_textured_quad", image.data(), 8, 8);
    // The points lie near the corners, beyond the texel centres: pixel 1 samples at 1.5/8 =
    // 0.1875, outside the centre at 0.25, so even linear filtering gives the pure colour when
    // coordinates are clamped to the edge.
    EXPECT_EQ(pixel(image, 1, 1), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(pixel(image, 6, 1), (std::array<int, 4>{0, 255, 0, 255}));
    EXPECT_EQ(pixel(image, 1, 6), (std::array<int, 4>{0, 0, 255, 255}));
    EXPECT_EQ(pixel(image, 6, 6), (std::array<int, 4>{255, 255, 255, 255}));
}

TEST_F(DrawingTest, GetBytesDeliversRowsInTheAskedOrder)
{
    TextureDescriptor descriptor;
    descriptor.textureFormat = PixelFormat::BGRA8888;
    descriptor.width = 1;
    descriptor.height = 2;
    auto* texture = keep(static_cast<Texture2DBackend*>(device->newTexture(descriptor)));
    // BGRA in memory: a red top row and a blue bottom row.
    const uint8_t texels[] = {0, 0, 255, 255, 255, 0, 0, 255};
    texture->updateData(texels, 1, 2, 0);
    for (const bool flip : {false, true}) {
        std::vector<unsigned char> rows;
        texture->getBytes(0, 0, 1, 2, flip, [&](const unsigned char* pixels, size_t width, size_t height) {
            rows.assign(pixels, pixels + width * height * 4);
        });
        ::mtl::waitForAllCommandBuffers();
        // One by two pixels of four bytes; the assertion also guards the indexing below.
        ASSERT_EQ(rows.size(), 8U);
        // Delivered as RGBA: red is (255, 0, 0), blue (0, 0, 255).
        const std::array<int, 3> first{rows[0], rows[1], rows[2]};
        // With flip the top row comes first, without it the bottom row, so the red and the blue
        // trade places between the two rounds.
        EXPECT_EQ(first, flip ? (std::array<int, 3>{255, 0, 0}) : (std::array<int, 3>{0, 0, 255})) << flip;
    }
}

} // namespace

} // namespace kite::test
