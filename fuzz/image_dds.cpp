// Decodes arbitrary bytes as DDS containers of S3TC data.

#include "ImageFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kite::fuzz::fuzzImage(data, size, [](kite::Image& image, const uint8_t* bytes, ssize_t length) {
        return image.initWithS3TCData(bytes, length);
    });
    return 0;
}
