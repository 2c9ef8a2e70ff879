// Decodes arbitrary bytes as TIFF through libtiff.

#include "ImageFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kite::fuzz::fuzzImage(data, size, [](kite::Image& image, const uint8_t* bytes, ssize_t length) {
        return image.initWithTiffData(bytes, length);
    });
    return 0;
}
