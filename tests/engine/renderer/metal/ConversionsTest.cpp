// The backend's values in Metal's numbers, the state objects made from
// them and what the device reports by the feature sets it supports.

#include "MetalFixture.h"

#include "base/AutoreleasePool.h"
#include "renderer/backend/BlendState.h"
#include "renderer/backend/DepthStencilState.h"
#include "renderer/backend/RenderPipeline.h"
#include "renderer/backend/Texture.h"
#include "renderer/backend/TextureDescriptor.h"
#include "renderer/backend/metal/BlendStateMTL.h"
#include "renderer/backend/metal/DepthStencilStateMTL.h"
#include "renderer/backend/metal/DeviceInfoMTL.h"
#include "renderer/backend/metal/MetalConversions.h"
#include "renderer/backend/metal/RenderPipelineMTL.h"
#include "renderer/backend/metal/TextureToolsMTL.h"

#include "metal/DepthStencil.h"
#include "metal/Drawable.h"
#include "metal/RenderPipeline.h"

#include <string>

namespace kite::test {

namespace {

using namespace kite::backend;

// A backend value, raw, and the Metal number it maps to.
struct Row {
    // Raw numbers rather than enumerators, so that a row can also hold a value that no enumerator
    // has, as the kUnknown rows do.
    uint32_t backend;
    uint32_t metal;
};

// 99 stands for a value outside every enumeration.
constexpr uint32_t kUnknown = 99;

// Casts each raw number to Backend, converts it and compares the result as a plain number: the row
// {2, 3} of the compare functions demands that backend value 2 becomes Metal's 3. Backend must be
// named by the caller, since no parameter lets the compiler deduce it. The check is an EXPECT, so
// one wrong row does not hide the rows after it.
template <typename Backend, typename Convert>
void expectTable(const char* table, const std::vector<Row>& rows, Convert convert)
{
    for (const Row& row : rows) {
        EXPECT_EQ(static_cast<uint32_t>(convert(static_cast<Backend>(row.backend))), row.metal)
            << table << " of backend value " << row.backend;
    }
}

TEST(MetalConversions, EnumerationTables)
{
    // The two orders agree only at 0, 1 and 7; between them Metal puts Equal at 2, so backend
    // value 5 maps there. An unknown value becomes 0, Metal's Never.
    expectTable<CompareFunction>("compare function",
                                 {{0, 0}, {1, 1}, {2, 3}, {3, 4}, {4, 6}, {5, 2}, {6, 5}, {7, 7}, {kUnknown, 0}},
                                 toMTLCompareFunction);
    // Metal keeps 3 and 4 for the clamping increment and decrement, which no row reaches, so
    // backend values 3 to 5 land on 5 to 7. An unknown value leaves the stencil as it is (Keep).
    expectTable<StencilOperation>("stencil operation", {{0, 0}, {1, 1}, {2, 2}, {3, 5}, {4, 6}, {5, 7}, {kUnknown, 0}},
                                  toMTLStencilOperation);
    // Backend values 10 and 12 give Zero, just as an unknown one does. The values around them
    // therefore shift: 11 becomes Metal's 10 (SourceAlphaSaturated) and 13 becomes 11
    // (BlendColor).
    expectTable<BlendFactor>("blend factor",
                             {{0, 0},
                              {1, 1},
                              {2, 2},
                              {3, 3},
                              {4, 4},
                              {5, 5},
                              {6, 6},
                              {7, 7},
                              {8, 8},
                              {9, 9},
                              {10, 0},
                              {11, 10},
                              {12, 0},
                              {13, 11},
                              {kUnknown, 0}},
                             toMTLBlendFactor);
    expectTable<BlendOperation>("blend operation", {{0, 0}, {1, 1}, {2, 2}, {kUnknown, 0}}, toMTLBlendOperation);
    // The numbers are the same on both sides; the row to keep in mind is the last, where an
    // unknown primitive is drawn as separate triangles (3).
    expectTable<PrimitiveType>("primitive", {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {kUnknown, 3}},
                               toMTLPrimitiveType);
    // Front and back swap places: Metal has Front at 1 and Back at 2, so passing the raw number
    // through would cull the wrong side.
    expectTable<CullMode>("cull mode", {{0, 0}, {1, 2}, {2, 1}, {kUnknown, 0}}, toMTLCullMode);
    expectTable<Winding>("winding", {{0, 0}, {1, 1}, {kUnknown, 1}}, toMTLWinding);
    expectTable<IndexFormat>("index type", {{0, 0}, {1, 1}, {kUnknown, 1}}, toMTLIndexType);
    // The four channel bits run in opposite directions: red is 1 here and 8 in Metal, alpha 8 here
    // and 1 in Metal. Combined masks must be turned bit by bit, so 5 (red and blue) gives 8 + 2 =
    // 10 and 14 (all but red) gives 4 + 2 + 1 = 7.
    expectTable<uint32_t>("write mask", {{0, 0}, {1, 8}, {2, 4}, {4, 2}, {8, 1}, {3, 12}, {5, 10}, {14, 7}, {15, 15}},
                          toMTLColorWriteMask);
}

TEST(MetalConversions, VertexFormatTable)
{
    // Floats and ints count down in components where Metal counts up: backend 0 is Float4 at 31
    // and 3 is Float at 28, then 4 is Int4 at 35 and 7 is Int at 32. An unknown format is read as
    // Float4.
    const std::vector<Row> rows = {{0, 31}, {1, 30}, {2, 29}, {3, 28}, {4, 35},       {5, 34},
                                   {6, 33}, {7, 32}, {8, 15}, {9, 13}, {kUnknown, 31}};
    // The normalized flag must make no difference to the formats in the table. UBYTE4, where it
    // does, has no row and is checked after the loop.
    for (const bool normalized : {false, true}) {
        expectTable<VertexFormat>("vertex format", rows,
                                  [normalized](VertexFormat format) { return toMTLVertexFormat(format, normalized); });
    }
    // Normalized, a byte of 128 reaches the shader as 128/255, about 0.502; without the flag it
    // arrives as 128.
    EXPECT_EQ(toMTLVertexFormat(VertexFormat::UBYTE4, true), ::mtl::VertexFormat::UChar4Normalized);
    EXPECT_EQ(static_cast<uint32_t>(toMTLVertexFormat(VertexFormat::UBYTE4, false)), 3U) << "read as integers";
}

TEST(MetalConversions, PixelFormatTable)
{
    // Either packed format will do: 255 is Depth24Unorm_Stencil8 and 260 is Depth32Float_Stencil8.
    // The one found here becomes the expected number of row 24, so the table holds with both.
    const uint32_t depthStencil = static_cast<uint32_t>(TextureToolsMTL::depthStencilPixelFormat());
    EXPECT_TRUE(depthStencil == 255 || depthStencil == 260) << depthStencil;
    // A 0 is Metal's Invalid: the backend has no Metal format to offer for that value. Backend 0
    // and 1 share BGRA8Unorm (80), 2 and 3 share RGBA8Unorm (70), and 15 to 17 are the
    // block-compressed BC1, BC2 and BC3.
    const std::vector<Row> rows = {{0, 80},
                                   {1, 80},
                                   {2, 70},
                                   {3, 70},
                                   {4, 0},
                                   {5, 1},
                                   {6, 0},
                                   {7, 0},
                                   {8, 0},
                                   {9, 0},
                                   {10, 0},
                                   {14, 0},
                                   {15, 130},
                                   {16, 132},
                                   {17, 134},
                                   {18, 0},
                                   {21, 0},
                                   {23, 0},
                                   {24, depthStencil},
                                   {kUnknown, 0}};
    expectTable<PixelFormat>("pixel format", rows, TextureToolsMTL::toMTLPixelFormat);
    // The pipeline test below builds on this: a colour attachment of NONE has to come out as
    // Invalid.
    EXPECT_EQ(TextureToolsMTL::toMTLPixelFormat(PixelFormat::NONE), ::mtl::PixelFormat::Invalid);
}

TEST(MetalConversions, ReadBackBitsBySourceFormat)
{
    // Here the first column is itself a Metal format and the second a size in bits.
    // Depth32Float_Stencil8 (260) takes 64 bits, so a row of 8 pixels needs 64 bytes instead of
    // 32. The block-compressed 130 gives 0, which a caller must not take for a usable size.
    const std::vector<Row> rows = {{1, 8}, {10, 8}, {70, 32}, {80, 32}, {252, 32}, {255, 32}, {260, 64}, {130, 0}};
    expectTable<::mtl::PixelFormat>("read-back bits", rows, TextureToolsMTL::readBackBitsPerPixel);
}

// The device's limits and features by the newest feature set it supports.
class DeviceInfoTest : public MetalFixture {
protected:
    // The limit is set on the device that the layer shares with the whole test program. It is
    // lifted here rather than in the test body, so that a failed ASSERT cannot leave later tests
    // with a reduced device.
    void TearDown() override
    {
        layer()->device()->limitFeatureSets(::mtl::Device::kNewestFeatureSet);
        MetalFixture::TearDown();
    }
};

TEST_F(DeviceInfoTest, FeatureSetsGiveNameLimitsAndFeatures)
{
    struct Case {
        int newest;
        const char* version;
        int textureSize, textureUnits, attributes, samples;
        bool s3tc;
    };
    // The last case lies below 10000, the lowest set in the table, and stands for a device that
    // supports none of them: an empty name, zero limits and no S3TC.
    const Case cases[] = {
        {10005, "macOS_GPUFamily2_v1", 16384, 128, 31, 16, true},
        {10004, "macOS_GPUFamily1_v4", 16384, 128, 31, 16, true},
        {10003, "macOS_GPUFamily1_v3", 16384, 128, 31, 16, true},
        {10002, "macOS_ReadWriteTextureTier2", 16384, 128, 31, 16, true},
        {10000, "macOS_GPUFamily1_v1", 16384, 128, 31, 16, true},
        {9999, "", 0, 0, 0, 0, false},
    };
    ::mtl::Device* metal = layer()->device();
    for (const Case& c : cases) {
        SCOPED_TRACE("newest feature set " + std::to_string(c.newest));
        metal->limitFeatureSets(c.newest);
        // Made anew for each case and only after the limit is set, so that nothing read under the
        // previous limit carries over.
        DeviceInfoMTL info(metal);
        // This holds for the 9999 case too: finding no feature set is reported through the values,
        // not as a failed init.
        ASSERT_TRUE(info.init());
        EXPECT_STREQ(info.getVersion(), c.version);
        // The family is the number of the feature set itself, or -1 when none is supported.
        EXPECT_EQ(info.getGPUFamily(), c.newest >= 10000 ? c.newest : -1);
        EXPECT_EQ(info.getMaxTextureSize(), c.textureSize);
        EXPECT_EQ(info.getMaxTextureUnits(), c.textureUnits);
        EXPECT_EQ(info.getMaxAttributes(), c.attributes);
        EXPECT_EQ(info.getMaxSamplesAllowed(), c.samples);
        EXPECT_EQ(info.isFeatureSupported(FeatureType::S3TC), c.s3tc);
        for (const FeatureType never : {FeatureType::ETC1, FeatureType::PVRTC, FeatureType::ATITC, FeatureType::ASTC,
                                        FeatureType::DISCARD_FRAMEBUFFER, FeatureType::VAO, FeatureType::MAPBUFFER,
                                        FeatureType::DEPTH24, static_cast<FeatureType>(kUnknown)}) {
            EXPECT_FALSE(info.isFeatureSupported(never)) << static_cast<uint32_t>(never);
        }
        EXPECT_TRUE(info.isFeatureSupported(FeatureType::BGRA8888));
        // This feature follows the device's own answer instead of the feature set, so the expected
        // value is asked for and not tabulated.
        EXPECT_EQ(info.isFeatureSupported(FeatureType::PACKED_DEPTH_STENCIL),
                  metal->isDepth24Stencil8PixelFormatSupported());
        // EXPECT_STREQ tells an empty string from a null pointer, so both getters have to return a
        // real string.
        EXPECT_STREQ(info.getVendor(), "");
        EXPECT_STREQ(info.getExtensions(), "");
        EXPECT_EQ(info.getRenderer(), metal->name());
    }
}

TEST_F(DeviceInfoTest, DeviceMakesOnlyTwoDimensionalAndCubeTextures)
{
    TextureDescriptor descriptor;
    descriptor.textureFormat = PixelFormat::RGBA8888;
    descriptor.width = 4;
    descriptor.height = 4;
    // Everything but the type stays the same from one call to the next, so the null result for
    // type 2 below can only come from the type.
    for (const uint32_t type : {0U, 1U}) {
        descriptor.textureType = static_cast<TextureType>(type);
        TextureBackend* texture = device->newTexture(descriptor);
        EXPECT_NE(texture, nullptr) << type;
        if (texture) {
            // newTexture hands its caller a reference, which has to be given back here.
            texture->release();
        }
    }
    descriptor.textureType = static_cast<TextureType>(2);
    EXPECT_EQ(device->newTexture(descriptor), nullptr);
}

TEST_F(DeviceInfoTest, CurrentDrawableLastsUntilCleared)
{
    ::mtl::Drawable* first = DeviceMTL::currentDrawable();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(DeviceMTL::currentDrawable(), first);
    // Held, so that the next drawable cannot take its freed address.
    first->retain();
    // Drops the drawable that repeated calls have been returning, so the next call has to take
    // another one from the layer.
    DeviceMTL::clearCurrentDrawable();
    ::mtl::Drawable* second = DeviceMTL::currentDrawable();
    EXPECT_NE(second, nullptr);
    EXPECT_NE(second, first);
    first->release();
}

// State objects: they are autoreleased, so each test drains the pool.
class StateObjectTest : public MetalFixture {
protected:
    // Until this point the pool keeps the states alive, so the tests may hold plain pointers and
    // references into them, but must not release them.
    void TearDown() override
    {
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        MetalFixture::TearDown();
    }
};

TEST_F(StateObjectTest, BlendValuesAndTheirDefaults)
{
    const BlendValuesMTL defaults;
    // All four channel bits, 8 + 4 + 2 + 1. Together with the factors One and Zero this writes the
    // source colour unchanged.
    EXPECT_EQ(defaults.writeMask, 15U);
    EXPECT_FALSE(defaults.blendEnabled);
    EXPECT_EQ(defaults.sourceRGBBlendFactor, ::mtl::BlendFactor::One);
    EXPECT_EQ(defaults.destinationRGBBlendFactor, ::mtl::BlendFactor::Zero);

    BlendDescriptor descriptor;
    descriptor.blendEnabled = true;
    descriptor.writeMask = ColorWriteMask::RED | ColorWriteMask::GREEN;
    descriptor.sourceRGBBlendFactor = BlendFactor::SRC_ALPHA;
    descriptor.destinationRGBBlendFactor = BlendFactor::ONE_MINUS_SRC_ALPHA;
    // A factor without a Metal counterpart, to see that a whole descriptor goes through the same
    // fallback to Zero as the table above.
    descriptor.sourceAlphaBlendFactor = BlendFactor::RESERVED_10;
    descriptor.alphaBlendOperation = BlendOperation::REVERSE_SUBTRACT;
    auto* blend = static_cast<BlendStateMTL*>(device->createBlendState(descriptor));
    const BlendValuesMTL& values = blend->getBlendValues();
    EXPECT_TRUE(values.blendEnabled);
    EXPECT_EQ(values.writeMask, 12U) << "red and green, channel by channel";
    EXPECT_EQ(static_cast<uint32_t>(values.sourceRGBBlendFactor), 4U);
    EXPECT_EQ(static_cast<uint32_t>(values.destinationRGBBlendFactor), 5U);
    EXPECT_EQ(static_cast<uint32_t>(values.sourceAlphaBlendFactor), 0U);
    EXPECT_EQ(values.alphaBlendOperation, ::mtl::BlendOperation::ReverseSubtract);
}

TEST_F(StateObjectTest, DepthStencilStates)
{
    // Nothing is enabled, so the backend object is still made but carries no Metal state; whoever
    // uses it has to expect null.
    DepthStencilDescriptor none;
    EXPECT_EQ(static_cast<DepthStencilStateMTL*>(device->createDepthStencilState(none))->getMTLDepthStencilState(),
              nullptr);

    DepthStencilDescriptor writeOnly;
    writeOnly.depthWriteEnabled = true;
    // Set on purpose although the test is off. Metal has no separate switch for the depth test, so
    // writing without testing needs Always (7); had LESS been passed on, fragments would be
    // rejected.
    writeOnly.depthCompareFunction = CompareFunction::LESS;
    const ::mtl::DepthStencilState* written =
        static_cast<DepthStencilStateMTL*>(device->createDepthStencilState(writeOnly))->getMTLDepthStencilState();
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(static_cast<uint32_t>(written->descriptor().depthCompareFunction), 7U) << "no test: always";
    EXPECT_TRUE(written->descriptor().depthWriteEnabled);

    // The two faces get different functions, operations and masks, so a mix-up of front and back
    // would show in the checks below.
    DepthStencilDescriptor stencil;
    stencil.stencilTestEnabled = true;
    stencil.frontFaceStencil.stencilCompareFunction = CompareFunction::EQUAL;
    stencil.frontFaceStencil.depthStencilPassOperation = StencilOperation::INVERT;
    stencil.frontFaceStencil.readMask = 0x0F;
    stencil.backFaceStencil.stencilCompareFunction = CompareFunction::NOT_EQUAL;
    stencil.backFaceStencil.stencilFailureOperation = StencilOperation::DECREMENT_WRAP;
    stencil.backFaceStencil.writeMask = 0xF0;
    const ::mtl::DepthStencilState* faces =
        static_cast<DepthStencilStateMTL*>(device->createDepthStencilState(stencil))->getMTLDepthStencilState();
    ASSERT_NE(faces, nullptr);
    const ::mtl::DepthStencilDescriptor& metal = faces->descriptor();
    // Without a depth test, depth must let every fragment through and leave the decision to the
    // stencil.
    EXPECT_EQ(metal.depthCompareFunction, ::mtl::CompareFunction::Always);
    EXPECT_FALSE(metal.depthWriteEnabled);
    EXPECT_EQ(metal.frontFaceStencil.stencilCompareFunction, ::mtl::CompareFunction::Equal);
    EXPECT_EQ(metal.frontFaceStencil.depthStencilPassOperation, ::mtl::StencilOperation::Invert);
    EXPECT_EQ(metal.frontFaceStencil.readMask, 0x0FU);
    EXPECT_EQ(metal.backFaceStencil.stencilCompareFunction, ::mtl::CompareFunction::NotEqual);
    EXPECT_EQ(metal.backFaceStencil.stencilFailureOperation, ::mtl::StencilOperation::DecrementWrap);
    EXPECT_EQ(metal.backFaceStencil.writeMask, 0xF0U);
}

TEST_F(StateObjectTest, PipelineDescriptionSkipsEmptyLayoutsAndUnsetColour)
{
    VertexLayout empty;
    VertexLayout used;
    used.setAttribute("a_position", 2, VertexFormat::FLOAT3, 0, false);
    used.setAttribute("a_color", 5, VertexFormat::UBYTE4, 12, false);
    // The attributes end at byte 16 (12 for the position, 4 for the colour), so a stride of 24
    // shows that the number given here is used and not one added up from the formats.
    used.setLayout(24);
    RenderPipelineDescriptor descriptor;
    descriptor.vertexLayouts = std::make_shared<std::vector<VertexLayout>>(std::vector<VertexLayout>{empty, used});
    descriptor.colorAttachmentFormat = PixelFormat::NONE;
    descriptor.depthAttachmentFormat = PixelFormat::DEPTH24_STENCIL8;
    ::mtl::RenderPipelineDescriptor metal;
    BlendValuesMTL blend;
    // Switched on beforehand, to prove that describe overwrites the caller's values when the
    // descriptor has no blend state.
    blend.blendEnabled = true;
    RenderPipelineMTL::describe(descriptor, metal, blend);
    EXPECT_EQ(metal.vertexDescriptor.layouts[0].stride, 24U) << "the empty layout takes no index";
    EXPECT_EQ(metal.vertexDescriptor.layouts[0].stepFunction, ::mtl::VertexStepFunction::PerVertex);
    EXPECT_EQ(metal.vertexDescriptor.layouts[1].stride, 0U);
    EXPECT_EQ(metal.vertexDescriptor.attributes[2].format, ::mtl::VertexFormat::Float3);
    // The attributes have to follow their layout: it comes second in the vector but takes index 0,
    // so they must read from buffer 0 as well.
    EXPECT_EQ(metal.vertexDescriptor.attributes[2].bufferIndex, 0U);
    EXPECT_EQ(metal.vertexDescriptor.attributes[5].format, ::mtl::VertexFormat::UChar4);
    EXPECT_EQ(metal.vertexDescriptor.attributes[5].offset, 12U);
    EXPECT_EQ(metal.colorAttachments[0].pixelFormat, ::mtl::PixelFormat::Invalid);
    EXPECT_FALSE(metal.colorAttachments[0].blendingEnabled);
    EXPECT_FALSE(blend.blendEnabled) << "without a blend state the defaults hold";
    EXPECT_EQ(metal.depthAttachmentPixelFormat, TextureToolsMTL::depthStencilPixelFormat());
    // Only the depth format was given. The stencil attachment is not derived from it, even though
    // that format holds a stencil part.
    EXPECT_EQ(metal.stencilAttachmentPixelFormat, ::mtl::PixelFormat::Invalid);
}

} // namespace

} // namespace kite::test
