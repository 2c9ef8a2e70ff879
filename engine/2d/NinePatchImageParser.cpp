/*
 * Finds the stretchable middle of a nine-patch picture by reading alpha values along its border.
 * parseCapInset scans one row and one column, turns the two runs into a rectangle and divides it
 * by the content scale factor. The image is kept as a plain pointer and not retained here, so it
 * must stay alive while the parser reads it; with none set, the margins are zero.
 */
#include "2d/NinePatchImageParser.h"

#include "base/Director.h"
#include "renderer/Image.h"

namespace kite {

namespace {
constexpr char kNinePatchSuffix[] = ".9.png";
constexpr size_t kNinePatchSuffixLength = sizeof kNinePatchSuffix - 1;
} // namespace

// Reads the size from image at once, so image must not be null here.
NinePatchImageParser::NinePatchImageParser(Image* image)
    : NinePatchImageParser(
          image, Rect(0, 0, static_cast<float>(image->getWidth()), static_cast<float>(image->getHeight())), false)
{}

NinePatchImageParser::NinePatchImageParser(Image* image, const Rect& frame, bool rotated)
    : _image(image), _imageFrame(frame), _isRotated(rotated)
{}

void NinePatchImageParser::setSpriteFrameInfo(Image* image, const Rect& frame, bool rotated)
{
    _image = image;
    _imageFrame = frame;
    _isRotated = rotated;
}

bool NinePatchImageParser::isNinePatchImage(const std::string& filePath)
{
    // A name must be longer than the 6-character suffix: "a.9.png" passes, ".9.png" alone does
    // not. The length check also keeps the subtraction from wrapping below zero.
    return filePath.size() > kNinePatchSuffixLength &&
           filePath.compare(filePath.size() - kNinePatchSuffixLength, kNinePatchSuffixLength, kNinePatchSuffix) == 0;
}

int NinePatchImageParser::getFrameWidth() const
{
    // A rotated frame of 30 by 50 lies 50 wide and 30 tall in the image.
    return static_cast<int>(_isRotated ? _imageFrame.size.height : _imageFrame.size.width);
}

int NinePatchImageParser::getFrameHeight() const
{
    return static_cast<int>(_isRotated ? _imageFrame.size.width : _imageFrame.size.height);
}

unsigned NinePatchImageParser::alphaAt(int x, int y) const
{
    const int width = _image->getWidth();
    const int height = _image->getHeight();
    if (_image->getPixelFormat() != backend::PixelFormat::RGBA8888 || !_image->getData() || x < 0 || y < 0 ||
        x >= width || y >= height) {
        return 0;
    }
    // Alpha is the fourth byte of a pixel: in an image 10 wide, pixel (2, 1) reads byte (10 + 2) *
    // 4 + 3 = 51.
    const ssize_t offset = (static_cast<ssize_t>(y) * width + x) * 4 + 3;
    return offset < _image->getDataLen() ? _image->getData()[offset] : 0;
}

NinePatchImageParser::Margin NinePatchImageParser::scan(int x, int y, int dx, int dy, int count) const
{
    Margin margin;
    unsigned lastPixel = alphaAt(x, y);
    // Going one pixel past the count lets a run that reaches the frame's last pixel still find its
    // end. Alphas 0, 0, 255, 255, 0 give start 2 and end 4. A run already opaque at the first
    // pixel keeps start 0.
    for (int i = 0; i <= count; ++i) {
        const unsigned alpha = alphaAt(x + i * dx, y + i * dy);
        if (alpha != lastPixel) {
            if (alpha != 0) {
                margin.start = static_cast<float>(i);
            } else {
                margin.end = static_cast<float>(i);
                return margin;
            }
        }
        lastPixel = alpha;
    }
    return margin;
}

NinePatchImageParser::Margin NinePatchImageParser::parseHorizontalMargin() const
{
    if (!_image) {
        return {};
    }
    return scan(static_cast<int>(_imageFrame.origin.x), static_cast<int>(_imageFrame.origin.y), 1, 0, getFrameWidth());
}

NinePatchImageParser::Margin NinePatchImageParser::parseVerticalMargin() const
{
    if (!_image) {
        return {};
    }
    const int column = static_cast<int>(_imageFrame.origin.x) + (_isRotated ? getFrameWidth() - 1 : 0);
    return scan(column, static_cast<int>(_imageFrame.origin.y), 0, 1, getFrameHeight());
}

Rect NinePatchImageParser::parseCapInset() const
{
    const Margin horizontal = parseHorizontalMargin();
    const Margin vertical = parseVerticalMargin();
    // In a rotated frame the stored row runs along the picture's height, so the horizontal run
    // gives the inset's height and the vertical one its width.
    Rect insets = _isRotated ? Rect(vertical.end, _imageFrame.size.height - horizontal.end,
                                    vertical.end - vertical.start, horizontal.end - horizontal.start)
                             : Rect(horizontal.start, vertical.start, horizontal.end - horizontal.start,
                                    vertical.end - vertical.start);
    const float scale = Director::getInstance()->getContentScaleFactor();
    insets.origin.x /= scale;
    insets.origin.y /= scale;
    insets.size.width /= scale;
    insets.size.height /= scale;
    return insets;
}

} // namespace kite
