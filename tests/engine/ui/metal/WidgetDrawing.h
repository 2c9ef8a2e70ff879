#pragma once

// Widgets drawn on the GPU backend into a 64 x 64 drawable and read back,
// with their images written as PNGs by Pillow and loaded through the
// director's texture cache, which is emptied at the end of each test.

#include "../../2d/metal/NodeDrawing.h"

#include "../../../support/RunCommand.h"
#include "../../../support/TempFolder.h"

#include "renderer/TextureCache.h"

#include <string>

namespace kite::test {

class WidgetDrawing : public NodeDrawing {
protected:
    void TearDown() override
    {
        pool.clear();
        Director::getInstance()->getTextureCache()->removeAllTextures();
        NodeDrawing::TearDown();
    }

    // A PNG of one colour, its path.
    std::string solid(const std::string& name, int width, int height, const std::string& rgba)
    {
        return picture(name, width, height, "[" + rgba + "] * " + std::to_string(width * height));
    }

    // A PNG from a Python list of RGBA tuples, rows from the top.
    std::string picture(const std::string& name, int width, int height, const std::string& rows)
    {
        const std::string path = folder / name;
        bool written = false;
        runCommand(std::string(python()) + " -c \"from PIL import Image; im = Image.new('RGBA', (" +
                       std::to_string(width) + ", " + std::to_string(height) + ")); im.putdata(" + rows +
                       "); im.save('" + path + "')\"",
                   &written);
        EXPECT_TRUE(written);
        return path;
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

    TempFolder folder;
};

} // namespace kite::test
