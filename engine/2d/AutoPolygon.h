#pragma once

#include "2d/PolygonInfo.h"
#include "base/Rect.h"
#include "base/Vec2.h"

#include <string>
#include <vector>

namespace kite {

class Image;
struct V3F_C4B_T2F;

// Builds a sprite's mesh from an RGBA8888 image file: it traces the outline
// of the pixels whose alpha exceeds a threshold, reduces it to fewer points,
// expands it outwards by epsilon, triangulates it and gives the triangles
// texture coordinates. Epsilon is in points; each stage that cannot work
// logs why and hands on an empty or unchanged outline.
class AutoPolygon {
public:
    explicit AutoPolygon(const std::string& filename);
    ~AutoPolygon();
    AutoPolygon(const AutoPolygon&) = delete;
    AutoPolygon& operator=(const AutoPolygon&) = delete;

    // A zero rect stands for the whole image; other rects are in points.
    PolygonInfo generateTriangles(const Rect& rect = Rect(), float epsilon = 2.0f, float threshold = 0.05f);
    static PolygonInfo generatePolygon(const std::string& filename, const Rect& rect = Rect(), float epsilon = 2.0f,
                                       float threshold = 0.05f);

    // The stages, each usable alone. Rects are in pixels from here on.
    Rect getRealRect(const Rect& rect) const;
    std::vector<Vec2> trace(const Rect& rect, float threshold);
    // The grid point below the first opaque pixel (its x, its y + 1),
    // scanning rows from the top; (-1, -1) when no pixel is opaque.
    Vec2 findFirstNoneTransparentPixel(const Rect& rect, float threshold) const;
    // Walks the outline from the start until it is back there; a walk that
    // finds no way on (a start square without opaque pixels) stops there.
    std::vector<Vec2> marchSquare(const Rect& rect, const Vec2& start, float threshold);
    // The opaque pixels around a grid point: top-left 1, top-right 2,
    // bottom-left 4, bottom-right 8.
    unsigned int getSquareValue(int x, int y, const Rect& rect, float threshold) const;
    std::vector<Vec2> reduce(const std::vector<Vec2>& points, const Rect& rect, float epsilon) const;
    std::vector<Vec2> rdp(const std::vector<Vec2>& points, float epsilon) const;
    float perpendicularDistance(const Vec2& point, const Vec2& lineStart, const Vec2& lineEnd) const;
    std::vector<Vec2> expand(const std::vector<Vec2>& points, const Rect& rect, float epsilon) const;
    TrianglesCommand::Triangles triangulate(const std::vector<Vec2>& points) const;
    void calculateUV(const Rect& rect, V3F_C4B_T2F* vertices, unsigned int count) const;

    unsigned char getAlphaByIndex(unsigned int i) const { return _data[i * 4 + 3]; }
    unsigned char getAlphaByPos(const Vec2& pos) const
    {
        return getAlphaByIndex(static_cast<unsigned int>(pos.y) * _width + static_cast<unsigned int>(pos.x));
    }

private:
    Image* _image = nullptr;
    unsigned char* _data = nullptr;
    std::string _filename;
    unsigned int _width = 0;
    unsigned int _height = 0;
    float _scaleFactor = 1.0f;
};

} // namespace kite
