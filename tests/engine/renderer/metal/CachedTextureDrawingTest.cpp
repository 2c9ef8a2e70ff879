/*
 * Draws a 2 × 2 texture over an 8 × 8 drawable, reads the frame back and compares it pixel by
 * pixel with four solid 4 × 4 blocks. One test sets up pipeline, vertices and command buffer by
 * hand for a PNG that came through the cache; the other lets a texture draw itself through the
 * director's renderer. Both record their draw first and leave ending the frame to captureFrame,
 * because the capture has to be requested before the frame ends.
 */
#include "MetalFixture.h"

#include "../../../support/RunCommand.h"
#include "../../../support/TempFolder.h"
#include "../../base/DirectorStage.h"

#include "base/AutoreleasePool.h"
#include "renderer/Image.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "renderer/backend/BuiltinShaders.h"
#include "renderer/backend/Program.h"
#include "renderer/backend/ProgramState.h"
#include "renderer/backend/RenderPassDescriptor.h"
#include "renderer/backend/RenderPipeline.h"
#include "renderer/backend/Texture.h"
#include "renderer/backend/VertexLayout.h"

#include <array>
#include <functional>
#include <memory>

namespace kite::test {

namespace {

using namespace kite::backend;

using Pixel = std::array<int, 4>;
using CachedTextureDrawingTest = MetalFixture;

// Indexed by row, then column, from the top. kQuadrantTexels and the pixel list in the Python
// command repeat these colours in the same order, so a change here has to be made there too.
const Pixel kQuadrants[2][2] = {{{255, 0, 0, 255}, {0, 255, 0, 255}}, {{0, 0, 255, 255}, {255, 255, 255, 255}}};
constexpr uint8_t kQuadrantTexels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};

// Checks an 8 × 8 capture, RGBA rows from the top, against the 2 × 2
// quadrants and saves it for a look.
void expectQuadrants(const std::vector<unsigned char>& image, const std::string& name)
{
    // An empty capture stops here, before a pixel is indexed. The assertion leaves this helper
    // alone; the calling test carries on to its releases.
    ASSERT_EQ(image.size(), 8U * 8U * 4U);
    // Saved before the comparison, so a mismatch still leaves a picture.
    savePNG(name, image.data(), 8, 8);
    for (size_t y = 0; y < 8; ++y) {
        for (size_t x = 0; x < 8; ++x) {
            const unsigned char* p = &image[(y * 8 + x) * 4];
            // Integer division turns 0 to 3 into 0 and 4 to 7 into 1: the pixel at x 5, y 2 is
            // compared with kQuadrants[0][1], green.
            EXPECT_EQ((Pixel{p[0], p[1], p[2], p[3]}), kQuadrants[y / 4][x / 4]) << name << " " << x << ", " << y;
        }
    }
}

// Captures the drawable of the frame that endFrame ends, RGBA rows from
// the top.
std::vector<unsigned char> captureFrame(CommandBuffer* commands, backend::Device* device,
                                        const std::function<void()>& endFrame)
{
    std::vector<unsigned char> image;
    // The callback writes into the local image by reference, so it must have run before this
    // function returns, hence the wait after endFrame(). A null pixels pointer leaves the image
    // empty, which expectQuadrants reports as a wrong size.
    commands->captureScreen([&](const unsigned char* pixels, size_t width, size_t height) {
        if (pixels) {
            image.assign(pixels, pixels + width * height * 4);
        }
    });
    // Metal does not let a framebuffer-only drawable be read, so this is switched off before the
    // frame ends.
    device->setFrameBufferOnly(false);
    endFrame();
    ::mtl::waitForAllCommandBuffers();
    return image;
}

// A PNG written by Pillow, loaded through the texture cache, drawn over the
// whole 8 × 8 drawable with the built-in textured program, read back.
TEST_F(CachedTextureDrawingTest, APngFromTheCacheDrawsItsOwnPixels)
{
    TempFolder folder;
    const std::string path = folder / "quadrants.png";
    bool written = false;
    runCommand(std::string(python()) +
                   " -c \"from PIL import Image; im = Image.new('RGBA', (2, 2)); "
                   "im.putdata([(255, 0, 0, 255), (0, 255, 0, 255), (0, 0, 255, 255), "
                   "(255, 255, 255, 255)]); im.save('" +
                   path + "')\"",
               &written);
    ASSERT_TRUE(written);

    auto* cache = new TextureCache;
    Texture2D* texture = cache->addImage(path);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getPixelFormat(), PixelFormat::RGBA8888);
    // Nearest sampling keeps hard edges when 2 texels stretch over 8 pixels. Linear filtering
    // would blend colours around the middle and fail the exact comparison.
    texture->setAliasTexParameters();

    auto* state = new ProgramState(BuiltinShaders::textureVertex, BuiltinShaders::textureFragment);
    // With an identity matrix the quad's positions are clip-space coordinates as they stand.
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    state->setUniform(state->getUniformLocation("u_MVPMatrix"), identity, sizeof identity);
    state->setTexture(state->getUniformLocation("u_texture"), 0, texture->getBackendTexture());
    const AttributeBindInfoMap attributes = state->getProgram()->getActiveAttributes();
    VertexLayout layout;
    // Locations are looked up by name, and at() throws if the program has no such active
    // attribute. The position takes bytes 0 to 7 and the texture coordinate 8 to 15, which gives
    // the stride of 16.
    for (const auto& [name, offset] : {std::pair<const char*, size_t>{"a_position", 0}, {"a_texCoord", 8}}) {
        layout.setAttribute(name, static_cast<uint32_t>(attributes.at(name).location), VertexFormat::FLOAT2, offset,
                            false);
    }
    layout.setLayout(16);
    RenderPipelineDescriptor pipelineDescriptor;
    pipelineDescriptor.programState = state;
    pipelineDescriptor.vertexLayouts = std::make_shared<std::vector<VertexLayout>>(1, layout);
    RenderPipeline* pipeline = device->newRenderPipeline(pipelineDescriptor);
    // x, y, s, t: the image's top row at the drawable's top.
    const float quad[] = {-1, 1, 0, 0, -1, -1, 0, 1, 1, 1, 1, 0, 1, -1, 1, 1};
    Buffer* vertices = device->newBuffer(sizeof quad, BufferType::VERTEX, BufferUsage::STATIC);
    vertices->updateData(quad, sizeof quad);

    CommandBuffer* commands = device->newCommandBuffer();
    commands->beginFrame();
    commands->beginRenderPass(RenderPassDescriptor{});
    commands->setViewport(0, 0, 8, 8);
    // False turns the scissor off, so the zero-sized rectangle does not clip the draw.
    commands->setScissorRect(false, 0, 0, 0, 0);
    commands->setRenderPipeline(pipeline);
    commands->setVertexBuffer(0, vertices);
    commands->setProgramState(state);
    // As a strip, the corners top left, bottom left, top right, bottom right make two triangles
    // that cover clip space from -1 to 1 both ways.
    commands->drawArrays(PrimitiveType::TRIANGLE_STRIP, 0, 4);
    commands->endRenderPass();
    expectQuadrants(captureFrame(commands, device, [&] { commands->endFrame(); }), "cached_texture_quadrants");

    // The texture is not in this list because the test holds just the pointer the cache returned,
    // not a reference of its own.
    for (Ref* object : std::initializer_list<Ref*>{commands, vertices, pipeline, state, cache}) {
        object->release();
    }
    // Drops what was autoreleased during the test now, instead of leaving it to a later one.
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
}

// The texture's own quad through the renderer, at identity matrices over
// the whole drawable.
TEST_F(CachedTextureDrawingTest, ATextureDrawsItselfInARect)
{
    DirectorGuard guard;
    Director* director = Director::getInstance();
    // With both matrices at identity, the rectangle drawn below, 2 × 2 from (-1, -1), covers clip
    // space exactly.
    director->loadIdentityMatrix(MatrixStackType::MATRIX_STACK_PROJECTION);
    director->loadIdentityMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);
    Renderer* renderer = director->getRenderer();
    renderer->init();
    renderer->setViewPort(0, 0, 8, 8);

    auto* image = new Image;
    ASSERT_TRUE(image->initWithRawData(kQuadrantTexels, sizeof kQuadrantTexels, 2, 2, 8, false));
    auto* texture = new Texture2D;
    ASSERT_TRUE(texture->initWithImage(image));
    // The texture has been built by now, so the test gives up its image before drawing.
    image->release();
    texture->setAliasTexParameters();

    renderer->beginFrame();
    texture->drawInRect(Rect(-1, -1, 2, 2), 0.0f);
    // Has to come before captureFrame ends the frame, so that the queued quad is part of the
    // captured picture.
    renderer->render();
    expectQuadrants(captureFrame(renderer->getCommandBuffer(), device, [&] { renderer->endFrame(); }),
                    "texture_draw_in_rect");
    texture->release();
}

} // namespace

} // namespace kite::test
