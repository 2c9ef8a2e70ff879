/*
 * Checks that Metal enum values translate to the right OpenGL constants and pixel layouts. The
 * tests build tables of expected pairs or call a translation function directly, then compare the
 * result with the GL constant. No device or context is created, so the functions have to answer
 * from their arguments alone. Numbers cast to an enum stand in for named members where the numeric
 * value itself matters, including values outside the enum, which must still give a usable GL
 * constant.
 */
#include "metal/GLEnums.h"
#include "metal/GLFormats.h"

#include <gtest/gtest.h>

namespace {

// Metal's numbers must land on the GL meaning, including the rows where
// the two APIs order their values differently.
TEST(GLEnums, CompareFunctionsAndStencilOperations)
{
    // The eight real values run in the same order in both APIs, but 99 matches none of them and
    // must fall back to GL_NEVER instead of becoming an arbitrary GL number.
    const std::pair<uint32_t, GLenum> compares[] = {{0, GL_NEVER},  {1, GL_LESS},    {2, GL_EQUAL},
                                                    {3, GL_LEQUAL}, {4, GL_GREATER}, {5, GL_NOTEQUAL},
                                                    {6, GL_GEQUAL}, {7, GL_ALWAYS},  {99, GL_NEVER}};
    for (const auto& [metal, gl] : compares) {
        EXPECT_EQ(mtl::glCompareFunction(static_cast<mtl::CompareFunction>(metal)), gl) << metal;
    }
    // GL's stencil constants are scattered (GL_ZERO is 0, GL_KEEP is 0x1E00), so adding a base to
    // Metal's number cannot work and each row needs its own check.
    const std::pair<uint32_t, GLenum> operations[] = {{0, GL_KEEP},      {1, GL_ZERO},     {2, GL_REPLACE},
                                                      {3, GL_INCR},      {4, GL_DECR},     {5, GL_INVERT},
                                                      {6, GL_INCR_WRAP}, {7, GL_DECR_WRAP}};
    for (const auto& [metal, gl] : operations) {
        EXPECT_EQ(mtl::glStencilOperation(static_cast<mtl::StencilOperation>(metal)), gl) << metal;
    }
}

TEST(GLEnums, BlendFactorsOperationsAndPrimitives)
{
    // GL numbers the destination alpha factors before the destination colour ones, and Metal does
    // the reverse. Counting on from row 4 (0x0302) would turn 9 into 0x0307,
    // GL_ONE_MINUS_DST_COLOR, which the row for 9 catches.
    const std::pair<uint32_t, GLenum> factors[] = {{0, GL_ZERO},
                                                   {1, GL_ONE},
                                                   {4, GL_SRC_ALPHA},
                                                   {5, GL_ONE_MINUS_SRC_ALPHA},
                                                   {9, GL_ONE_MINUS_DST_ALPHA},
                                                   {10, GL_SRC_ALPHA_SATURATE},
                                                   {11, GL_CONSTANT_COLOR},
                                                   {14, GL_ONE_MINUS_CONSTANT_ALPHA}};
    for (const auto& [metal, gl] : factors) {
        EXPECT_EQ(mtl::glBlendFactor(static_cast<mtl::BlendFactor>(metal)), gl) << metal;
    }
    EXPECT_EQ(mtl::glBlendOperation(mtl::BlendOperation::ReverseSubtract), GLenum{GL_FUNC_REVERSE_SUBTRACT});
    EXPECT_EQ(mtl::glPrimitiveType(mtl::PrimitiveType::TriangleStrip), GLenum{GL_TRIANGLE_STRIP});
    // 7 is outside the primitive types and falls back to triangles.
    EXPECT_EQ(mtl::glPrimitiveType(static_cast<mtl::PrimitiveType>(7)), GLenum{GL_TRIANGLES});
    EXPECT_EQ(mtl::glIndexType(mtl::IndexType::UInt32), GLenum{GL_UNSIGNED_INT});
}

TEST(GLEnums, SamplersAndVertexFormats)
{
    EXPECT_EQ(mtl::glAddressMode(mtl::SamplerAddressMode::Repeat), GLenum{GL_REPEAT});
    EXPECT_EQ(mtl::glAddressMode(mtl::SamplerAddressMode::MirrorRepeat), GLenum{GL_MIRRORED_REPEAT});
    EXPECT_EQ(mtl::glAddressMode(mtl::SamplerAddressMode::ClampToEdge), GLenum{GL_CLAMP_TO_EDGE});
    // Metal's default mip filter samples level 0 only.
    EXPECT_EQ(mtl::glMinFilter(mtl::SamplerMinMagFilter::Linear, mtl::SamplerMipFilter::NotMipmapped),
              GLenum{GL_LINEAR});
    // GL folds both Metal filters into one constant: the first word filters within a level, the
    // last between levels. Swapping the arguments would give GL_LINEAR_MIPMAP_NEAREST.
    EXPECT_EQ(mtl::glMinFilter(mtl::SamplerMinMagFilter::Nearest, mtl::SamplerMipFilter::Linear),
              GLenum{GL_NEAREST_MIPMAP_LINEAR});
    const mtl::GLVertexFormat colour = mtl::glVertexFormat(mtl::VertexFormat::UChar4Normalized);
    EXPECT_EQ(colour.components, 4);
    EXPECT_EQ(colour.type, GLenum{GL_UNSIGNED_BYTE});
    EXPECT_EQ(colour.normalized, GL_TRUE);
    // The plain and normalized formats differ in this flag: with it a byte of 255 reaches the
    // shader as 1.0, without it as 255.0.
    EXPECT_EQ(mtl::glVertexFormat(mtl::VertexFormat::UChar4).normalized, GL_FALSE);
    EXPECT_EQ(mtl::glVertexFormat(mtl::VertexFormat::Float3).components, 3);
    EXPECT_EQ(mtl::glVertexFormat(mtl::VertexFormat::UShort2).type, GLenum{GL_UNSIGNED_SHORT});
}

TEST(GLEnums, PixelFormats)
{
    struct Row {
        mtl::PixelFormat format;
        GLenum internal;
        GLenum transfer;
        unsigned bytes;
    };
    // For BC1 the transfer format and the bytes per pixel are 0, because compressed data has no
    // per-pixel size; callers have to size it by block. Invalid gives zeros throughout.
    const Row rows[] = {
        {mtl::PixelFormat::A8Unorm, GL_R8, GL_RED, 1},
        {mtl::PixelFormat::RGBA8Unorm, GL_RGBA8, GL_RGBA, 4},
        // BGRA is stored as RGBA and moved as BGRA, keeping Metal's bytes.
        {mtl::PixelFormat::BGRA8Unorm, GL_RGBA8, GL_BGRA, 4},
        {mtl::PixelFormat::Depth24Unorm_Stencil8, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, 4},
        {mtl::PixelFormat::BC1_RGBA, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0},
        {mtl::PixelFormat::Invalid, 0, 0, 0},
    };
    for (const Row& row : rows) {
        const mtl::GLFormat gl = mtl::glFormatFor(row.format);
        EXPECT_EQ(gl.internalFormat, row.internal) << static_cast<int>(row.format);
        EXPECT_EQ(gl.format, row.transfer) << static_cast<int>(row.format);
        EXPECT_EQ(mtl::bytesPerPixel(row.format), row.bytes) << static_cast<int>(row.format);
    }
    // A block covers 4 by 4 pixels, so a 16 by 16 texture has 16 blocks: 128 bytes in BC1 and 256
    // in BC3.
    EXPECT_EQ(mtl::bytesPerBlock(mtl::PixelFormat::BC1_RGBA), 8U);
    EXPECT_EQ(mtl::bytesPerBlock(mtl::PixelFormat::BC3_RGBA), 16U);
}

} // namespace
