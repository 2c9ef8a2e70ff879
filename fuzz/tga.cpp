// Loads arbitrary bytes as a TGA image and converts the result to grey.

#include <cstddef>
#include <cstdint>

#include "platform/TGA.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kite::TGAImage* image = kite::tgaLoadBuffer(data, size);
    if (image != nullptr && image->status == kite::TGA_OK) {
        kite::tgaFlipRows(image);
        kite::tgaToGreyscale(image);
    }
    kite::tgaDestroy(image);
    return 0;
}
