/*
 * Covers the vector work that needs square roots, an arc tangent or the shared math helpers. The
 * in-place cross and clamp pass this as input and output of their static forms, which must
 * therefore cope with the two being one object.
 */
#include "base/Vec3.h"

#include <cmath>

#include "base/MathCommon.h"
#include "base/MathUtil.h"

namespace kite {

Vec3 Vec3::fromColor(unsigned int color)
{
    return Vec3(static_cast<float>((color >> 16) & 0xFF) / 255.0f, static_cast<float>((color >> 8) & 0xFF) / 255.0f,
                static_cast<float>(color & 0xFF) / 255.0f);
}

float Vec3::length() const
{
    return std::sqrt(lengthSquared());
}

void Vec3::cross(const Vec3& other)
{
    cross(*this, other, this);
}

void Vec3::cross(const Vec3& a, const Vec3& b, Vec3* out)
{
    MathUtil::crossVec3(&a.x, &b.x, &out->x);
}

float Vec3::angle(const Vec3& a, const Vec3& b)
{
    Vec3 c;
    cross(a, b, &c);
    // Both arguments carry the factor |a||b|, so apart from the bias the inputs need not be unit
    // length.
    return std::atan2(c.length() + math::kAngleBias, a.dot(b));
}

void Vec3::clamp(const Vec3& min, const Vec3& max)
{
    clamp(*this, min, max, this);
}

void Vec3::clamp(const Vec3& v, const Vec3& min, const Vec3& max, Vec3* out)
{
    *out = Vec3(math::clampComponent(v.x, min.x, max.x), math::clampComponent(v.y, min.y, max.y),
                math::clampComponent(v.z, min.z, max.z));
}

float Vec3::distance(const Vec3& other) const
{
    return std::sqrt(distanceSquared(other));
}

float Vec3::distanceSquared(const Vec3& other) const
{
    return (other - *this).lengthSquared();
}

void Vec3::normalize()
{
    *this *= math::normalizeFactor(lengthSquared());
}

Vec3 Vec3::getNormalized() const
{
    Vec3 v(*this);
    v.normalize();
    return v;
}

void Vec3::smooth(const Vec3& target, float elapsedTime, float responseTime)
{
    // Elapsed 1 with response 3 closes a quarter of the gap; response 0 lands on target. The guard
    // also avoids 0 / 0 when both times are zero.
    if (elapsedTime > 0.0f) {
        *this += (target - *this) * (elapsedTime / (elapsedTime + responseTime));
    }
}

} // namespace kite
