/*
 * Converts pixel data between formats by looking up the source and target pair in one table. A
 * table entry joins a source type, which reads a pixel into Channels, with a target type, which
 * packs Channels into bytes, so each pair becomes one template loop without per-pixel branching.
 * Pairs with identical bits carry no converter and only change the format's name. Whatever cannot
 * be converted comes back as the input pointer with its own format, so a caller has to look at the
 * returned format and pointer, not assume the target was reached.
 */
#include "renderer/TextureUtils.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace kite::TextureUtils {

namespace {

using backend::PixelFormat;

// One pixel as channel bytes, with its intensity: the grey byte of grey
// sources, the luminance of colour ones.
struct Channels {
    // The sources that set y to 0 (BGRA8888, RGB565, A8, RGBA4444 and RGB5A1) have no table entry
    // with a grey target. Adding such a pair means computing y in the source's read first, or the
    // result is black.
    uint8_t r, g, b, a, y;
};

// Rounded to nearest in integers: white stays 255.
constexpr uint8_t luminance(unsigned r, unsigned g, unsigned b)
{
    // The weights add up to 1000, so a grey pixel keeps its value exactly, and the 500 rounds to
    // nearest. Pure red gives (76245 + 500) / 1000 = 76, pure green 150 and pure blue 29.
    return static_cast<uint8_t>((299 * r + 587 * g + 114 * b + 500) / 1000);
}

// Copying through memcpy works at any address, since pixel data need not be aligned for 16-bit
// access. The word is in the machine's own byte order, as in writeWord.
uint16_t readWord(const uint8_t* p)
{
    uint16_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

void writeWord(uint8_t* p, unsigned word)
{
    auto value = static_cast<uint16_t>(word);
    std::memcpy(p, &value, sizeof value);
}

// Sources: how many bytes a pixel takes and what its channels are. The 5-
// and 6-bit fields widen by a plain shift; the 4-bit ones are replicated.
struct FromI8 {
    static constexpr std::size_t bytes = 1;
    // Grey fills all three colour channels and y, so the grey value reaches grey targets without
    // passing through the luminance formula.
    static Channels read(const uint8_t* p) { return {p[0], p[0], p[0], 255, p[0]}; }
};
// Byte 0 is the intensity and byte 1 the alpha, the same order that ToAI88 writes.
struct FromAI88 {
    static constexpr std::size_t bytes = 2;
    static Channels read(const uint8_t* p) { return {p[0], p[0], p[0], p[1], p[0]}; }
};
struct FromRGB888 {
    static constexpr std::size_t bytes = 3;
    static Channels read(const uint8_t* p) { return {p[0], p[1], p[2], 255, luminance(p[0], p[1], p[2])}; }
};
// RGB888 to A8 takes the luminance as alpha rather than the opaque 255.
struct FromRGB888LuminanceAlpha {
    static constexpr std::size_t bytes = 3;
    static Channels read(const uint8_t* p)
    {
        uint8_t y = luminance(p[0], p[1], p[2]);
        // Alpha carries the luminance because ToA8 stores only c.a; with FromRGB888 every A8
        // result would be 255.
        return {p[0], p[1], p[2], y, y};
    }
};
struct FromRGBA8888 {
    static constexpr std::size_t bytes = 4;
    static Channels read(const uint8_t* p) { return {p[0], p[1], p[2], p[3], luminance(p[0], p[1], p[2])}; }
};
struct FromBGRA8888 {
    static constexpr std::size_t bytes = 4;
    // Bytes 0 and 2 change places, so blue-first input lands in the red-first order of Channels.
    static Channels read(const uint8_t* p) { return {p[2], p[1], p[0], p[3], 0}; }
};
struct FromRGB565 {
    static constexpr std::size_t bytes = 2;
    static Channels read(const uint8_t* p)
    {
        unsigned w = readWord(p);
        // The low bits stay zero after widening, so full white reads as 248, 252, 248 and not as
        // 255. Green has six bits and therefore shifts by 2 where red and blue shift by 3.
        return {uint8_t((w >> 11) << 3), uint8_t(((w >> 5) & 63) << 2), uint8_t((w & 31) << 3), 255, 0};
    }
};
struct FromA8 {
    static constexpr std::size_t bytes = 1;
    // Colour reads as black, so an A8 texture turned into RGBA8888 is black with varying alpha.
    static Channels read(const uint8_t* p) { return {0, 0, 0, p[0], 0}; }
};
struct FromRGBA4444 {
    static constexpr std::size_t bytes = 2;
    static Channels read(const uint8_t* p)
    {
        unsigned w = readWord(p);
        // Multiplying by 17 repeats the four bits in both halves of the byte: 15 becomes 255, 8
        // becomes 136 and 0 stays 0, so the full range is reached.
        return {uint8_t((w >> 12) * 17), uint8_t(((w >> 8) & 15) * 17), uint8_t(((w >> 4) & 15) * 17),
                uint8_t((w & 15) * 17), 0};
    }
};
struct FromRGB5A1 {
    static constexpr std::size_t bytes = 2;
    static Channels read(const uint8_t* p)
    {
        unsigned w = readWord(p);
        // The lowest bit is the alpha and widens to 0 or 255, while the colours sit above it at
        // bits 11, 6 and 1 and widen by shifting.
        return {uint8_t((w >> 11) << 3), uint8_t(((w >> 6) & 31) << 3), uint8_t(((w >> 1) & 31) << 3),
                uint8_t(w & 1 ? 255 : 0), 0};
    }
};

// Targets: channels truncated by the shifts, never rounded or dithered.
struct ToRGBA8888 {
    static constexpr std::size_t bytes = 4;
    static void write(uint8_t* p, const Channels& c)
    {
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
        p[3] = c.a;
    }
};
// Alpha is dropped without being blended into the colours, so transparent pixels keep whatever
// colour they had.
struct ToRGB888 {
    static constexpr std::size_t bytes = 3;
    static void write(uint8_t* p, const Channels& c)
    {
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
    }
};
struct ToRGB565 {
    static constexpr std::size_t bytes = 2;
    // Red 255, green 128 and blue 0 pack as 31 << 11, 32 << 5 and 0, which gives 0xFC00.
    static void write(uint8_t* p, const Channels& c) { writeWord(p, (c.r >> 3) << 11 | (c.g >> 2) << 5 | (c.b >> 3)); }
};
struct ToRGBA4444 {
    static constexpr std::size_t bytes = 2;
    static void write(uint8_t* p, const Channels& c)
    {
        // Keeps the upper four bits of each channel, with red highest and alpha lowest. Values
        // that FromRGBA4444 widened come back unchanged.
        writeWord(p, (c.r >> 4) << 12 | (c.g >> 4) << 8 | (c.b >> 4) << 4 | (c.a >> 4));
    }
};
struct ToRGB5A1 {
    static constexpr std::size_t bytes = 2;
    static void write(uint8_t* p, const Channels& c)
    {
        // Alpha becomes its top bit, so 128 and above count as opaque and 127 and below as
        // transparent.
        writeWord(p, (c.r >> 3) << 11 | (c.g >> 3) << 6 | (c.b >> 3) << 1 | (c.a >> 7));
    }
};
// Differs from ToRGB5A1 in having alpha in the highest bit and the colours one place lower. The
// RGB5A1 word 0x0001, black with alpha set, therefore becomes 0x8000.
struct ToBGR5A1 {
    static constexpr std::size_t bytes = 2;
    static void write(uint8_t* p, const Channels& c)
    {
        writeWord(p, (c.a >> 7) << 15 | (c.r >> 3) << 10 | (c.g >> 3) << 5 | (c.b >> 3));
    }
};
struct ToI8 {
    static constexpr std::size_t bytes = 1;
    // Takes y rather than a colour channel, so one target serves grey and colour sources alike.
    static void write(uint8_t* p, const Channels& c) { p[0] = c.y; }
};
struct ToAI88 {
    static constexpr std::size_t bytes = 2;
    static void write(uint8_t* p, const Channels& c)
    {
        p[0] = c.y;
        p[1] = c.a;
    }
};
struct ToA8 {
    static constexpr std::size_t bytes = 1;
    static void write(uint8_t* p, const Channels& c) { p[0] = c.a; }
};

// Converts every whole source pixel; a trailing partial pixel is ignored.
using Converter = void (*)(const uint8_t* in, std::size_t pixels, uint8_t* out);

template <typename From, typename To>
void convertPixels(const uint8_t* in, std::size_t pixels, uint8_t* out)
{
    for (std::size_t i = 0; i < pixels; ++i) {
        // Input and output advance by their own pixel sizes, so the two buffers must be separate:
        // a wider target would overwrite source pixels not yet read.
        To::write(out + i * To::bytes, From::read(in + i * From::bytes));
    }
}

struct Conversion {
    PixelFormat source;
    PixelFormat target;
    Converter convert; // null: the same bits serve, under the target's name
    std::size_t sourceBytes;
    std::size_t targetBytes;
};

// The converter and both byte counts come from the same two types, so the buffer length computed
// from the entry matches what the loop reads and writes.
template <typename From, typename To>
constexpr Conversion conversion(PixelFormat source, PixelFormat target)
{
    return {source, target, &convertPixels<From, To>, From::bytes, To::bytes};
}

constexpr Conversion sameBits(PixelFormat source, PixelFormat target)
{
    // The byte counts are 0 because nothing is measured for these entries; convert has to be
    // tested before sourceBytes is used as a divisor.
    return {source, target, nullptr, 0, 0};
}

// The full list of supported pairs; any other pair is left as it is.
constexpr Conversion conversions[] = {
    conversion<FromI8, ToRGBA8888>(PixelFormat::I8, PixelFormat::RGBA8888),
    conversion<FromI8, ToRGB888>(PixelFormat::I8, PixelFormat::RGB888),
    conversion<FromI8, ToRGB565>(PixelFormat::I8, PixelFormat::RGB565),
    conversion<FromI8, ToRGBA4444>(PixelFormat::I8, PixelFormat::RGBA4444),
    conversion<FromI8, ToRGB5A1>(PixelFormat::I8, PixelFormat::RGB5A1),
    conversion<FromI8, ToRGB565>(PixelFormat::I8, PixelFormat::MTL_RGB565),
    conversion<FromI8, ToBGR5A1>(PixelFormat::I8, PixelFormat::MTL_BGR5A1),
    conversion<FromI8, ToRGBA4444>(PixelFormat::I8, PixelFormat::MTL_ABGR4),
    conversion<FromI8, ToAI88>(PixelFormat::I8, PixelFormat::AI88),
    sameBits(PixelFormat::I8, PixelFormat::A8),

    conversion<FromAI88, ToRGBA8888>(PixelFormat::AI88, PixelFormat::RGBA8888),
    conversion<FromAI88, ToRGB888>(PixelFormat::AI88, PixelFormat::RGB888),
    conversion<FromAI88, ToRGB565>(PixelFormat::AI88, PixelFormat::RGB565),
    conversion<FromAI88, ToRGB565>(PixelFormat::AI88, PixelFormat::MTL_RGB565),
    conversion<FromAI88, ToRGBA4444>(PixelFormat::AI88, PixelFormat::RGBA4444),
    conversion<FromAI88, ToRGB5A1>(PixelFormat::AI88, PixelFormat::RGB5A1),
    conversion<FromAI88, ToBGR5A1>(PixelFormat::AI88, PixelFormat::MTL_BGR5A1),
    conversion<FromAI88, ToRGBA4444>(PixelFormat::AI88, PixelFormat::MTL_ABGR4),
    conversion<FromAI88, ToI8>(PixelFormat::AI88, PixelFormat::I8),
    conversion<FromAI88, ToA8>(PixelFormat::AI88, PixelFormat::A8),

    conversion<FromRGB888, ToRGBA8888>(PixelFormat::RGB888, PixelFormat::RGBA8888),
    conversion<FromRGB888, ToRGB565>(PixelFormat::RGB888, PixelFormat::RGB565),
    conversion<FromRGB888, ToRGBA4444>(PixelFormat::RGB888, PixelFormat::RGBA4444),
    conversion<FromRGB888, ToRGB5A1>(PixelFormat::RGB888, PixelFormat::RGB5A1),
    conversion<FromRGB888, ToRGB565>(PixelFormat::RGB888, PixelFormat::MTL_RGB565),
    conversion<FromRGB888, ToBGR5A1>(PixelFormat::RGB888, PixelFormat::MTL_BGR5A1),
    conversion<FromRGB888, ToRGBA4444>(PixelFormat::RGB888, PixelFormat::MTL_ABGR4),
    conversion<FromRGB888, ToI8>(PixelFormat::RGB888, PixelFormat::I8),
    conversion<FromRGB888LuminanceAlpha, ToA8>(PixelFormat::RGB888, PixelFormat::A8),
    conversion<FromRGB888, ToAI88>(PixelFormat::RGB888, PixelFormat::AI88),

    conversion<FromRGBA8888, ToRGB888>(PixelFormat::RGBA8888, PixelFormat::RGB888),
    conversion<FromRGBA8888, ToRGB565>(PixelFormat::RGBA8888, PixelFormat::RGB565),
    conversion<FromRGBA8888, ToRGB565>(PixelFormat::RGBA8888, PixelFormat::MTL_RGB565),
    conversion<FromRGBA8888, ToRGBA4444>(PixelFormat::RGBA8888, PixelFormat::RGBA4444),
    conversion<FromRGBA8888, ToRGB5A1>(PixelFormat::RGBA8888, PixelFormat::RGB5A1),
    conversion<FromRGBA8888, ToBGR5A1>(PixelFormat::RGBA8888, PixelFormat::MTL_BGR5A1),
    conversion<FromRGBA8888, ToRGBA4444>(PixelFormat::RGBA8888, PixelFormat::MTL_ABGR4),
    conversion<FromRGBA8888, ToI8>(PixelFormat::RGBA8888, PixelFormat::I8),
    conversion<FromRGBA8888, ToA8>(PixelFormat::RGBA8888, PixelFormat::A8),
    conversion<FromRGBA8888, ToAI88>(PixelFormat::RGBA8888, PixelFormat::AI88),

    conversion<FromBGRA8888, ToRGBA8888>(PixelFormat::BGRA8888, PixelFormat::RGBA8888),

    conversion<FromRGB565, ToRGBA8888>(PixelFormat::RGB565, PixelFormat::RGBA8888),
    sameBits(PixelFormat::RGB565, PixelFormat::MTL_RGB565),

    conversion<FromA8, ToRGBA8888>(PixelFormat::A8, PixelFormat::RGBA8888),

    conversion<FromRGBA4444, ToRGBA8888>(PixelFormat::RGBA4444, PixelFormat::RGBA8888),
    sameBits(PixelFormat::RGBA4444, PixelFormat::MTL_ABGR4),

    // Decoding and re-encoding rotates each word right by one bit.
    conversion<FromRGB5A1, ToRGBA8888>(PixelFormat::RGB5A1, PixelFormat::RGBA8888),
    conversion<FromRGB5A1, ToBGR5A1>(PixelFormat::RGB5A1, PixelFormat::MTL_BGR5A1),
};

// A linear search through the table. Equal source and target formats have no entry, so they give
// null and the data passes through untouched.
const Conversion* findConversion(PixelFormat source, PixelFormat target)
{
    for (const Conversion& entry : conversions) {
        if (entry.source == source && entry.target == target) {
            return &entry;
        }
    }
    return nullptr;
}

PixelFormat leaveAsIs(const unsigned char* data, size_t dataLen, PixelFormat format, unsigned char** outData,
                      size_t* outDataLen)
{
    // The caller owns nothing it did not get from malloc; the bytes are
    // handed back as they came and never written through this pointer.
    *outData = const_cast<unsigned char*>(data);
    *outDataLen = dataLen;
    // The format passed in is the caller's choice: the source format when nothing was converted,
    // the target format when the bits already match it.
    return format;
}

} // namespace

PixelFormat convertDataToFormat(const unsigned char* data, size_t dataLen, PixelFormat sourceFormat,
                                PixelFormat targetFormat, unsigned char** outData, size_t* outDataLen)
{
    // AUTO asks for no particular format, so it skips the search and keeps the source format.
    const Conversion* entry = targetFormat == PixelFormat::AUTO ? nullptr : findConversion(sourceFormat, targetFormat);
    if (!entry) {
        return leaveAsIs(data, dataLen, sourceFormat, outData, outDataLen);
    }
    if (!entry->convert) {
        return leaveAsIs(data, dataLen, targetFormat, outData, outDataLen);
    }
    // Rounds down to whole pixels: 10 bytes of RGB888 are 3 pixels, which take 12 bytes as
    // RGBA8888, and the last input byte is not read.
    std::size_t pixels = dataLen / entry->sourceBytes;
    std::size_t length = pixels * entry->targetBytes;
    // malloc may return null for a size of 0, which would look like a failed allocation. Asking
    // for at least one byte means empty input still yields a buffer to free and the target format,
    // with a length of 0.
    auto* converted = static_cast<unsigned char*>(std::malloc(length ? length : 1));
    if (!converted) {
        // Without room for the result the bytes stay in their own format.
        return leaveAsIs(data, dataLen, sourceFormat, outData, outDataLen);
    }
    entry->convert(data, pixels, converted);
    *outData = converted;
    *outDataLen = length;
    return targetFormat;
}

} // namespace kite::TextureUtils
