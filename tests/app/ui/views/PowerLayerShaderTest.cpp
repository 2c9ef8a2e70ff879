/*
 * Renders vertices through the power trace's shader pair with Metal, reads the target back and
 * checks single pixels, then checks what is printed for a shader file that does not translate.
 * Each draw() builds its own program state, pipeline and vertex buffer, clears to black in one
 * pass, draws in a second and returns the captured bytes. Objects made on the way go through
 * keep(), and TearDown() releases them before the base fixture is torn down. The damaged-file test
 * draws nothing: it loads the same pair twice from a temporary folder and counts the messages on
 * stderr.
 */
#include "../../../engine/renderer/metal/MetalFixture.h"
#include "../../../support/SourceResources.h"

#include "base/AutoreleasePool.h"
#include "platform/FileUtils.h"
#include "renderer/backend/BlendState.h"
#include "renderer/backend/ProgramState.h"
#include "renderer/backend/RenderPassDescriptor.h"
#include "renderer/backend/RenderPipeline.h"
#include "renderer/backend/VertexLayout.h"
#include "renderer/backend/metal/ProgramMTL.h"
#include "ui/views/common/ShaderFiles.h"

#include "../../../support/KeptSearchPaths.h"
#include "../../../support/TempFolder.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kite::test {

namespace {

using namespace kite::backend;

// The Metal environment of this test program is registered once, beside
// the heat-map shader's test; a second one would tear the layer down twice.

constexpr size_t side = 16;
// With this matrix the vertices reach the target as given, so the tests can state them directly in
// normalised device coordinates.
constexpr float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Normalised device coordinates of a pixel's centre, the top row first.
std::array<float, 2> centreOf(size_t x, size_t y)
{
    const float half = static_cast<float>(side) / 2.0f;
    // The 0.5 moves from a pixel's corner to its centre, and y is turned over because rows count
    // downwards while device y points up. Pixel (5, 5) gives x = 5.5 / 8 - 1 = -0.3125 and y = 1 -
    // 5.5 / 8 = 0.3125.
    return {(static_cast<float>(x) + 0.5f) / half - 1.0f, 1.0f - (static_cast<float>(y) + 0.5f) / half};
}

// Draws vertices through the power trace's shader pair, the way the layer
// sets it up (two floats per vertex, u_MVPMatrix, u_color, blending by the
// source alpha), over opaque black, and captures the 16 x 16 target.
class PowerLayerShaderTest : public MetalFixture {
protected:
    void SetUp() override
    {
        MetalFixture::SetUp();
        setDrawableSize(side, side);
    }

    void TearDown() override
    {
        // The order matters: kept objects go first, then whatever waits in the autorelease pool,
        // and only then the base fixture. The list needs no clearing, since googletest makes a new
        // fixture object for each test.
        for (Ref* object : held)
            object->release();
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        MetalFixture::TearDown();
    }

    template <typename T>
    T* keep(T* object)
    {
        // Takes over the caller's one reference, which TearDown() gives back; keeping the same
        // object twice would release it twice.
        held.push_back(object);
        return object;
    }

    ProgramState* powerProgram()
    {
        return keep(new ProgramState(sourceResourceText("shaders/PowerLayerShader.vsh"),
                                     sourceResourceText("shaders/PowerLayerShader.fsh")));
    }

    // Takes x, y pairs and returns four bytes per pixel, top row first. The result stays empty if
    // no pixels of the expected size arrive, so callers must assert its size before they index it.
    std::vector<unsigned char> draw(PrimitiveType primitive, const std::vector<float>& vertices,
                                    std::array<float, 4> colour)
    {
        ProgramState* state = powerProgram();
        state->setUniform(state->getUniformLocation("u_MVPMatrix"), identity, sizeof identity);
        state->setUniform(state->getUniformLocation("u_color"), colour.data(), sizeof colour);
        VertexLayout layout;
        // The location is looked up in the compiled program rather than assumed; at() throws if
        // the shader has no active a_position.
        layout.setAttribute("a_position",
                            static_cast<uint32_t>(state->getProgram()->getActiveAttributes().at("a_position").location),
                            VertexFormat::FLOAT2, 0, false);
        // The stride in bytes: two floats of four bytes, with no gap between vertices.
        layout.setLayout(8);
        BlendDescriptor blend;
        blend.blendEnabled = true;
        // With colour (0, 1, 0, 0.5) over black, green becomes 1 x 0.5 + 0 x 0.5 = 0.5, which is
        // the 128 expected of the line.
        blend.sourceRGBBlendFactor = blend.sourceAlphaBlendFactor = BlendFactor::SRC_ALPHA;
        blend.destinationRGBBlendFactor = blend.destinationAlphaBlendFactor = BlendFactor::ONE_MINUS_SRC_ALPHA;
        RenderPipelineDescriptor descriptor;
        descriptor.programState = state;
        descriptor.blendState = device->createBlendState(blend);
        descriptor.vertexLayouts = std::make_shared<std::vector<VertexLayout>>(1, layout);
        RenderPipeline* pipeline = keep(device->newRenderPipeline(descriptor));
        Buffer* buffer =
            keep(device->newBuffer(vertices.size() * sizeof(float), BufferType::VERTEX, BufferUsage::STATIC));
        buffer->updateData(vertices.data(), vertices.size() * sizeof(float));

        auto* commands = keep(device->newCommandBuffer());
        commands->beginFrame();
        // This pass only clears; the drawing pass below starts from a default descriptor and so
        // draws over the black left here.
        RenderPassDescriptor clear;
        clear.needClearColor = true;
        clear.clearColorValue = {0, 0, 0, 1};
        commands->beginRenderPass(clear);
        commands->endRenderPass();
        commands->beginRenderPass(RenderPassDescriptor{});
        commands->setViewport(0, 0, side, side);
        // The scissor test is off, so the empty rectangle clips nothing.
        commands->setScissorRect(false, 0, 0, 0, 0);
        commands->setRenderPipeline(pipeline);
        commands->setVertexBuffer(0, buffer);
        commands->setProgramState(state);
        commands->drawArrays(primitive, 0, vertices.size() / 2);
        commands->endRenderPass();
        std::vector<unsigned char> captured;
        // The callback writes to a local by reference, so draw() must not return before it has
        // run; hence the wait after endFrame().
        commands->captureScreen([&](const unsigned char* pixels, size_t width, size_t height) {
            if (pixels && width == side && height == side)
                captured.assign(pixels, pixels + width * height * 4);
        });
        // Metal allows a layer's texture to be copied from only when it is not framebuffer-only,
        // and the capture needs that copy.
        device->setFrameBufferOnly(false);
        commands->endFrame();
        ::mtl::waitForAllCommandBuffers();
        return captured;
    }

    static std::array<int, 3> rgb(const std::vector<unsigned char>& image, size_t x, size_t y)
    {
        // Pixel (5, 5) starts at byte (5 x 16 + 5) x 4 = 340; the fourth byte, alpha, is left out.
        // Nothing checks the bounds here.
        const unsigned char* p = &image[(y * side + x) * 4];
        return {p[0], p[1], p[2]};
    }

    std::vector<Ref*> held;
};

TEST_F(PowerLayerShaderTest, TranslatesAndCompilesWithTheNamesTheLayerSets)
{
    ProgramState* state = powerProgram();
    auto* program = static_cast<ProgramMTL*>(state->getProgram());
    ASSERT_NE(program, nullptr);
    EXPECT_NE(program->getVertexShader()->getMTLFunction(), nullptr);
    EXPECT_NE(program->getFragmentShader()->getMTLFunction(), nullptr);
    for (const char* name : {"u_MVPMatrix", "u_color"})
        EXPECT_GE(state->getUniformLocation(name).location, 0) << name;
    EXPECT_TRUE(program->getActiveAttributes().count("a_position"));
}

// Half-transparent green over black: the line strip's row and nothing
// beside it, then a dot of three by three pixels.
TEST_F(PowerLayerShaderTest, DrawsALineStripAndThreePixelDotsInTheTraceColour)
{
    const auto left = centreOf(0, 10);
    const auto right = centreOf(side - 1, 10);
    // The ends lie 0.1, or 0.8 of a pixel, beyond the outer pixels' centres and so just off the
    // target. The vertex in the middle makes it a strip of two segments.
    const std::vector<unsigned char> line =
        draw(PrimitiveType::LINE_STRIP, {left[0] - 0.1f, left[1], 0.0f, left[1], right[0] + 0.1f, right[1]},
             {0, 1, 0, 0.5f});
    ASSERT_EQ(line.size(), side * side * 4);
    savePNG("power_trace_line", line.data(), side, side);
    for (size_t x = 1; x + 1 < side; ++x) {
        // Half of 255 is 127.5, so the tolerance of 1 accepts rounding either way.
        EXPECT_NEAR(rgb(line, x, 10)[1], 128, 1) << x;
        EXPECT_EQ(rgb(line, x, 10)[0], 0);
        EXPECT_EQ(rgb(line, x, 9), (std::array<int, 3>{0, 0, 0})) << x;
        EXPECT_EQ(rgb(line, x, 11), (std::array<int, 3>{0, 0, 0})) << x;
    }

    const auto dot = centreOf(5, 5);
    const std::vector<unsigned char> dots = draw(PrimitiveType::POINT, {dot[0], dot[1]}, {1, 1, 0, 1});
    ASSERT_EQ(dots.size(), side * side * 4);
    savePNG("power_trace_dot", dots.data(), side, side);
    // Looks at five by five pixels round the dot, so the ring just outside the expected three by
    // three must still be black.
    for (size_t y = 3; y <= 7; ++y)
        for (size_t x = 3; x <= 7; ++x) {
            const bool inside = x >= 4 && x <= 6 && y >= 4 && y <= 6;
            EXPECT_EQ(rgb(dots, x, y), inside ? (std::array<int, 3>{255, 255, 0}) : (std::array<int, 3>{0, 0, 0}))
                << x << ", " << y;
        }
}

// A damaged shader file (random bytes where the source was): the launch
// names the file with the translator's message, once however often the file
// is loaded, and never prints the bytes themselves.
TEST_F(PowerLayerShaderTest, AShaderThatDoesNotTranslateIsNamedOnceWithoutItsBytes)
{
    // The failure is said once per run and per file name: a name of this
    // run's own keeps a repeated run of the test from meeting it said.
    static int runs = 0;
    const std::string damagedFile = "shaders/Damaged" + std::to_string(++runs) + ".vsh";
    TempFolder folder;
    const char damaged[] = "\x7f\x01garbled-bytes\xff\xfe\x00tail";
    // The length is passed because the bytes contain a zero, at which a plain C string would end;
    // the 1 taken off is the literal's own terminator.
    folder.write(damagedFile, std::string(damaged, sizeof damaged - 1));
    // The fragment shader is the real one, so only the vertex file can fail.
    folder.write("shaders/PowerLayerShader.fsh", sourceResourceText("shaders/PowerLayerShader.fsh"));
    std::optional<KeptSearchPaths> kept{std::in_place};
    FileUtils::getInstance()->setSearchPaths({folder.path()});
    testing::internal::CaptureStderr();
    const ShaderSources first = loadShaderSources(damagedFile, "shaders/PowerLayerShader.fsh");
    const ShaderSources second = loadShaderSources(damagedFile, "shaders/PowerLayerShader.fsh");
    const std::string said = testing::internal::GetCapturedStderr();
    kept.reset();
    // The file counts as found although it does not translate.
    EXPECT_TRUE(first.found);
    EXPECT_EQ(first.vertex, second.vertex);
    size_t named = 0;
    const std::string naming = "The shader " + damagedFile + " does not translate: ";
    for (size_t at = said.find(naming); at != std::string::npos; at = said.find(naming, at + 1))
        ++named;
    EXPECT_EQ(named, 1u) << said;
    // The explicit length 4 keeps the zero byte in the set of characters searched for.
    EXPECT_EQ(said.find_first_of(std::string("\x7f\xff\xfe\x00", 4)), std::string::npos) << said;
    EXPECT_EQ(said.find("tail"), std::string::npos) << "nothing of the source past its first token: " << said;
    EXPECT_EQ(said.find("PowerLayerShader.fsh"), std::string::npos) << "the sound file is not named: " << said;
}

} // namespace

} // namespace kite::test
