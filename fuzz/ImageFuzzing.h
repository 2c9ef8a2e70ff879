#pragma once

// Shared by the image fuzz targets: every input is decoded twice, once as on
// a machine without a GPU (every compressed level decoded in software) and
// once with a GPU that samples every format (levels kept as they are), and
// what the image holds is read every 16 bytes and at its last byte, so that
// a level pointing outside its buffer shows: the sanitizer's guard after a
// buffer is at least 16 bytes wide, and a small header may claim an image of
// hundreds of megabytes, whose every byte would take longer than the time
// one input may take.

#include <cstddef>
#include <cstdint>

#include "../tests/engine/renderer/TestDevice.h"
#include "base/Configuration.h"
#include "renderer/Image.h"

namespace kite::fuzz {

inline void useGPU(bool gpu)
{
    Configuration::destroyInstance();
    if (gpu) {
        // Its own reference keeps it for the whole run.
        static auto* device = new test::TestDevice({
            backend::FeatureType::ETC1,
            backend::FeatureType::S3TC,
            backend::FeatureType::ATITC,
            backend::FeatureType::PVRTC,
            backend::FeatureType::BGRA8888,
        });
        backend::Device::setInstance(device);
        Configuration::getInstance()->gatherGPUInfo();
    } else {
        backend::Device::setInstance(nullptr);
    }
}

inline unsigned readAll(const unsigned char* bytes, size_t size)
{
    constexpr size_t stride = 16;
    unsigned sum = 0;
    for (size_t i = 0; i < size; i += stride)
        sum += bytes[i];
    return size > 0 ? sum + bytes[size - 1] : sum;
}

inline void readImage(const Image& image)
{
    volatile unsigned sum = readAll(image.getData(), size_t(image.getDataLen()));
    for (int i = 0; i < image.getNumberOfMipmaps(); ++i) {
        sum = sum + readAll(image.getMipmaps()[i].address, size_t(image.getMipmaps()[i].len));
    }
}

// Runs `decode(image, bytes, length)` without and with a GPU.
template <class Decode>
void fuzzImage(const uint8_t* data, size_t size, Decode decode)
{
    for (bool gpu : {false, true}) {
        useGPU(gpu);
        auto* image = new Image;
        if (decode(*image, data, static_cast<ssize_t>(size)))
            readImage(*image);
        image->release();
    }
}

} // namespace kite::fuzz
