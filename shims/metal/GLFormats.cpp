/*
 * Keeps one table that gives each supported pixel format its size and its OpenGL storage format,
 * transfer format and type. The pixel size and format functions read it through rowFor(), so a
 * format without a row yields zeros from both. Block sizes of the compressed formats come from a
 * separate switch, which has to be kept in step with the table.
 */
#include "metal/GLFormats.h"

namespace mtl {

namespace {

struct FormatRow {
    PixelFormat format;
    // 0 for the compressed formats, which are measured by block instead. Depth32Float_Stencil8
    // takes 8: a 4-byte float, then a 4-byte word with the stencil in its low 8 bits.
    unsigned bytes;
    GLFormat gl;
};

// BGRA8 is held as RGBA8 and moved with GL_BGRA, so that the bytes in
// memory keep Metal's order.
constexpr FormatRow formatRows[] = {
    {PixelFormat::A8Unorm, 1, {GL_R8, GL_RED, GL_UNSIGNED_BYTE}},
    {PixelFormat::R8Unorm, 1, {GL_R8, GL_RED, GL_UNSIGNED_BYTE}},
    {PixelFormat::RG8Unorm, 2, {GL_RG8, GL_RG, GL_UNSIGNED_BYTE}},
    {PixelFormat::B5G6R5Unorm, 2, {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5}},
    {PixelFormat::ABGR4Unorm, 2, {GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4}},
    {PixelFormat::BGR5A1Unorm, 2, {GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1}},
    {PixelFormat::RGBA8Unorm, 4, {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE}},
    {PixelFormat::BGRA8Unorm, 4, {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE}},
    {PixelFormat::BC1_RGBA, 0, {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0}},
    {PixelFormat::BC2_RGBA, 0, {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0}},
    {PixelFormat::BC3_RGBA, 0, {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0}},
    {PixelFormat::Depth32Float, 4, {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT}},
    {PixelFormat::Stencil8, 1, {GL_STENCIL_INDEX8, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE}},
    {PixelFormat::Depth24Unorm_Stencil8, 4, {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8}},
    {PixelFormat::Depth32Float_Stencil8,
     8,
     {GL_DEPTH32F_STENCIL8, GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV}},
};

const FormatRow* rowFor(PixelFormat format)
{
    for (const FormatRow& row : formatRows) {
        if (row.format == format) {
            return &row;
        }
    }
    return nullptr;
}

} // namespace

unsigned bytesPerPixel(PixelFormat format)
{
    const FormatRow* row = rowFor(format);
    return row ? row->bytes : 0;
}

// Size of one 4x4 block, 0 for other formats. A 64x64 BC1 image has 16 x 16 blocks of 8 bytes,
// 2048 in all.
unsigned bytesPerBlock(PixelFormat format)
{
    switch (format) {
    case PixelFormat::BC1_RGBA:
        return 8;
    case PixelFormat::BC2_RGBA:
    case PixelFormat::BC3_RGBA:
        return 16;
    default:
        return 0;
    }
}

GLFormat glFormatFor(PixelFormat format)
{
    const FormatRow* row = rowFor(format);
    return row ? row->gl : GLFormat{};
}

} // namespace mtl
