#pragma once

#include "renderer/PixelFormat.h"

#include <cstddef>

namespace kite::TextureUtils {

// Converts dataLen bytes of sourceFormat pixels to targetFormat and returns
// the format of the bytes left in outData. When it converts, outData is a
// new buffer from malloc that the caller frees; when the pair needs no work
// or is not supported, outData is data itself (the result then names the
// format those bytes are read as) and must not be freed.
backend::PixelFormat convertDataToFormat(const unsigned char* data, size_t dataLen, backend::PixelFormat sourceFormat,
                                         backend::PixelFormat targetFormat, unsigned char** outData,
                                         size_t* outDataLen);

} // namespace kite::TextureUtils
