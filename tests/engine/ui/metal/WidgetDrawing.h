#pragma once

// Widgets drawn on the GPU backend into a 64 x 64 drawable and read back,
// with their images written as PNGs by Pillow and loaded through the
// director's texture cache; the texture and font caches are emptied at the
// end of each test.

#include "../../2d/metal/NodeDrawing.h"

#include "../TestImages.h"

#include "2d/FontAtlasCache.h"
#include "2d/FontFNT.h"
#include "2d/FontFreeType.h"
#include "renderer/TextureCache.h"

#include <string>

namespace kite::test {

// The red and blue the widgets' images are filled with, and the grey the
// disabled look makes of that red (0.2126 x 200 + 0.7152 x 40 + 0.0722 x
// 40).
inline const Pixel kRed{200, 40, 40, 255};
inline const Pixel kBlue{40, 40, 200, 255};
inline const Pixel kGrey{74, 74, 74, 255};

class WidgetDrawing : public NodeDrawing {
protected:
    void TearDown() override
    {
        pool.clear();
        FontAtlasCache::purgeCachedData();
        FontFNT::purgeCachedData();
        FontFreeType::shutdownFreeType();
        Director::getInstance()->getTextureCache()->removeAllTextures();
        NodeDrawing::TearDown();
    }

    std::string solid(const std::string& name, int width, int height, const std::string& rgba)
    {
        return images.solid(name, width, height, rgba);
    }
    std::string picture(const std::string& name, int width, int height, const std::string& rows)
    {
        return images.picture(name, width, height, rows);
    }

    std::vector<unsigned char> frame(const std::string& name, Node* node)
    {
        std::vector<unsigned char> image = drawFrame({node});
        EXPECT_EQ(image.size(), static_cast<std::size_t>(kSide * kSide * 4));
        if (image.size() == static_cast<std::size_t>(kSide * kSide * 4)) {
            savePNG(name, image.data(), kSide, kSide);
        } else {
            image.assign(kSide * kSide * 4, 0);
        }
        return image;
    }

    TestImages images;
    TempFolder& folder = images.folder;
};

} // namespace kite::test
