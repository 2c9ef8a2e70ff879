// Decodes arbitrary bytes as PVR containers, versions 2 and 3.

#include "ImageFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kite::fuzz::fuzzImage(data, size, [](kite::Image& image, const uint8_t* bytes, ssize_t length) {
        return image.initWithPVRData(bytes, length);
    });
    return 0;
}
