/*
 * Renders into an 8 by 8 texture through the mtl classes and checks the pixels read back, along
 * with how held completions and failed shader builds behave. In the fixture, compile turns GLSL
 * into a function by way of glslopt, pipeline joins two functions into a state, and beginPass
 * opens an encoder to which a test adds fragment inputs and a draw. Encoding ends before the
 * buffer is committed, and readBack comes last. Tests release what they create; TearDown releases
 * the fixture's own objects.
 */
#include "metal/Buffer.h"
#include "metal/CommandBuffer.h"
#include "metal/CommandQueue.h"
#include "metal/DepthStencil.h"
#include "metal/Device.h"
#include "metal/Library.h"
#include "metal/RenderCommandEncoder.h"
#include "metal/RenderPipeline.h"
#include "metal/Sampler.h"
#include "metal/Texture.h"

#include "glslopt/Translator.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// u_depth reaches gl_Position.z with w at 1, so the value a test sets is the depth before the
// viewport mapping.
constexpr const char* kVertex = R"(
attribute vec2 a_position;
attribute vec2 a_texCoord;
uniform float u_depth;
varying vec2 v_texCoord;
void main() { gl_Position = vec4(a_position, u_depth, 1.0); v_texCoord = a_texCoord; }
)";

constexpr const char* kColourFragment = R"(
precision lowp float;
uniform vec4 u_color;
void main() { gl_FragColor = u_color; }
)";

constexpr const char* kTextureFragment = R"(
precision lowp float;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
void main() { gl_FragColor = texture2D(u_texture, v_texCoord); }
)";

// Draws through the whole shim: translated shaders, a pipeline, uniform
// bytes, a vertex buffer, a pass into an offscreen texture, read back.
class DrawTest : public ::testing::Test {
protected:
    // With 8 columns the quad's right edge, x = 0, falls exactly between columns 3 and 4, so no
    // pixel is partly covered.
    static constexpr uint32_t kSize = 8;

    void SetUp() override
    {
        device = mtl::createSystemDefaultDevice();
        // When this fails, googletest skips the test body but still calls TearDown, which is why
        // that checks for null.
        ASSERT_NE(device, nullptr);
        queue = device->newCommandQueue();
        target =
            device->newTexture(mtl::TextureDescriptor::texture2D(mtl::PixelFormat::RGBA8Unorm, kSize, kSize, false));
        // A quad over the left half, texture coordinates (0,0) at the top.
        const float quad[] = {-1, 1, 0, 0, -1, -1, 0, 1, 0, 1, 1, 0, 0, -1, 1, 1};
        // Four vertices of 16 bytes, ordered top left, bottom left, top right, bottom right, so
        // that a strip of 4 fills the rectangle.
        vertices = device->newBufferWithLength(sizeof quad, 0);
        std::memcpy(vertices->contents(), quad, sizeof quad);
    }
    void TearDown() override
    {
        for (mtl::Object* object : std::initializer_list<mtl::Object*>{vertices, target, queue, device}) {
            if (object) {
                object->release();
            }
        }
    }

    // Translates and compiles one shader and returns its entry function, which the caller
    // releases, or null when the library does not compile. The entry is xlatMtlMain1 for a vertex
    // shader and xlatMtlMain2 for a fragment shader.
    mtl::Function* compile(glslopt::ShaderType type, const char* source)
    {
        glslopt::Context* context = glslopt::initialize(glslopt::Target::Metal);
        glslopt::Shader* shader = glslopt::optimize(context, type, source, 0);
        std::string error;
        // The translated text comes from the shader, so the library is built before shaderDelete.
        mtl::Library* library = device->newLibraryWithSource(glslopt::getOutput(shader), error);
        // ASSERT_NE cannot be used in a function that returns a value; the check below returns
        // early instead, once the translator's objects are freed.
        EXPECT_NE(library, nullptr) << error;
        glslopt::shaderDelete(shader);
        glslopt::cleanup(context);
        if (!library) {
            return nullptr;
        }
        mtl::Function* function =
            library->newFunctionWithName(type == glslopt::ShaderType::Vertex ? "xlatMtlMain1" : "xlatMtlMain2");
        library->release();
        return function;
    }

    // Builds a state from kVertex and the given fragment source; the caller releases it. The two
    // functions are released here as soon as the state is made, so drawing must not need these
    // references.
    mtl::RenderPipelineState* pipeline(const char* fragment, bool blend)
    {
        mtl::RenderPipelineDescriptor descriptor;
        descriptor.vertexFunction = compile(glslopt::ShaderType::Vertex, kVertex);
        descriptor.fragmentFunction = compile(glslopt::ShaderType::Fragment, fragment);
        descriptor.vertexDescriptor.attributes[0] = {mtl::VertexFormat::Float2, 0, 0};
        // Position is the first 8 bytes of each 16-byte vertex and the texture coordinates are the
        // next 8, matching the quad in SetUp.
        descriptor.vertexDescriptor.attributes[1] = {mtl::VertexFormat::Float2, 8, 0};
        descriptor.vertexDescriptor.layouts[0].stride = 16;
        auto& colour = descriptor.colorAttachments[0];
        colour.pixelFormat = mtl::PixelFormat::RGBA8Unorm;
        colour.blendingEnabled = blend;
        colour.sourceRGBBlendFactor = mtl::BlendFactor::SourceAlpha;
        colour.destinationRGBBlendFactor = mtl::BlendFactor::OneMinusSourceAlpha;
        std::string error;
        mtl::RenderPipelineState* state = device->newRenderPipelineStateWithDescriptor(descriptor, error);
        EXPECT_NE(state, nullptr) << error;
        descriptor.vertexFunction->release();
        descriptor.fragmentFunction->release();
        return state;
    }

    // Opens a pass that clears the target to opaque black, with the quad at buffer index 0 and
    // u_depth at index 1. The caller still sets the fragment inputs, draws and ends the encoding.
    mtl::RenderCommandEncoder* beginPass(mtl::CommandBuffer* buffer, mtl::RenderPipelineState* state)
    {
        mtl::RenderPassDescriptor pass;
        pass.colorAttachments[0].texture = target;
        pass.colorAttachments[0].loadAction = mtl::LoadAction::Clear;
        pass.colorAttachments[0].clearColor = {0, 0, 0, 1};
        mtl::RenderCommandEncoder* encoder = buffer->renderCommandEncoder(pass);
        encoder->setRenderPipelineState(state);
        encoder->setVertexBuffer(vertices, 0, 0);
        const float depth = 0.5F;
        encoder->setVertexBytes(&depth, sizeof depth, 1);
        return encoder;
    }

    // Gives 256 bytes of RGBA, top row first: pixel (x, y) starts at (y * 8 + x) * 4.
    std::vector<uint8_t> readBack()
    {
        std::vector<uint8_t> pixels(kSize * kSize * 4);
        target->getBytes(pixels.data(), kSize * 4, {0, 0, kSize, kSize});
        return pixels;
    }

    mtl::Device* device = nullptr;
    mtl::CommandQueue* queue = nullptr;
    mtl::Texture* target = nullptr;
    mtl::Buffer* vertices = nullptr;
};

TEST_F(DrawTest, BlendedUniformColourCoversItsQuadOnly)
{
    mtl::RenderPipelineState* state = pipeline(kColourFragment, true);
    ASSERT_NE(state, nullptr);
    mtl::CommandBuffer* buffer = queue->commandBuffer();
    mtl::RenderCommandEncoder* encoder = beginPass(buffer, state);
    // Source-alpha blending over black gives red 1 * 128/255 + 0 * 127/255, which is stored as
    // 128.
    const float red[] = {1, 0, 0, 128.0F / 255.0F};
    encoder->setFragmentBytes(red, sizeof red, 1);
    encoder->drawPrimitives(mtl::PrimitiveType::TriangleStrip, 0, 4);
    encoder->endEncoding();
    buffer->commit();
    buffer->waitUntilCompleted();
    const std::vector<uint8_t> pixels = readBack();
    // Row 2, column 1 lies within the quad's columns 0 to 3, at byte 68; column 6, at byte 88,
    // lies outside and keeps the clear colour.
    const uint8_t* inside = &pixels[(2 * kSize + 1) * 4];
    const uint8_t* outside = &pixels[(2 * kSize + 6) * 4];
    EXPECT_EQ((std::array<int, 3>{inside[0], inside[1], inside[2]}), (std::array<int, 3>{128, 0, 0}));
    EXPECT_EQ((std::array<int, 3>{outside[0], outside[1], outside[2]}), (std::array<int, 3>{0, 0, 0}));
    buffer->release();
    state->release();
}

TEST_F(DrawTest, TexelsKeepTheirRowsAndA8SamplesAsAlpha)
{
    mtl::RenderPipelineState* state = pipeline(kTextureFragment, false);
    ASSERT_NE(state, nullptr);
    // 1 x 2: a red top row and a green bottom row, in BGRA memory order.
    mtl::Texture* texture =
        device->newTexture(mtl::TextureDescriptor::texture2D(mtl::PixelFormat::BGRA8Unorm, 1, 2, false));
    const uint8_t texels[] = {0, 0, 255, 255, 0, 255, 0, 255};
    texture->replaceRegion({0, 0, 1, 2}, texels, 4);
    mtl::SamplerState* sampler = device->newSamplerStateWithDescriptor({});
    mtl::CommandBuffer* buffer = queue->commandBuffer();
    mtl::RenderCommandEncoder* encoder = beginPass(buffer, state);
    encoder->setFragmentTexture(texture, 0);
    encoder->setFragmentSamplerState(sampler, 0);
    encoder->drawPrimitives(mtl::PrimitiveType::TriangleStrip, 0, 4);
    encoder->endEncoding();
    buffer->commit();
    buffer->waitUntilCompleted();
    const std::vector<uint8_t> pixels = readBack();
    // Row 0 samples at v = 1/16, in the red top texel, and row 7 at v = 15/16, in the green one. A
    // flipped image would swap them.
    EXPECT_EQ(pixels[0], 255);
    EXPECT_EQ(pixels[1], 0);
    const size_t bottom = ((kSize - 1) * kSize) * 4;
    EXPECT_EQ(pixels[bottom], 0);
    EXPECT_EQ(pixels[bottom + 1], 255);

    mtl::Texture* alpha = device->newTexture(mtl::TextureDescriptor::texture2D(mtl::PixelFormat::A8Unorm, 1, 1, false));
    const uint8_t value = 200;
    alpha->replaceRegion({0, 0, 1, 1}, &value, 1);
    mtl::CommandBuffer* second = queue->commandBuffer();
    encoder = beginPass(second, state);
    encoder->setFragmentTexture(alpha, 0);
    encoder->setFragmentSamplerState(sampler, 0);
    encoder->drawPrimitives(mtl::PrimitiveType::TriangleStrip, 0, 4);
    encoder->endEncoding();
    second->commit();
    second->waitUntilCompleted();
    const std::vector<uint8_t> alphaPixels = readBack();
    // An A8 texel samples as (0, 0, 0, a). With blending off it replaces the clear colour, so
    // alpha is 200 and not the 255 of the clear.
    EXPECT_EQ((std::array<int, 4>{alphaPixels[0], alphaPixels[1], alphaPixels[2], alphaPixels[3]}),
              (std::array<int, 4>{0, 0, 0, 200}));
    for (mtl::Object* object : std::initializer_list<mtl::Object*>{second, alpha, buffer, sampler, texture, state}) {
        object->release();
    }
}

// Metal's viewport maps normalised depth into [near, far] = [-1, 1], and
// the depth buffer then holds the result clamped to [0, 1]: depths 0.3 and
// 0.2 both store 0, so a second quad at 0.2 fails a LESS test. Taken as
// OpenGL would take them, 0.2 would win.
TEST_F(DrawTest, DepthTestedDrawsUseMetalsDepthMapping)
{
    mtl::RenderPipelineState* state = pipeline(kColourFragment, false);
    ASSERT_NE(state, nullptr);
    mtl::Texture* depth = device->newTexture(
        mtl::TextureDescriptor::texture2D(mtl::PixelFormat::Depth24Unorm_Stencil8, kSize, kSize, false));
    mtl::DepthStencilDescriptor depthDescriptor;
    depthDescriptor.depthCompareFunction = mtl::CompareFunction::Less;
    depthDescriptor.depthWriteEnabled = true;
    mtl::DepthStencilState* depthState = device->newDepthStencilStateWithDescriptor(depthDescriptor);

    mtl::CommandBuffer* buffer = queue->commandBuffer();
    mtl::RenderPassDescriptor pass;
    pass.colorAttachments[0].texture = target;
    pass.colorAttachments[0].loadAction = mtl::LoadAction::Clear;
    pass.depthAttachment.texture = depth;
    pass.depthAttachment.loadAction = mtl::LoadAction::Clear;
    pass.depthAttachment.clearDepth = 1.0;
    mtl::RenderCommandEncoder* encoder = buffer->renderCommandEncoder(pass);
    encoder->setRenderPipelineState(state);
    // Depth becomes -1 + 2 * z: 0.3 gives -0.4 and 0.2 gives -0.6, both clamped to 0. The first
    // draw passes against the cleared 1.0; the second fails because 0 is not less than 0.
    encoder->setViewport({0, 0, kSize, kSize, -1.0, 1.0});
    encoder->setDepthStencilState(depthState);
    encoder->setVertexBuffer(vertices, 0, 0);
    const float depths[] = {0.3F, 0.2F};
    const float colours[2][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}};
    for (int i = 0; i < 2; ++i) {
        // Both draws use index 1 within one pass, so each must keep the bytes set just before it.
        encoder->setVertexBytes(&depths[i], sizeof(float), 1);
        encoder->setFragmentBytes(colours[i], sizeof colours[i], 1);
        encoder->drawPrimitives(mtl::PrimitiveType::TriangleStrip, 0, 4);
    }
    encoder->endEncoding();
    buffer->commit();
    const std::vector<uint8_t> pixels = readBack();
    EXPECT_EQ(pixels[0], 255);
    EXPECT_EQ(pixels[1], 0);
    for (mtl::Object* object : std::initializer_list<mtl::Object*>{buffer, depthState, depth, state}) {
        object->release();
    }
}

TEST_F(DrawTest, HeldCompletionsWaitForTheirRelease)
{
    mtl::testing::setHoldCompletions(true);
    mtl::CommandBuffer* buffer = queue->commandBuffer();
    bool completed = false;
    buffer->addCompletedHandler([&completed](mtl::CommandBuffer*) { completed = true; });
    buffer->commit();
    // Turning the hold off does not let go of the completion already held; that takes
    // releaseHeldCompletion.
    mtl::testing::setHoldCompletions(false);
    mtl::waitForAllCommandBuffers();
    EXPECT_FALSE(completed);
    EXPECT_EQ(mtl::testing::heldCompletionCount(), 1U);
    mtl::testing::releaseHeldCompletion();
    // Must return only after the handler has run, since completed is read right after.
    buffer->waitUntilCompleted();
    EXPECT_TRUE(completed);
    buffer->release();
}

TEST_F(DrawTest, FailedCompilationGivesNoLibrary)
{
    mtl::testing::setFailLibraryCompilation(true);
    std::string error;
    // The source is valid, so the switch is what makes this fail. EXPECT rather than ASSERT lets
    // the test go on to turn the switch off again.
    EXPECT_EQ(device->newLibraryWithSource("#version 450 core\nvoid xlatMtlMain2() {}\nvoid main() {}\n", error),
              nullptr);
    mtl::testing::setFailLibraryCompilation(false);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(device->newLibraryWithSource("#version 450 core\nvoid xlatMtlMain2() { nonsense }\n", error), nullptr);
    EXPECT_FALSE(error.empty()) << "the driver's log";
    // OpenGL counts the closing null byte in a log's length; it must not end up in the string.
    EXPECT_EQ(error.find('\0'), std::string::npos);
}

TEST_F(DrawTest, StagesThatDoNotLinkGiveNoPipelineWithTheDriversLog)
{
    std::string error;
    // Each stage compiles by itself. v_a leaves the vertex shader as a vec2 and enters the
    // fragment shader as a vec3, so the error appears only at linking.
    mtl::Library* vertex = device->newLibraryWithSource(
        "#version 450 core\nout vec2 v_a;\nvoid xlatMtlMain1() { v_a = vec2(0.0); gl_Position = vec4(0.0); }\n"
        "void main() { xlatMtlMain1(); }\n",
        error);
    mtl::Library* fragment = device->newLibraryWithSource(
        "#version 450 core\nin vec3 v_a;\nout vec4 colour;\nvoid xlatMtlMain2() { colour = vec4(v_a, 1.0); }\n"
        "void main() { xlatMtlMain2(); }\n",
        error);
    ASSERT_NE(vertex, nullptr) << error;
    ASSERT_NE(fragment, nullptr) << error;
    mtl::RenderPipelineDescriptor descriptor;
    descriptor.vertexFunction = vertex->newFunctionWithName("xlatMtlMain1");
    descriptor.fragmentFunction = fragment->newFunctionWithName("xlatMtlMain2");
    EXPECT_EQ(device->newRenderPipelineStateWithDescriptor(descriptor, error), nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.find('\0'), std::string::npos);
    descriptor.vertexFunction->release();
    descriptor.fragmentFunction->release();
    vertex->release();
    fragment->release();
}

} // namespace
