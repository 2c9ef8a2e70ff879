/*
 * Checks the backend's small value types directly (how they hash, compare and look up locations)
 * and the state that textures, depth-stencil states and command buffers keep, through the classes
 * of TestDevice.h. Objects made with new go back through release() at the end of their test.
 * Several tests alter one descriptor and use it again, so the order of their statements matters.
 */
#include "TestDevice.h"

#include "renderer/backend/DepthStencilState.h"
#include "renderer/backend/RenderPassDescriptor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <unordered_map>

using namespace kite;
using namespace kite::backend;
using kite::test::CallLog;
using kite::test::TestTexture2D;

namespace {

// The expected hashes are the location times 16 plus the stage's number: location 1 gives 1 × 16 +
// 0 = 16 for the vertex stage and 1 × 16 + 1 = 17 for the fragment stage.
TEST(BackendTypesTest, UniformLocationsHashTheirLocationAboveTheirStage)
{
    std::hash<UniformLocation> hash;
    UniformLocation vertex1{1, ShaderStage::VERTEX};
    UniformLocation fragment1{1, ShaderStage::FRAGMENT};
    EXPECT_EQ(hash(vertex1), 16u);
    EXPECT_EQ(hash(fragment1), 17u);
    EXPECT_FALSE(vertex1 == fragment1);
    EXPECT_NE(hash(UniformLocation{16, ShaderStage::VERTEX}), hash(vertex1));
    // A default location is -1, so the sum is -16. Were it widened as an unsigned 32-bit value,
    // the result would differ where size_t has 64 bits.
    EXPECT_EQ(hash(UniformLocation{}), static_cast<size_t>(int64_t{-16})) << "widened with its sign";
    EXPECT_TRUE((UniformLocation{4, ShaderStage::VERTEX_AND_FRAGMENT, 64} ==
                 UniformLocation{4, ShaderStage::VERTEX_AND_FRAGMENT, 64}));

    std::unordered_map<UniformLocation, int> byLocation{{vertex1, 1}, {fragment1, 2}};
    EXPECT_EQ(byLocation.at(UniformLocation{1, ShaderStage::FRAGMENT}), 2);
}

TEST(BackendTypesTest, AUniformLocationNamesItsPlaceInEachStage)
{
    // With both stages set, the third value is the vertex location and the first stays the
    // fragment one, so {8, both, 80} answers 80 and 8. A stage the uniform is not in, or a stage
    // value outside the enumeration such as 9, answers -1.
    const struct {
        UniformLocation uniform;
        int32_t vertex;
        int32_t fragment;
    } cases[] = {
        {{8, ShaderStage::VERTEX}, 8, -1},
        {{8, ShaderStage::FRAGMENT}, -1, 8},
        {{8, ShaderStage::VERTEX_AND_FRAGMENT, 80}, 80, 8},
        {{}, -1, -1},
        {{8, static_cast<ShaderStage>(9)}, -1, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.uniform.locationIn(ShaderStage::VERTEX), c.vertex);
        EXPECT_EQ(c.uniform.locationIn(ShaderStage::FRAGMENT), c.fragment);
    }
}

TEST(BackendTypesTest, RenderPassesDifferInAnyFieldTexturesByIdentityAndNaNAlways)
{
    CallLog log;
    auto* target = new TestTexture2D(log, TextureDescriptor{});
    RenderPassDescriptor plain;
    RenderPassDescriptor copy;
    copy = plain;
    EXPECT_TRUE(copy == plain);

    RenderPassDescriptor drawn = plain;
    drawn.colorAttachmentTexture = target;
    EXPECT_FALSE(drawn == plain);

    RenderPassDescriptor nan = plain;
    // NaN compares unequal to itself, so even an exact copy of this descriptor counts as
    // different.
    nan.clearDepthValue = std::nanf("");
    RenderPassDescriptor nanToo = nan;
    EXPECT_FALSE(nan == nanToo);

    RenderPassDescriptor cleared = plain;
    cleared.clearColorValue[3] = 1;
    EXPECT_FALSE(cleared == plain);
    target->release();
}

TEST(BackendTypesTest, DepthStencilStateTellsWhetherBothFacesTestAlike)
{
    DepthStencilDescriptor descriptor;
    // Only the front mask moves off its default here, so the faces differ until the back mask gets
    // the same value.
    descriptor.frontFaceStencil.writeMask = 0xFF;
    auto* differing = new kite::test::TestDepthStencilState(descriptor);
    EXPECT_FALSE(differing->isStencilFacesEqual());
    descriptor.backFaceStencil.writeMask = 0xFF;
    auto* alike = new kite::test::TestDepthStencilState(descriptor);
    EXPECT_TRUE(alike->isStencilFacesEqual());
    EXPECT_EQ(alike->getDepthStencilInfo().backFaceStencil.writeMask, 0xFFu);
    differing->release();
    alike->release();
}

TEST(BackendTypesTest, TexturesTakeTheirBitsAndSizeFromTheDescriptor)
{
    CallLog log;
    TextureDescriptor descriptor;
    descriptor.textureFormat = PixelFormat::DEPTH24_STENCIL8;
    descriptor.textureUsage = TextureUsage::READ;
    descriptor.width = 8;
    descriptor.height = 4;
    auto* texture = new TestTexture2D(log, descriptor);
    EXPECT_EQ(texture->getBitsPerElement(), 32);
    texture->generateMipmaps();
    // Asserted, because the later check that the flag survives means nothing unless it was set
    // first.
    ASSERT_TRUE(texture->hasMipmaps());

    descriptor.textureFormat = PixelFormat::NONE;
    descriptor.width = 16;
    descriptor.height = 2;
    texture->updateTextureDescriptor(descriptor);
    EXPECT_EQ(texture->getBitsPerElement(), 0);
    EXPECT_EQ(texture->getWidth(), 16);
    EXPECT_EQ(texture->getHeight(), 2);
    EXPECT_TRUE(texture->hasMipmaps()) << "a new descriptor leaves the mip flag";
    texture->release();
}

TEST(BackendTypesTest, OneStencilReferenceServesBothFaces)
{
    CallLog log;
    auto* commands = new kite::test::TestCommandBuffer(log);
    commands->setStencilReferenceValue(1, 2);
    EXPECT_EQ(commands->getStencilReferenceValueFront(), 1u);
    EXPECT_EQ(commands->getStencilReferenceValueBack(), 2u);
    commands->setStencilReferenceValue(5);
    EXPECT_EQ(commands->getStencilReferenceValueFront(), 5u);
    EXPECT_EQ(commands->getStencilReferenceValueBack(), 5u);
    commands->release();
}

} // namespace
