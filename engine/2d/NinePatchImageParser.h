#pragma once

#include "base/Rect.h"

#include <string>

namespace kite {

class Image;

// Reads the stretchable middle of a nine-patch picture from its one-pixel
// border: the opaque run along the top row gives the columns, the one down
// the left column (the last column of a frame stored rotated) the rows.
// Only RGBA8888 images carry markers; every read stays inside the image,
// and pixels outside it count as transparent.
class NinePatchImageParser {
public:
    NinePatchImageParser() = default;
    // The whole image as the frame.
    explicit NinePatchImageParser(Image* image);
    // frame is in pixels; rotated when the sheet stores it a quarter turn.
    NinePatchImageParser(Image* image, const Rect& frame, bool rotated);
    virtual ~NinePatchImageParser() = default;

    void setSpriteFrameInfo(Image* image, const Rect& frame, bool rotated);

    // Names of at least 7 characters ending in ".9.png", case-sensitive.
    static bool isNinePatchImage(const std::string& filePath);

    // The cap insets in points, measured from the frame's corner, border
    // pixel included.
    Rect parseCapInset() const;

    // Where the opaque run starts and where it ends; the end is 0 when the
    // run does not end within one pixel past the frame.
    struct Margin {
        float start = 0.0f;
        float end = 0.0f;
    };
    Margin parseHorizontalMargin() const;
    Margin parseVerticalMargin() const;

    int getFrameWidth() const;
    int getFrameHeight() const;

private:
    // The alpha of image pixel (x, y); 0 outside the image.
    unsigned alphaAt(int x, int y) const;
    // Scans `count` pixels from (x, y) in steps of (dx, dy).
    Margin scan(int x, int y, int dx, int dy, int count) const;

    Image* _image = nullptr;
    Rect _imageFrame;
    bool _isRotated = false;
};

} // namespace kite
