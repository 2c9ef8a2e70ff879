/*
 * Draws 1,000 small sprites through the renderer, reads the frame back and checks both the pixels
 * and the number of draws. SetUp builds two solid textures and a program state for each. A test
 * then supplies a function from sprite index to texture number: drawSprites picks materials with
 * it and wrongSprites derives the expected colours from it, so both must get the same one. The
 * draw counts are read from the renderer once the frame has ended.
 */
#include "MetalFixture.h"

#include "base/AutoreleasePool.h"
#include "base/Mat4.h"
#include "base/Size.h"
#include "renderer/CaptureScreenCommand.h"
#include "renderer/QuadCommand.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/Vertex.h"
#include "renderer/backend/BuiltinShaders.h"
#include "renderer/backend/Program.h"
#include "renderer/backend/ProgramState.h"
#include "renderer/backend/Texture.h"

#include <array>
#include <cfloat>
#include <memory>

namespace kite::test {

namespace {

using namespace kite::backend;

constexpr int kColumns = 50;
constexpr int kQuads = 1000;
constexpr int kQuadSide = 2;
// 50 x 2 = 100 pixels wide and 1000 / 50 x 2 = 40 high. The division is exact, so the last row is
// full and the sprites cover the whole frame.
constexpr int kWidth = kColumns * kQuadSide;
constexpr int kHeight = kQuads / kColumns * kQuadSide;

// 1,000 sprites of 2 x 2 pixels in rows of 50, drawn by the renderer on the
// GPU backend: each sprite is a quad command with its texture bound in its
// program state, as sprites draw.
class RendererDrawingTest : public MetalFixture {
protected:
    void SetUp() override
    {
        MetalFixture::SetUp();
        setDrawableSize(kWidth, kHeight);
        renderer = std::make_unique<Renderer>();
        renderer->init();
        renderer->setViewPort(0, 0, kWidth, kHeight);
        textures = {solid({255, 0, 0, 255}), solid({0, 0, 255, 255})};
        // Computed before the spriteState calls below, because they hand this matrix to the shader
        // uniform.
        Mat4::createOrthographicOffCenter(0, kWidth, 0, kHeight, -1024, 1024, &projection);
        for (Texture2D* texture : textures) {
            states.push_back(spriteState(texture));
        }
    }

    void TearDown() override
    {
        // The renderer goes while the textures and states it drew with are still held; the pool is
        // emptied before the base fixture tears down.
        renderer.reset();
        for (Ref* object : held) {
            object->release();
        }
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        MetalFixture::TearDown();
    }

    Texture2D* solid(std::array<uint8_t, 4> rgba)
    {
        auto* texture = new Texture2D;
        held.push_back(texture);
        EXPECT_TRUE(
            texture->initWithData(rgba.data(), 4, PixelFormat::RGBA8888, PixelFormat::RGBA8888, 1, 1, Size(1, 1)));
        return texture;
    }

    ProgramState* spriteState(Texture2D* texture)
    {
        auto* state = new ProgramState(BuiltinShaders::textureColorVertex, BuiltinShaders::textureColorFragment);
        held.push_back(state);
        // Only the projection goes into the uniform. Each sprite's translation travels with its
        // command, so the sprites of one texture can share one state.
        state->setUniform(state->getUniformLocation("u_MVPMatrix"), projection.m, sizeof projection.m);
        state->setTexture(state->getUniformLocation("u_texture"), 0, texture->getBackendTexture());
        return state;
    }

    void describeLayout(VertexLayout& layout, ProgramState* state)
    {
        const AttributeBindInfoMap attributes = state->getProgram()->getActiveAttributes();
        auto location = [&](const char* name) { return static_cast<uint32_t>(attributes.at(name).location); };
        // Offsets are in bytes: three floats take 12, the four colour bytes end at 16, and the
        // texture coordinates start there.
        layout.setAttribute("a_position", location("a_position"), VertexFormat::FLOAT3, 0, false);
        layout.setAttribute("a_color", location("a_color"), VertexFormat::UBYTE4, 12, true);
        layout.setAttribute("a_texCoord", location("a_texCoord"), VertexFormat::FLOAT2, 16, false);
        layout.setLayout(sizeof(V3F_C4B_T2F));
    }

    // Draws sprite i with the texture textureOf(i), and returns the frame.
    template <typename TextureOf>
    std::vector<unsigned char> drawSprites(TextureOf textureOf)
    {
        // Both vectors get their full size before the loop, since it gives out addresses of their
        // elements; growing them before render would leave those pointers dangling.
        quads.assign(kQuads, V3F_C4B_T2F_Quad{});
        commands = std::vector<QuadCommand>(kQuads);
        renderer->beginFrame();
        // The orders -10000, 0 and FLT_MAX put the clear first, the sprites next and the capture
        // last. Opaque black matches neither texture, so a sprite that fails to draw is counted as
        // wrong.
        renderer->clear(ClearFlag::ALL, Color4F(0, 0, 0, 1), 1.0f, 0, -10000);
        for (int i = 0; i < kQuads; ++i) {
            const float x = static_cast<float>(i % kColumns * kQuadSide);
            const float y = static_cast<float>(i / kColumns * kQuadSide);
            V3F_C4B_T2F_Quad& quad = quads[i];
            quad.tl = {Vec3(0, kQuadSide, 0), Color4B::WHITE, {0, 0}};
            quad.bl = {Vec3(0, 0, 0), Color4B::WHITE, {0, 1}};
            quad.tr = {Vec3(kQuadSide, kQuadSide, 0), Color4B::WHITE, {1, 0}};
            quad.br = {Vec3(kQuadSide, 0, 0), Color4B::WHITE, {1, 1}};
            const int texture = textureOf(i);
            QuadCommand& command = commands[i];
            command.getPipelineDescriptor().programState = states[texture];
            describeLayout(command.getPipelineDescriptor().vertexLayout, states[texture]);
            Mat4 placed;
            Mat4::createTranslation(x, y, 0, &placed);
            command.init(0, textures[texture], BlendFunc::ALPHA_NON_PREMULTIPLIED, &quad, 1, placed, 0);
            renderer->addCommand(&command);
        }
        std::vector<unsigned char> captured;
        CaptureScreenCallbackCommand capture;
        capture.init(FLT_MAX);
        // Writes to a local, so the GPU work is waited for before the function returns. A null or
        // wrongly sized image leaves captured empty, which the size check in each test turns into
        // a failure.
        capture.func = [&](const unsigned char* pixels, int width, int height) {
            if (pixels && width == kWidth && height == kHeight) {
                captured.assign(pixels, pixels + width * height * 4);
            }
        };
        renderer->addCommand(&capture);
        // Zeroed just before render, so the counts cover this frame alone.
        renderer->clearDrawStats();
        renderer->render();
        renderer->endFrame();
        ::mtl::waitForAllCommandBuffers();
        return captured;
    }

    // The sprites whose centre pixel is not their texture's colour.
    template <typename TextureOf>
    int wrongSprites(const std::vector<unsigned char>& image, TextureOf textureOf) const
    {
        int wrong = 0;
        for (int i = 0; i < kQuads; ++i) {
            const int x = i % kColumns * kQuadSide + 1;
            // Sprites are placed from the bottom up, but image rows run from the top down. Sprite
            // 0 is sampled at x = 1, row 40 - 1 - 1 = 38, and sprite 999 at x = 99, row 0.
            const int rowFromTop = kHeight - 1 - (i / kColumns * kQuadSide + 1);
            const unsigned char* p = &image[static_cast<std::size_t>(rowFromTop * kWidth + x) * 4];
            const std::array<int, 4> expected =
                textureOf(i) == 0 ? std::array<int, 4>{255, 0, 0, 255} : std::array<int, 4>{0, 0, 255, 255};
            wrong += std::array<int, 4>{p[0], p[1], p[2], p[3]} != expected;
        }
        return wrong;
    }

    std::unique_ptr<Renderer> renderer;
    // Owns one reference to each object made with new, given back in TearDown. The textures and
    // states vectors hold plain pointers to the same objects, indexed by what textureOf returns.
    std::vector<Ref*> held;
    std::vector<Texture2D*> textures;
    std::vector<ProgramState*> states;
    Mat4 projection;
    std::vector<V3F_C4B_T2F_Quad> quads;
    std::vector<QuadCommand> commands;
};

TEST_F(RendererDrawingTest, ThousandSpritesInTwoRunsOfOneTextureDrawInTwoDraws)
{
    auto halves = [](int i) { return i < kQuads / 2 ? 0 : 1; };
    const std::vector<unsigned char> image = drawSprites(halves);
    ASSERT_EQ(image.size(), static_cast<std::size_t>(kWidth * kHeight * 4));
    savePNG("renderer_sprites_two_runs", image.data(), kWidth, kHeight);
    EXPECT_EQ(renderer->getDrawnBatches(), 2u);
    // Six vertices a quad, for two triangles: 1000 x 6.
    EXPECT_EQ(renderer->getDrawnVertices(), 6000u);
    EXPECT_EQ(wrongSprites(image, halves), 0);
}

TEST_F(RendererDrawingTest, AlternatingTexturesDrawEachSpriteAlone)
{
    auto alternating = [](int i) { return i % 2; };
    const std::vector<unsigned char> image = drawSprites(alternating);
    ASSERT_EQ(image.size(), static_cast<std::size_t>(kWidth * kHeight * 4));
    savePNG("renderer_sprites_alternating", image.data(), kWidth, kHeight);
    EXPECT_EQ(renderer->getDrawnBatches(), 1000u) << "only consecutive equal materials merge";
    EXPECT_EQ(wrongSprites(image, alternating), 0);
}

} // namespace

} // namespace kite::test
