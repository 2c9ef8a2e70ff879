#pragma once

// PNGs the widget tests load, written by Pillow into a temporary folder.

#include "../../support/RunCommand.h"
#include "../../support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace kite::test {

class TestImages {
public:
    // A PNG from a Python list of RGBA tuples, rows from the top; its path.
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

    // A PNG of one colour.
    std::string solid(const std::string& name, int width, int height, const std::string& rgba)
    {
        return picture(name, width, height, "[" + rgba + "] * " + std::to_string(width * height));
    }

    TempFolder folder;
};

} // namespace kite::test
