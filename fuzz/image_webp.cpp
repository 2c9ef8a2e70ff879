// Decodes arbitrary bytes as WebP through libwebp.

#include "ImageFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kite::fuzz::fuzzImage(data, size, [](kite::Image& image, const uint8_t* bytes, ssize_t length) {
        return image.initWithWebpData(bytes, length);
    });
    return 0;
}
