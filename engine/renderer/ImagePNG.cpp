// PNG through libpng: decoding from memory and writing to a file. libpng
// reports errors by jumping back to the setjmp point of the call, so the
// buffers that must be freed then live in a state record whose address
// libpng holds.

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/ImageLimits.h"
#include "platform/FileUtils.h"
#include "renderer/Image.h"
#include "renderer/PixelFormat.h"

namespace kite {

using PF = backend::PixelFormat;

namespace {

// Failures are reported by the result, never printed.
void pngSilentError(png_structp png, png_const_charp)
{
    // libpng requires that an error handler does not return; this lands at the setjmp of the
    // running call.
    png_longjmp(png, 1);
}
void pngSilentWarning(png_structp, png_const_charp) {}

// The input is borrowed from the caller, and offset never exceeds size. The row table is kept here
// so that the error branch can still find and free it after a jump.
struct PngReadState {
    const unsigned char* data;
    size_t size;
    size_t offset;
    png_bytep* rows;
};

void pngReadFromMemory(png_structp png, png_bytep out, png_size_t length)
{
    auto* state = static_cast<PngReadState*>(png_get_io_ptr(png));
    // Comparing with the remainder avoids the overflow that offset + length could have: at offset
    // 90 of 100 bytes, a request for 12 fails because only 10 are left. png_error does not return,
    // so the copy is not reached.
    if (length > state->size - state->offset) {
        png_error(png, "pngReaderCallback failed");
    }
    std::memcpy(out, state->data + state->offset, length);
    state->offset += length;
}

// Expects the colour type after the transformations, when a palette has already become RGB or
// RGBA; a type still marked as palette gives NONE.
backend::PixelFormat pngPixelFormat(int colourType)
{
    switch (colourType) {
    case PNG_COLOR_TYPE_GRAY:
        return PF::I8;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return PF::AI88;
    case PNG_COLOR_TYPE_RGB:
        return PF::RGB888;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return PF::RGBA8888;
    default:
        return PF::NONE;
    }
}

// Divides premultiplied colour by its alpha again, rounding to nearest.
// Kept out of line: inlined into the writer, its locals would live across
// libpng's setjmp.
[[gnu::noinline]] unsigned char* unpremultipliedCopy(const unsigned char* data, size_t pixels)
{
    auto* straight = static_cast<unsigned char*>(std::malloc(pixels * 4));
    if (straight == nullptr) {
        return nullptr;
    }
    for (size_t i = 0; i < pixels; ++i) {
        const unsigned char* p = data + 4 * i;
        unsigned char* q = straight + 4 * i;
        const unsigned alpha = p[3];
        for (int c = 0; c < 3; ++c) {
            // Half of alpha is added for the rounding: colour 100 with alpha 200 gives (25500 +
            // 100) / 200 = 128. Colour above its alpha would pass 255, hence the limit, and alpha
            // 0 must not reach the division.
            q[c] = alpha == 0 ? 0 : static_cast<unsigned char>(std::min(255u, (p[c] * 255u + alpha / 2) / alpha));
        }
        q[3] = p[3];
    }
    return straight;
}

// The copy is null when the image's own pixels are written directly. The file belongs to the
// caller and is not closed here.
struct PngWriteState {
    FILE* file;
    unsigned char* copy;
    png_bytep* rows;
};

} // namespace

bool Image::initWithPngData(const unsigned char* data, ssize_t dataLen)
{
    if (data == nullptr || dataLen < 8 || png_sig_cmp(data, 0, 8) != 0) {
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngSilentError, pngSilentWarning);
    if (png == nullptr) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    PngReadState state{data, static_cast<size_t>(dataLen), 0, nullptr};
    // A null info enters the same cleanup without setting a jump point. From here on a libpng
    // error returns to this branch, which frees the rows and the partly filled pixels.
    if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
        std::free(state.rows);
        releaseData();
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // Reading starts at offset 0: the signature check above consumed nothing, and libpng reads
    // those bytes again.
    png_set_read_fn(png, &state, pngReadFromMemory);
    // Only the pixels and the transparency chunk are used: every other
    // ancillary chunk is skipped unread, and no chunk may claim more memory
    // than the whole file holds, so a crafted chunk cannot make libpng
    // allocate and clear megabytes.
    static constexpr png_byte ignoredChunks[] = "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0"
                                                "sBIT\0sCAL\0sPLT\0sRGB\0tEXt\0tIME\0zTXt";
    // Each name takes five bytes including its zero, so the division gives the number of names: 85
    // / 5 = 17. The last zero is the literal's own terminator, so a name added at the end needs a
    // \0 before it.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, ignoredChunks, sizeof(ignoredChunks) / 5);
    png_set_chunk_malloc_max(png, static_cast<png_alloc_size_t>(dataLen));
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    png_read_info(png, info);

    _width = static_cast<int>(png_get_image_width(png, info));
    _height = static_cast<int>(png_get_image_height(png, info));
    const int bitDepth = png_get_bit_depth(png, info);
    const int colourType = png_get_color_type(png, info);
    if (!isSaneImageSize(png_get_image_width(png, info), png_get_image_height(png, info), 4)) {
        png_error(png, "image too large");
    }
    // The steps down to png_read_update_info bring the varied PNG layouts to 8 bits per channel in
    // one of the four formats pngPixelFormat knows.
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(png);
    }
    // Scales the values as well as widening them: a 1-bit white becomes 255, not 1.
    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) {
        png_set_expand_gray_1_2_4_to_8(png);
    }
    // A transparency chunk becomes a real alpha channel, so grey turns into AI88 and RGB or
    // palette colour into RGBA8888.
    if (png_get_valid(png, info, PNG_INFO_tRNS) != 0) {
        png_set_tRNS_to_alpha(png);
    }
    if (bitDepth == 16) {
        png_set_strip_16(png);
    } else if (bitDepth < 8) {
        png_set_packing(png);
    }
    png_set_interlace_handling(png);
    // From here libpng reports the transformed layout. The colour type and row size must therefore
    // be read after this call; before it they would describe the stored data and the buffer could
    // be too small.
    png_read_update_info(png, info);

    _pixelFormat = pngPixelFormat(png_get_color_type(png, info));
    if (_pixelFormat == PF::NONE) {
        png_error(png, "unexpected colour type");
    }
    const size_t rowBytes = png_get_rowbytes(png, info);
    _dataLen = static_cast<ssize_t>(rowBytes * size_t(_height));
    _data = static_cast<unsigned char*>(std::malloc(size_t(_dataLen)));
    // Stored in the state record at once, so that the png_error below, or a failure while reading,
    // can free it.
    state.rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * size_t(_height)));
    if (_data == nullptr || state.rows == nullptr) {
        png_error(png, "out of memory");
    }
    for (int i = 0; i < _height; ++i) {
        state.rows[i] = _data + size_t(i) * rowBytes;
    }
    png_read_image(png, state.rows);
    // Reads on to the end of the file's chunks, so an error after the last pixel still fails the
    // load.
    png_read_end(png, nullptr);
    std::free(state.rows);
    png_destroy_read_struct(&png, &info, nullptr);

    if (_pixelFormat == PF::RGBA8888) {
        // PNG stores straight colour, while RGBA8888 images from this loader hold premultiplied
        // colour. The call also sets the flag that savePNG consults.
        premultiplyAlpha();
    }
    return true;
}

// Colour written with alpha is straight colour, as PNG defines it: an image
// holding premultiplied colour is divided back first.
bool Image::savePNG(std::FILE* file, bool isToRGB) const
{
    const bool sourceAlpha = _pixelFormat == PF::RGBA8888;
    const bool writeAlpha = sourceAlpha && !isToRGB;
    PngWriteState state{nullptr, nullptr, nullptr};
    // When alpha is dropped, the colour is written as it stands, without being divided back.
    if (sourceAlpha && isToRGB) {
        state.copy = copyWithoutAlpha();
    } else if (writeAlpha && _hasPremultipliedAlpha) {
        state.copy = unpremultipliedCopy(_data, size_t(_width) * size_t(_height));
    }
    // The condition names exactly the two cases in which a copy was attempted. A failed copy thus
    // leaves source null and fails the call, rather than falling back to _data in the wrong
    // layout.
    const unsigned char* source = sourceAlpha && (isToRGB || _hasPremultipliedAlpha) ? state.copy : _data;
    state.rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * size_t(_height)));
    // If an allocation failed, state.file stays null, and with it png and info, so all early
    // failures meet in the cleanup branch below.
    if (source != nullptr && state.rows != nullptr) {
        state.file = file;
    }
    png_structp png = state.file != nullptr
                          ? png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngSilentError, pngSilentWarning)
                          : nullptr;
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
        std::free(state.copy);
        std::free(state.rows);
        png_destroy_write_struct(&png, &info);
        return false;
    }
    // Matches the chosen source: 4 bytes per pixel with alpha, 3 for RGB888 pixels or the copy
    // without alpha.
    const size_t rowBytes = size_t(_width) * (writeAlpha ? 4 : 3);
    for (int i = 0; i < _height; ++i) {
        state.rows[i] = const_cast<png_bytep>(source) + size_t(i) * rowBytes;
    }

    png_init_io(png, state.file);
    png_set_IHDR(png, info, png_uint_32(_width), png_uint_32(_height), 8,
                 writeAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_packing(png);
    png_write_image(png, state.rows);
    png_write_end(png, info);

    png_destroy_write_struct(&png, &info);
    std::free(state.copy);
    std::free(state.rows);
    // Buffered write errors show up only on flushing, and the caller needs to know of them before
    // placing the file.
    return std::fflush(state.file) == 0 && std::ferror(state.file) == 0;
}

} // namespace kite
