// JPEG through libjpeg: decoding from memory and writing to a file. Library
// errors jump back to the call instead of ending the program, and its
// warnings are not printed.

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jerror.h>
#include <jpeglib.h>

#include "base/ImageLimits.h"
#include "platform/FileUtils.h"
#include "renderer/Image.h"
#include "renderer/PixelFormat.h"

namespace kite {

using PF = backend::PixelFormat;

namespace {

// On libjpeg's scale of 0 to 100.
constexpr int kJpegQuality = 90;

// The manager must remain the first member: libjpeg knows only its address, and jpegErrorExit
// casts that back to the whole record.
struct JpegErrorManager {
    jpeg_error_mgr manager;
    jmp_buf recovery;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg requires that this handler does not return, so it jumps to the setjmp of the running
// call.
void jpegErrorExit(j_common_ptr info)
{
    auto* errors = reinterpret_cast<JpegErrorManager*>(info->err);
    (*info->err->format_message)(info, errors->message);
    longjmp(errors->recovery, 1);
}

void jpegQuietMessage(j_common_ptr) {}

jpeg_error_mgr* jpegErrors(JpegErrorManager* errors)
{
    // jpeg_std_error fills in all the handlers, so the replacements must come after it.
    jpeg_error_mgr* manager = jpeg_std_error(&errors->manager);
    manager->error_exit = jpegErrorExit;
    manager->output_message = jpegQuietMessage;
    return manager;
}

struct JpegWriteState {
    FILE* file;
    unsigned char* rgb;
};

} // namespace

// Damage that libjpeg merely warns about still yields true; only an error takes the jump back and
// returns false.
bool Image::initWithJpgData(const unsigned char* data, ssize_t dataLen)
{
    if (data == nullptr || dataLen <= 0) {
        return false;
    }
    jpeg_decompress_struct info{};
    JpegErrorManager errors;
    info.err = jpegErrors(&errors);
    // Set before jpeg_create_decompress, which can itself fail. The zero-initialised info lets the
    // destroy call work even then, and releaseData frees a partly filled buffer.
    if (setjmp(errors.recovery) != 0) {
        jpeg_destroy_decompress(&info);
        releaseData();
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(dataLen));
    jpeg_read_header(&info, TRUE);
    if (!isSaneImageSize(info.image_width, info.image_height, 4)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // The output colour space must be chosen after the header is read, which sets a default, and
    // before decompression starts. Colour that libjpeg cannot convert to RGB ends in the jump
    // back.
    const bool grey = info.jpeg_color_space == JCS_GRAYSCALE;
    info.out_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    _pixelFormat = grey ? PF::I8 : PF::RGB888;

    jpeg_start_decompress(&info);
    _width = static_cast<int>(info.output_width);
    _height = static_cast<int>(info.output_height);
    // The output fields are valid only once decompression has started. A row of 100 RGB pixels
    // takes 300 bytes.
    const size_t rowBytes = size_t(info.output_width) * size_t(info.output_components);
    _dataLen = static_cast<ssize_t>(rowBytes * info.output_height);
    _data = static_cast<unsigned char*>(std::malloc(size_t(_dataLen)));
    if (_data == nullptr) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // The library advances output_scanline itself, so the row address is derived from it each
    // time.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = _data + size_t(info.output_scanline) * rowBytes;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_destroy_decompress(&info);
    return true;
}

// Alpha is dropped; colour is written as stored.
bool Image::saveJPG(std::FILE* file) const
{
    jpeg_compress_struct info{};
    JpegErrorManager errors;
    info.err = jpegErrors(&errors);
    JpegWriteState state{nullptr, nullptr};
    // Known to the library, so that the jump back finds what was opened.
    info.client_data = &state;
    if (setjmp(errors.recovery) != 0) {
        jpeg_destroy_compress(&info);
        std::free(state.rgb);
        return false;
    }
    jpeg_create_compress(&info);
    state.file = file;
    if (state.file == nullptr) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_stdio_dest(&info, state.file);
    // jpeg_set_defaults depends on the input colour space, so these fields must be filled in
    // before it.
    info.image_width = JDIMENSION(_width);
    info.image_height = JDIMENSION(_height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, kJpegQuality, TRUE);

    const unsigned char* source = _data;
    if (_pixelFormat == PF::RGBA8888) {
        state.rgb = copyWithoutAlpha();
        source = state.rgb;
        if (source == nullptr) {
            // Jumps to the setjmp branch above, so this failure shares its cleanup.
            ERREXIT(&info, JERR_OUT_OF_MEMORY);
        }
    }
    jpeg_start_compress(&info, TRUE);
    const size_t rowBytes = size_t(_width) * 3;
    while (info.next_scanline < info.image_height) {
        // The cast only satisfies libjpeg's non-const row type; the pixels are not modified.
        JSAMPROW row = const_cast<JSAMPROW>(source + size_t(info.next_scanline) * rowBytes);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::free(state.rgb);
    // Flushing brings out write errors, such as a full disk, before the caller gives the file its
    // name. The file stays open for the caller.
    return std::fflush(state.file) == 0 && std::ferror(state.file) == 0;
}

} // namespace kite
