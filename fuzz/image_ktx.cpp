// Decodes arbitrary bytes as KTX containers of ATITC data.

#include "ImageFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kite::fuzz::fuzzImage(data, size, [](kite::Image& image, const uint8_t* bytes, ssize_t length) {
        return image.initWithATITCData(bytes, length);
    });
    return 0;
}
