#pragma once

#include "base/Vec3.h"

namespace kite {

class Mat4;

// A 3D rotation: (x, y, z) is the vector part, w the scalar part. A rotation
// by theta about the unit axis n is (n * sin(theta / 2), cos(theta / 2)).
class Quaternion {
public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    constexpr Quaternion() = default;
    constexpr Quaternion(float xx, float yy, float zz, float ww) : x(xx), y(yy), z(zz), w(ww) {}
    explicit Quaternion(const float* array);
    explicit Quaternion(const Mat4& m);
    Quaternion(const Vec3& axis, float angle);
    constexpr Quaternion(const Quaternion&) = default;
    constexpr Quaternion& operator=(const Quaternion&) = default;

    // Shared constants, built once on first use (safe against concurrent first calls).
    static const Quaternion& identity();
    static const Quaternion& zero();

    void set(float xx, float yy, float zz, float ww);
    void set(const float* array);
    void set(const Mat4& m);
    void set(const Vec3& axis, float angle);
    void set(const Quaternion& q) { *this = q; }
    void setIdentity() { *this = Quaternion(); }

    bool isIdentity() const { return x == 0.0f && y == 0.0f && z == 0.0f && w == 1.0f; }
    bool isZero() const { return x == 0.0f && y == 0.0f && z == 0.0f && w == 0.0f; }
    constexpr bool operator==(const Quaternion&) const = default;

    static void createFromRotationMatrix(const Mat4& m, Quaternion* dst);
    static void createFromAxisAngle(const Vec3& axis, float angle, Quaternion* dst);

    void conjugate() { *this = getConjugated(); }
    Quaternion getConjugated() const { return Quaternion(-x, -y, -z, w); }
    // False, and the value unchanged, when the squared length is below 1e-6.
    bool inverse();
    Quaternion getInversed() const;

    // this = this * q.
    void multiply(const Quaternion& q) { multiply(*this, q, this); }
    // dst = q1 * q2; dst may be q1 or q2.
    static void multiply(const Quaternion& q1, const Quaternion& q2, Quaternion* dst);
    Quaternion operator*(const Quaternion& q) const;
    Quaternion& operator*=(const Quaternion& q);

    void normalize();
    Quaternion getNormalized() const;
    // The rotation angle in radians; the axis is written normalised.
    float toAxisAngle(Vec3* axis) const;

    // Component-wise blend, not normalised.
    static void lerp(const Quaternion& q1, const Quaternion& q2, float t, Quaternion* dst);
    // Spherical interpolation along the shorter arc by a polynomial
    // approximation, without acos or sin.
    static void slerp(const Quaternion& q1, const Quaternion& q2, float t, Quaternion* dst);
    static void squad(const Quaternion& q1, const Quaternion& q2, const Quaternion& s1, const Quaternion& s2, float t,
                      Quaternion* dst);
    // Exact spherical interpolation with no hemisphere correction, not normalised.
    static void slerpForSquad(const Quaternion& q1, const Quaternion& q2, float t, Quaternion* dst);
};

} // namespace kite
