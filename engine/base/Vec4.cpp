/*
 * Implements the four-component operations that need square roots, an arc tangent or the shared
 * math helpers. As with the in-place clamp, which names this as input and output, the results are
 * built as whole values before being stored.
 */
#include "base/Vec4.h"

#include <cmath>

#include "base/MathCommon.h"

namespace kite {

Vec4 Vec4::fromColor(unsigned int color)
{
    // Red sits in the top byte: 0xFF000080 gives (1, 0, 0, 128 / 255), about 0.502 for alpha.
    auto channel = [color](int shift) { return static_cast<float>((color >> shift) & 0xFF) / 255.0f; };
    return Vec4(channel(24), channel(16), channel(8), channel(0));
}

float Vec4::angle(const Vec4& a, const Vec4& b)
{
    // Taking a and b as quaternions, these three are the vector part of conjugate(a) * b, and
    // a.dot(b) is its scalar part.
    float dx = a.w * b.x - a.x * b.w - a.y * b.z + a.z * b.y;
    float dy = a.w * b.y - a.y * b.w - a.z * b.x + a.x * b.z;
    float dz = a.w * b.z - a.z * b.w - a.x * b.y + a.y * b.x;
    return std::atan2(std::sqrt(dx * dx + dy * dy + dz * dz) + math::kAngleBias, a.dot(b));
}

void Vec4::clamp(const Vec4& min, const Vec4& max)
{
    clamp(*this, min, max, this);
}

void Vec4::clamp(const Vec4& v, const Vec4& min, const Vec4& max, Vec4* out)
{
    *out = Vec4(math::clampComponent(v.x, min.x, max.x), math::clampComponent(v.y, min.y, max.y),
                math::clampComponent(v.z, min.z, max.z), math::clampComponent(v.w, min.w, max.w));
}

float Vec4::distance(const Vec4& other) const
{
    return std::sqrt(distanceSquared(other));
}

float Vec4::distanceSquared(const Vec4& other) const
{
    return (other - *this).lengthSquared();
}

float Vec4::length() const
{
    return std::sqrt(lengthSquared());
}

void Vec4::normalize()
{
    scale(math::normalizeFactor(lengthSquared()));
}

Vec4 Vec4::getNormalized() const
{
    Vec4 v(*this);
    v.normalize();
    return v;
}

} // namespace kite
