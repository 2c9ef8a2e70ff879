/*
 * Implements the three colour forms: conversions, comparisons, named constants and float
 * arithmetic. Bytes become floats by division by 255; floats become bytes either by wrapping or by
 * clamping, depending on the target type. Compound operators do the arithmetic through one helper,
 * and the binary operators are built on them.
 */
#include "base/Types.h"

#include "base/Truncate.h"

#include <algorithm>

namespace kite {

// The extern declaration in the header gives this const object external linkage, so all users
// share one string.
const std::string EMPTY_STRING;

namespace {

// The low 8 bits of the component times 255, truncated.
uint8_t wrapToByte(float component)
{
    // 1.5 gives 382.5, truncated to 382, and keeps 382 - 256 = 126; -0.1 gives -25 and so 231.
    return static_cast<uint8_t>(truncateSaturating<int32_t>(component * 255.0f));
}

uint8_t clampToByte(float component)
{
    // Saturating before the clamp keeps huge values and NaN defined: 1.5 gives 255, -0.1 gives 0
    // and NaN gives 0.
    return static_cast<uint8_t>(std::clamp(truncateSaturating<int32_t>(component * 255.0f), 0, 255));
}

float toUnit(uint8_t component)
{
    return static_cast<float>(component) / 255.0f;
}

// Each step reads and writes one component only, so `other` may be the same object as `c`.
template <typename Op>
Color4F& apply(Color4F& c, const Color4F& other, Op op)
{
    c.r = op(c.r, other.r);
    c.g = op(c.g, other.g);
    c.b = op(c.b, other.b);
    c.a = op(c.a, other.a);
    return c;
}

Color4F uniform(float v)
{
    return Color4F(v, v, v, v);
}

} // namespace

// The constexpr constructors let these constants be initialised at compile time, so other static
// initialisers can use them.
const Color3B Color3B::WHITE(255, 255, 255);
const Color3B Color3B::YELLOW(255, 255, 0);
const Color3B Color3B::GREEN(0, 255, 0);
const Color3B Color3B::BLUE(0, 0, 255);
const Color3B Color3B::RED(255, 0, 0);
const Color3B Color3B::MAGENTA(255, 0, 255);
const Color3B Color3B::BLACK(0, 0, 0);
const Color3B Color3B::ORANGE(255, 127, 0);
const Color3B Color3B::GRAY(166, 166, 166);

const Color4B Color4B::WHITE(255, 255, 255, 255);
const Color4B Color4B::YELLOW(255, 255, 0, 255);
const Color4B Color4B::GREEN(0, 255, 0, 255);
const Color4B Color4B::BLUE(0, 0, 255, 255);
const Color4B Color4B::RED(255, 0, 0, 255);
const Color4B Color4B::MAGENTA(255, 0, 255, 255);
const Color4B Color4B::BLACK(0, 0, 0, 255);
const Color4B Color4B::ORANGE(255, 127, 0, 255);
const Color4B Color4B::GRAY(166, 166, 166, 255);

const Color4F Color4F::WHITE(1, 1, 1, 1);
const Color4F Color4F::YELLOW(1, 1, 0, 1);
const Color4F Color4F::GREEN(0, 1, 0, 1);
const Color4F Color4F::BLUE(0, 0, 1, 1);
const Color4F Color4F::RED(1, 0, 0, 1);
const Color4F Color4F::MAGENTA(1, 0, 1, 1);
const Color4F Color4F::BLACK(0, 0, 0, 1);
const Color4F Color4F::ORANGE(1, 0.5f, 0, 1);
// 0.65 times 255 is 165.75, which truncates to 165, so this does not convert to the 166 of the
// byte greys.
const Color4F Color4F::GRAY(0.65f, 0.65f, 0.65f, 1);

Color3B::Color3B(const Color4B& color) : r(color.r), g(color.g), b(color.b) {}

Color3B::Color3B(const Color4F& color) : r(wrapToByte(color.r)), g(wrapToByte(color.g)), b(wrapToByte(color.b)) {}

bool Color3B::operator==(const Color3B& other) const
{
    return r == other.r && g == other.g && b == other.b;
}

bool Color3B::operator==(const Color4B& other) const
{
    return other.a == 255 && *this == Color3B(other);
}

// Compares as floats, while Color4F's operator for a Color3B compares as bytes, so the order of
// operands matters. Color3B::ORANGE == Color4F::ORANGE is false, as 127 / 255 is about 0.498 and
// not 0.5; the other way round, 0.5 truncates to 127 and the result is true.
bool Color3B::operator==(const Color4F& other) const
{
    return other.a == 1.0f && toUnit(r) == other.r && toUnit(g) == other.g && toUnit(b) == other.b;
}

Color4B::Color4B(const Color3B& color, uint8_t alpha) : r(color.r), g(color.g), b(color.b), a(alpha) {}

Color4B::Color4B(const Color4F& color)
    : r(clampToByte(color.r)), g(clampToByte(color.g)), b(clampToByte(color.b)), a(clampToByte(color.a))
{}

bool Color4B::operator==(const Color4B& other) const
{
    return r == other.r && g == other.g && b == other.b && a == other.a;
}

bool Color4B::operator==(const Color3B& other) const
{
    return a == 255 && Color3B(*this) == other;
}

// Wraps where the converting constructor clamps: a float component of 1.5 equals byte 126 here but
// converts to 255. Within 0 to 1 the two agree.
bool Color4B::operator==(const Color4F& other) const
{
    return r == wrapToByte(other.r) && g == wrapToByte(other.g) && b == wrapToByte(other.b) && a == wrapToByte(other.a);
}

Color4F::Color4F(const Color3B& color, float alpha)
    : r(toUnit(color.r)), g(toUnit(color.g)), b(toUnit(color.b)), a(alpha)
{}

Color4F::Color4F(const Color4B& color) : r(toUnit(color.r)), g(toUnit(color.g)), b(toUnit(color.b)), a(toUnit(color.a))
{}

bool Color4F::operator==(const Color4F& other) const
{
    return r == other.r && g == other.g && b == other.b && a == other.a;
}

bool Color4F::operator==(const Color3B& other) const
{
    return a == 1.0f && Color3B(*this) == other;
}

// Widens the bytes to floats, so 0.5 does not equal byte 127 here, although it does with the
// Color4B on the left.
bool Color4F::operator==(const Color4B& other) const
{
    return *this == Color4F(other);
}

Color4F& Color4F::operator+=(const Color4F& other)
{
    return apply(*this, other, [](float x, float y) { return x + y; });
}
Color4F& Color4F::operator-=(const Color4F& other)
{
    return apply(*this, other, [](float x, float y) { return x - y; });
}
Color4F& Color4F::operator*=(const Color4F& other)
{
    return apply(*this, other, [](float x, float y) { return x * y; });
}
Color4F& Color4F::operator/=(const Color4F& other)
{
    return apply(*this, other, [](float x, float y) { return x / y; });
}
// Spreads the factor over all four components, so alpha is scaled too: opaque white times 0.5 has
// alpha 0.5.
Color4F& Color4F::operator*=(float factor)
{
    return *this *= uniform(factor);
}
Color4F& Color4F::operator/=(float divisor)
{
    return *this /= uniform(divisor);
}

// `left` is taken by value, here and in the operators below, so the compound operator changes a
// copy and the caller's colour stays as it was.
Color4F operator+(Color4F left, const Color4F& right)
{
    return left += right;
}
Color4F operator-(Color4F left, const Color4F& right)
{
    return left -= right;
}
Color4F operator*(Color4F left, const Color4F& right)
{
    return left *= right;
}
Color4F operator/(Color4F left, const Color4F& right)
{
    return left /= right;
}
Color4F operator*(Color4F left, float factor)
{
    return left *= factor;
}
Color4F operator/(Color4F left, float divisor)
{
    return left /= divisor;
}

} // namespace kite
