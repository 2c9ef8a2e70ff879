/*
 * Checks how queued quads become pipelines and per-draw state on a recording device that logs
 * backend calls and keeps the draws. The cache tests build a descriptor and a blend, turn them
 * into a byte key with makeKey, and compare the key, its hash and the pipeline that findOrCreate
 * returns. The state tests set the renderer up first, queue a sprite, render, and then read the
 * log, because nothing reaches the log's draws before render. The last test asks for culling
 * results directly and draws nothing itself.
 */
#include "RendererFixture.h"

#include "../base/DirectorStage.h"

#include "2d/Camera.h"
#include "renderer/RenderPipelineCache.h"
#include "renderer/backend/RenderPipeline.h"

#include <xxhash.h>

#include <map>

namespace kite::test {

namespace {

using backend::CompareFunction;
using backend::StencilOperation;

class RenderPipelineTest : public RendererFixture {};

TEST_F(RenderPipelineTest, ATextureChangeReusesThePipelineAndABlendChangeMakesANewOne)
{
    sprite(textureA);
    sprite(textureB);
    renderer.render();
    EXPECT_EQ(calls().count("newRenderPipeline"), 1u);
    EXPECT_EQ(draws()[0].pipeline, draws()[1].pipeline);

    // The program is passed explicitly only to reach the blend parameter; it is the default one,
    // so blending is the sole difference from the first sprite. The draw list keeps growing over
    // both renders, which makes this draw number 2.
    sprite(textureA, programA, BlendFunc::ADDITIVE);
    renderer.render();
    EXPECT_EQ(calls().count("newRenderPipeline"), 2u);
    EXPECT_NE(draws()[2].pipeline, draws()[0].pipeline);
    EXPECT_EQ(renderer.getRenderPipelineCount(), 2u);
}

TEST_F(RenderPipelineTest, TheKeyHoldsProgramLayoutFormatsAndBlending)
{
    backend::RenderPipelineDescriptor descriptor;
    descriptor.programState = programA;
    backend::VertexLayout layout;
    // No stride is set yet, so makeKey is expected to leave this attribute out even though the
    // layout already lists it.
    layout.setAttribute("a_position", 0, backend::VertexFormat::FLOAT3, 12, true);
    descriptor.vertexLayouts = std::make_shared<std::vector<backend::VertexLayout>>(1, layout);
    backend::BlendDescriptor blend;
    blend.blendEnabled = true;
    RenderPipelineCache::Key key;

    ASSERT_TRUE(RenderPipelineCache::makeKey(descriptor, blend, key));
    // Bytes 0 to 7 hold the program pointer, so the first attribute word would start at byte 8.
    // Unused words must be zero, or equal descriptors could give different keys.
    EXPECT_EQ(std::vector<uint8_t>(key.begin() + 8, key.begin() + 12), std::vector<uint8_t>(4, 0))
        << "a layout of stride 0 adds no attribute word";

    (*descriptor.vertexLayouts)[0].setLayout(24);
    ASSERT_TRUE(RenderPipelineCache::makeKey(descriptor, blend, key));
    uint32_t word = 0;
    std::memcpy(&word, key.data() + 8, 4);
    // Stride sits from bit 16 and offset from bit 6: 24 << 16 is 0x180000, 12 << 6 is 0x300, and
    // the two low bits add 3, so the word is 0x180303.
    EXPECT_EQ(word, (24u << 16) | (12u << 6) | (1u << 1) | 1u);
    backend::Program* program = nullptr;
    // Copying 8 bytes into a pointer assumes a 64-bit build; memcpy also avoids reading the byte
    // array through another type.
    std::memcpy(&program, key.data(), 8);
    EXPECT_EQ(program, programA->getProgram());
    EXPECT_EQ(key[148], 1);
    uint32_t depthFormat = 0;
    std::memcpy(&depthFormat, key.data() + 140, 4);
    EXPECT_EQ(depthFormat, static_cast<uint32_t>(backend::PixelFormat::NONE));
    // The hash must cover all 184 bytes with seed 0, so a field added to the key changes this
    // length too.
    EXPECT_EQ(RenderPipelineCache::hashKey(key), XXH32(key.data(), 184, 0));

    // These 33 names come on top of a_position. A key that cannot hold them has to be refused:
    // cutting the list short would let two different layouts share one key and so one pipeline.
    for (int i = 0; i < 33; ++i) {
        (*descriptor.vertexLayouts)[0].setAttribute("a_" + std::to_string(i), i, backend::VertexFormat::FLOAT, 0,
                                                    false);
    }
    EXPECT_FALSE(RenderPipelineCache::makeKey(descriptor, blend, key)) << "more attributes than the key holds";
    RenderPipelineCache cache;
    EXPECT_EQ(cache.findOrCreate(descriptor, blend), nullptr);
    EXPECT_EQ(calls().count("newRenderPipeline"), 0u);
}

// Two vertex layouts whose keys differ but hash alike: a birthday search
// over the offsets of two attributes. Their words lie in different lanes of
// the hash, since changing one 32-bit lane alone never collides.
std::pair<backend::VertexLayout, backend::VertexLayout> collidingLayouts(const backend::RenderPipelineDescriptor& base,
                                                                         const backend::BlendDescriptor& blend)
{
    auto layoutOf = [](uint32_t first, uint32_t second) {
        backend::VertexLayout layout;
        layout.setAttribute("a_position", 0, backend::VertexFormat::FLOAT2, first, false);
        layout.setAttribute("a_texCoord", 1, backend::VertexFormat::FLOAT2, second, false);
        // The stride must not be 0 here. Without attribute words all candidates would give the
        // same key, and the second one would pass for a collision.
        layout.setLayout(16);
        return layout;
    };
    std::unordered_map<uint32_t, std::pair<uint32_t, uint32_t>> seen;
    backend::RenderPipelineDescriptor descriptor = base;
    // The copied descriptor may share its layout vector with base, so the search writes into a
    // vector of its own.
    descriptor.vertexLayouts = std::make_shared<std::vector<backend::VertexLayout>>(1);
    RenderPipelineCache::Key key;
    // Offsets stay below 0x400 because 0x3FF << 6 is 0xFFC0, which just fits under the stride at
    // bit 16. The two loops offer 2^20 keys; for a 32-bit hash a first collision is expected after
    // roughly 82,000, so the search normally ends early.
    for (uint32_t first = 0; first < 0x400; ++first) {
        for (uint32_t second = 0; second < 0x400; ++second) {
            (*descriptor.vertexLayouts)[0] = layoutOf(first, second);
            RenderPipelineCache::makeKey(descriptor, blend, key);
            // emplace keeps the earlier entry when the hash is already present, so found gives the
            // older pair of offsets and the loop variables give the newer one.
            auto [found, added] = seen.emplace(RenderPipelineCache::hashKey(key), std::make_pair(first, second));
            if (!added) {
                return {layoutOf(found->second.first, found->second.second), layoutOf(first, second)};
            }
        }
    }
    // Default layouts have stride 0 while found ones have 16, which is how the caller recognises a
    // failed search.
    return {};
}

TEST_F(RenderPipelineTest, DescriptorsWhoseKeysCollideGetPipelinesOfTheirOwn)
{
    backend::RenderPipelineDescriptor descriptor;
    descriptor.programState = programA;
    const backend::BlendDescriptor blend;
    auto [first, second] = collidingLayouts(descriptor, blend);
    ASSERT_NE(first.getStride(), 0u) << "no collision found";

    RenderPipelineCache cache;
    RenderPipelineCache::Key keys[2];
    backend::RenderPipeline* pipelines[2] = {};
    int i = 0;
    for (const backend::VertexLayout& layout : {first, second}) {
        descriptor.vertexLayouts = std::make_shared<std::vector<backend::VertexLayout>>(1, layout);
        RenderPipelineCache::makeKey(descriptor, blend, keys[i]);
        pipelines[i++] = cache.findOrCreate(descriptor, blend);
    }
    ASSERT_EQ(RenderPipelineCache::hashKey(keys[0]), RenderPipelineCache::hashKey(keys[1]));
    EXPECT_NE(keys[0], keys[1]);
    EXPECT_NE(pipelines[0], pipelines[1]);
    EXPECT_EQ(cache.size(), 2u);
    // The descriptor still holds the second layout from the loop, so the lookup must step past the
    // first entry of the same hash and return the second pipeline.
    EXPECT_EQ(cache.findOrCreate(descriptor, blend), pipelines[1]) << "a hit compares the whole key";
}

TEST_F(RenderPipelineTest, EveryDrawAppliesTheWholeStateInOrder)
{
    renderer.setViewPort(1, 2, 300, 400);
    renderer.setScissorTest(true);
    renderer.setScissorRect(5, 6, 7, 8);
    renderer.setStencilCompareFunction(CompareFunction::ALWAYS, 1, 0xFF);
    sprite(textureA);
    renderer.render();
    // createDepthStencilState is in the filter but not in the expected list: with depth and
    // stencil tests off no such state may be created, and 0 is logged when it is set. The three
    // zeros of beginRenderPass mean that the pass clears nothing.
    EXPECT_EQ(
        calls().only({"beginRenderPass", "setViewport", "setCullMode", "setWinding", "setScissorRect",
                      "createBlendState", "createDepthStencilState", "setRenderPipeline", "setDepthStencilState",
                      "drawElements", "endRenderPass"}),
        (std::vector<std::string>{"beginRenderPass 0 0 0", "setViewport 1 2 300 400", "setCullMode 0", "setWinding 1",
                                  "setScissorRect 1 5 6 7 8", "createBlendState 1", "setRenderPipeline",
                                  "setDepthStencilState 0", "drawElements 3 0 6 0", "endRenderPass"}));
    // The stencil reference reaches both faces even though the stencil test is off.
    EXPECT_EQ(draws()[0].stencilReferenceFront, 1u);
    EXPECT_EQ(draws()[0].stencilReferenceBack, 1u);
}

TEST_F(RenderPipelineTest, StencilSettersChangeBothFacesAndTheDepthTestBringsADepthStencilState)
{
    renderer.setStencilCompareFunction(CompareFunction::ALWAYS, 1, 0xFF);
    renderer.setStencilOperation(StencilOperation::ZERO, StencilOperation::KEEP, StencilOperation::REPLACE);
    renderer.setStencilWriteMask(0x0F);
    EXPECT_EQ(renderer.getStencilCompareFunction(), CompareFunction::ALWAYS);
    EXPECT_EQ(renderer.getStencilReferenceValue(), 1u);
    EXPECT_EQ(renderer.getStencilReadMask(), 0xFFu);
    EXPECT_EQ(renderer.getStencilWriteMask(), 0x0Fu);
    EXPECT_EQ(renderer.getStencilFailureOperation(), StencilOperation::ZERO);
    EXPECT_EQ(renderer.getStencilDepthFailureOperation(), StencilOperation::KEEP);
    EXPECT_EQ(renderer.getStencilPassOperation(), StencilOperation::REPLACE);
    const backend::DepthStencilDescriptor& descriptor = renderer.getDepthStencilDescriptor();
    EXPECT_EQ(descriptor.backFaceStencil, descriptor.frontFaceStencil);

    // The stencil test alone, with the depth test still off, is enough to bring both the
    // depth-stencil state and the combined attachment format.
    renderer.setStencilTest(true);
    sprite(textureA);
    renderer.render();
    ASSERT_NE(draws()[0].depthStencilState, nullptr);
    EXPECT_TRUE(draws()[0].depthStencilState->getDepthStencilInfo().stencilTestEnabled);
    EXPECT_TRUE(draws()[0].depthStencilState->isStencilFacesEqual());
    // The cast holds because the recording device is the one installed, and its pipelines keep the
    // descriptor they were made from.
    const auto* pipeline = static_cast<const TestRenderPipeline*>(draws()[0].pipeline);
    EXPECT_EQ(pipeline->descriptor.depthAttachmentFormat, backend::PixelFormat::DEPTH24_STENCIL8);
}

TEST_F(RenderPipelineTest, AColourOnlyTargetTurnsTheDepthAndStencilPassesOff)
{
    renderer.setStencilTest(true);
    // Depth and stencil textures are passed on purpose: the flag decides, so without its depth bit
    // the texture is dropped and the getter returns null.
    renderer.setRenderTarget(RenderTargetFlag::COLOR, textureB, textureA, textureA);
    EXPECT_EQ(renderer.getColorAttachment(), textureB);
    EXPECT_EQ(renderer.getDepthAttachment(), nullptr);
    EXPECT_EQ(renderer.getRenderTargetFlag(), RenderTargetFlag::COLOR);
    const backend::RenderPassDescriptor& pass = renderer.getRenderPassDescriptor();
    EXPECT_EQ(pass.colorAttachmentTexture, textureB->getBackendTexture());
    EXPECT_FALSE(pass.depthTestEnabled);
    EXPECT_FALSE(pass.stencilTestEnabled);
    EXPECT_TRUE(renderer.getStencilTest()) << "the depth-stencil descriptor is not touched";

    sprite(textureA);
    renderer.render();
    // The pass overrides the renderer's own setting: getStencilTest is still true, yet no state is
    // created for the draw.
    EXPECT_EQ(calls().count("createDepthStencilState"), 0u);

    renderer.setRenderTarget(RenderTargetFlag::ALL, nullptr, textureA, nullptr);
    EXPECT_TRUE(renderer.getRenderPassDescriptor().needColorAttachment);
    EXPECT_EQ(renderer.getRenderPassDescriptor().colorAttachmentTexture, nullptr) << "the window's drawable";
    EXPECT_EQ(renderer.getRenderPassDescriptor().depthAttachmentTexture, textureA->getBackendTexture());
}

TEST_F(RenderPipelineTest, VisibilityIsTestedOnlyThroughTheDefaultCamera)
{
    DirectorGuard guard;
    Director* director = Director::getInstance();
    director->setOpenGLView(HeadlessView::create(480, 320));
    Scene* scene = Scene::create();
    director->runWithScene(scene);
    director->mainLoop();
    Camera* camera = scene->getDefaultCamera();
    const Size size(100, 100);
    auto nodeAt = [](float x, float y) {
        Mat4 transform;
        Mat4::createTranslation(x, y, 0, &transform);
        return transform;
    };
    // Each node is 100 wide, so its centre may lie up to 50 outside the 480 wide view. A centre at
    // -49 spans -99 to 1 and is seen; one at -60 ends at -10 and is not. On the right, 529 starts
    // at 479 and 540 starts at 490.
    const struct {
        float centreX;
        bool visible;
    } cases[] = {{-40, true}, {-49, true}, {-60, false}, {480 + 49, true}, {480 + 60, false}, {240, true}};
    // Turned by 45 degrees, the square reaches 70.7 to either side of its centre at x -65, so its
    // corner gets to about 5.7 and is visible. With the unturned half width of 50 it would end at
    // -15 and be culled by mistake.
    Mat4 rotated;
    Mat4::createRotationZ(0.7853982f, &rotated);
    rotated.m[12] = -65;
    rotated.m[13] = 100;

    Camera::setVisitingCamera(camera);
    for (Director::Projection projection : {Director::Projection::_2D, Director::Projection::_3D}) {
        director->setProjection(projection);
        for (const auto& c : cases) {
            EXPECT_EQ(renderer.checkVisibility(nodeAt(c.centreX - 50, 100), size), c.visible)
                << c.centreX << " in projection " << static_cast<int>(projection);
        }
        EXPECT_TRUE(renderer.checkVisibility(rotated, size)) << "a turned node reaches further";
    }

    Camera* other = Camera::create();
    Camera::setVisitingCamera(other);
    // Through a camera that is not the scene's default one the test is skipped and the answer is
    // true, however far away the node is.
    EXPECT_TRUE(renderer.checkVisibility(nodeAt(-5000, 0), size));
    // The visiting camera is static state and would otherwise carry over into later tests.
    Camera::setVisitingCamera(nullptr);
}

} // namespace

} // namespace kite::test
