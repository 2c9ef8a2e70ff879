// Decodes arbitrary bytes as PKM containers of ETC1 data.

#include "ImageFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kite::fuzz::fuzzImage(data, size, [](kite::Image& image, const uint8_t* bytes, ssize_t length) {
        return image.initWithETCData(bytes, length);
    });
    return 0;
}
