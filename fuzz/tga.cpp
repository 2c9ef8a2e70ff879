// Loads arbitrary bytes as a TGA image and converts the result to grey, then
// decodes the same bytes as an image file, which ends in the TGA reader for
// anything it does not recognise.

#include <cstddef>
#include <cstdint>

#include "ImageFuzzing.h"
#include "platform/TGA.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kite::TGAImage* image = kite::tgaLoadBuffer(data, size);
    if (image != nullptr && image->status == kite::TGA_OK) {
        kite::tgaFlipRows(image);
        kite::tgaToGreyscale(image);
    }
    kite::tgaDestroy(image);
    kite::fuzz::fuzzImage(data, size, [](kite::Image& decoded, const uint8_t* bytes, ssize_t length) {
        return decoded.initWithImageData(bytes, length);
    });
    return 0;
}
