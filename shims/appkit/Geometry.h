#pragma once

// Points and rectangles of views, in points. Window coordinates have their
// origin at the bottom left of the content view; a flipped view's own
// coordinates grow downwards.

namespace appkit {

struct Point {
    double x = 0;
    double y = 0;
};

struct Size {
    double width = 0;
    double height = 0;
};

struct Rect {
    Point origin;
    Size size;

    Rect() = default;
    Rect(double x, double y, double width, double height) : origin{x, y}, size{width, height} {}

    bool contains(Point p) const
    {
        return p.x >= origin.x && p.x < origin.x + size.width && p.y >= origin.y && p.y < origin.y + size.height;
    }
    bool operator==(const Rect& other) const
    {
        return origin.x == other.origin.x && origin.y == other.origin.y && size.width == other.size.width &&
               size.height == other.size.height;
    }
};

} // namespace appkit
