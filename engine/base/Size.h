#pragma once

#include "base/Vec2.h"

namespace kite {

// A width and height pair, laid out like a Vec2.
struct Size {
    float width = 0.0f;
    float height = 0.0f;

    constexpr Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}
    constexpr explicit Size(const Vec2& v) : width(v.x), height(v.y) {}
    constexpr Size& operator=(const Vec2& v)
    {
        width = v.x;
        height = v.y;
        return *this;
    }

    static const Size ZERO;

    void setSize(float w, float h)
    {
        width = w;
        height = h;
    }
    constexpr Size operator+(const Size& s) const { return {width + s.width, height + s.height}; }
    constexpr Size operator-(const Size& s) const { return {width - s.width, height - s.height}; }
    constexpr Size operator*(float a) const { return {width * a, height * a}; }
    // Dividing by zero gives the infinities; callers rely on no check here.
    constexpr Size operator/(float a) const { return {width / a, height / a}; }
    constexpr bool operator==(const Size&) const = default;

    bool equals(const Size& other) const;
};

inline constexpr Size Size::ZERO{0.0f, 0.0f};

} // namespace kite
