#pragma once

#include <cstdint>
#include <string>

namespace kite {

struct Color4B;
struct Color4F;

// Colour values. Conversions between the byte and float forms scale by 255
// in single precision; byte results are truncated toward zero. Comparisons
// between forms follow the same conversions, so they are exact, not
// tolerant. Mixed comparisons with a Color3B require an opaque alpha.

struct Color3B {
    constexpr Color3B() = default;
    constexpr Color3B(uint8_t red, uint8_t green, uint8_t blue) : r(red), g(green), b(blue) {}
    explicit Color3B(const Color4B& color);
    // Each component times 255, truncated; the low 8 bits are kept.
    explicit Color3B(const Color4F& color);

    bool operator==(const Color3B& other) const;
    bool operator==(const Color4B& other) const;
    bool operator==(const Color4F& other) const;

    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;

    static const Color3B WHITE, YELLOW, BLUE, GREEN, RED, MAGENTA, BLACK, ORANGE, GRAY;
};

struct Color4B {
    constexpr Color4B() = default;
    constexpr Color4B(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) : r(red), g(green), b(blue), a(alpha) {}
    Color4B(const Color3B& color, uint8_t alpha);
    // Each component times 255, truncated and limited to 0-255.
    explicit Color4B(const Color4F& color);

    bool operator==(const Color4B& other) const;
    bool operator==(const Color3B& other) const;
    bool operator==(const Color4F& other) const;

    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;

    static const Color4B WHITE, YELLOW, BLUE, GREEN, RED, MAGENTA, BLACK, ORANGE, GRAY;
};

// Four consecutive floats, nominally 0-1; arithmetic covers all four
// components and does not clamp.
struct Color4F {
    constexpr Color4F() = default;
    constexpr Color4F(float red, float green, float blue, float alpha) : r(red), g(green), b(blue), a(alpha) {}
    Color4F(const Color3B& color, float alpha);
    explicit Color4F(const Color4B& color);

    bool operator==(const Color4F& other) const;
    bool operator==(const Color3B& other) const;
    bool operator==(const Color4B& other) const;

    Color4F& operator+=(const Color4F& other);
    Color4F& operator-=(const Color4F& other);
    Color4F& operator*=(const Color4F& other);
    Color4F& operator/=(const Color4F& other);
    Color4F& operator*=(float factor);
    Color4F& operator/=(float divisor);

    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    static const Color4F WHITE, YELLOW, BLUE, GREEN, RED, MAGENTA, BLACK, ORANGE, GRAY;
};

Color4F operator+(Color4F left, const Color4F& right);
Color4F operator-(Color4F left, const Color4F& right);
Color4F operator*(Color4F left, const Color4F& right);
Color4F operator/(Color4F left, const Color4F& right);
Color4F operator*(Color4F left, float factor);
Color4F operator/(Color4F left, float divisor);

// The shared empty text for functions that return a string by reference.
extern const std::string EMPTY_STRING;

} // namespace kite
