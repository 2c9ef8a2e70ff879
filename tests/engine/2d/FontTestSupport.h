#pragma once

// What the font tests share: a GPU-less device whose 2D textures keep every
// upload, region updates included, so a test can read a glyph page back;
// the system fonts the tests render; and a fixture that installs the device
// and leaves the font caches and FreeType shut down after each test.

#include "../renderer/TestDevice.h"
#include "FontCaches.h"

#include "2d/FontAtlasCache.h"
#include "2d/FontFNT.h"
#include "2d/FontFreeType.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "renderer/Image.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kite::test {

inline const std::string sansFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class PageTexture : public TestTexture2D {
public:
    using TestTexture2D::TestTexture2D;

    void updateSubData(std::size_t xoffset, std::size_t yoffset, std::size_t width, std::size_t height,
                       std::size_t level, const uint8_t* data) override
    {
        TestTexture2D::updateSubData(xoffset, yoffset, width, height, level, data);
        const std::size_t bytes = getBitsPerElement() / 8;
        const std::size_t stride = static_cast<std::size_t>(getWidth()) * bytes;
        for (std::size_t row = 0; row < height; ++row) {
            std::memcpy(pixels.data() + (yoffset + row) * stride + xoffset * bytes, data + row * width * bytes,
                        width * bytes);
        }
    }
};

class PageDevice : public TestDevice {
public:
    backend::TextureBackend* newTexture(const backend::TextureDescriptor& descriptor) override
    {
        if (descriptor.textureType != backend::TextureType::TEXTURE_2D) {
            return TestDevice::newTexture(descriptor);
        }
        calls.record("newTexture");
        return new PageTexture(calls, descriptor);
    }
};

// Runs a Python script with Debian's interpreter, which has fontTools;
// true when it succeeds. Tests make their font fixtures this way.
inline bool runPython(const std::string& folder, const std::string& script)
{
    const std::string file = folder + "/fixture.py";
    std::ofstream(file) << script;
    return std::system(("/usr/bin/python3 " + file).c_str()) == 0;
}

inline const std::vector<uint8_t>& pagePixels(Texture2D* texture)
{
    return static_cast<PageTexture*>(texture->getBackendTexture())->pixels;
}

// Saves a page under the build tree for looking at; A8 pages as grey.
inline void savePage(Texture2D* texture, const std::string& name)
{
    const auto& pixels = pagePixels(texture);
    const int w = texture->getPixelsWide();
    const int h = texture->getPixelsHigh();
    std::vector<unsigned char> rgba(static_cast<size_t>(w * h * 4));
    const size_t bytes = pixels.size() / static_cast<size_t>(w * h);
    for (size_t i = 0; i < static_cast<size_t>(w * h); ++i) {
        for (int c = 0; c < 3; ++c) {
            rgba[4 * i + c] = bytes == 4 ? pixels[4 * i + (c == 0 ? 0 : 3)] : pixels[i];
        }
        rgba[4 * i + 3] = 255;
    }
    const std::string folder = std::string(KITE_BINARY_DIR) + "/test-output/fonts";
    std::filesystem::create_directories(folder);
    auto* image = new Image();
    image->initWithRawData(rgba.data(), static_cast<ssize_t>(rgba.size()), w, h, 8, false);
    image->saveToFile(folder + "/" + name + ".png", false);
    image->release();
}

class FontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* device = new PageDevice();
        backend::Device::setInstance(device);
        device->release();
    }
    void TearDown() override
    {
        pool.clear();
        resetFontCaches();
        backend::Device::setInstance(nullptr);
    }

    AutoreleasePool pool;
};

} // namespace kite::test
