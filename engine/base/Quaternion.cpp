/*
 * Implements rotation quaternions: conversion, product, inversion, normalising and interpolation.
 * Constructors defer to the set overloads, which in turn use the createFrom functions for matrices
 * and axis-angle pairs. The product and the blends finish their result before storing it, so
 * in-place callers can pass themselves as dst. slerp uses a polynomial, while squad is built from
 * three calls to the trigonometric slerpForSquad.
 */
#include "base/Quaternion.h"

#include <cmath>

#include "base/Mat4.h"
#include "base/MathCommon.h"

namespace kite {

namespace {

constexpr float kSquadSine = 1e-5f;

float lengthSquared(const Quaternion& q)
{
    return q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
}

// a * ra + b * rb, component-wise.
Quaternion blend(const Quaternion& a, float ra, const Quaternion& b, float rb)
{
    return Quaternion(a.x * ra + b.x * rb, a.y * ra + b.y * rb, a.z * ra + b.z * rb, a.w * ra + b.w * rb);
}

// The series 1 + (s - 1) v (-1/3 + (s - 4) v (1/30 + (s - 9) v (-1/630 + (s - 16) r)))
// with r = vers / 22680, which stands in for the sine ratio of slerp.
float sineRatio(float sq, float r, float vers)
{
    // Each line wraps the previous one in the next factor, innermost first. At sq = 1 the last
    // product is 0 and the ratio is exactly 1.
    float ratio = -0.00158730159f + (sq - 16.0f) * r;
    ratio = 0.0333333333f + ratio * (sq - 9.0f) * vers;
    ratio = -0.333333333f + ratio * (sq - 4.0f) * vers;
    return 1.0f + ratio * (sq - 1.0f) * vers;
}

} // namespace

Quaternion::Quaternion(const float* array)
{
    set(array);
}

Quaternion::Quaternion(const Mat4& m)
{
    set(m);
}

Quaternion::Quaternion(const Vec3& axis, float angle)
{
    set(axis, angle);
}

const Quaternion& Quaternion::identity()
{
    static const Quaternion value(0.0f, 0.0f, 0.0f, 1.0f);
    return value;
}

const Quaternion& Quaternion::zero()
{
    static const Quaternion value(0.0f, 0.0f, 0.0f, 0.0f);
    return value;
}

void Quaternion::set(float xx, float yy, float zz, float ww)
{
    *this = Quaternion(xx, yy, zz, ww);
}

void Quaternion::set(const float* array)
{
    set(array[0], array[1], array[2], array[3]);
}

void Quaternion::set(const Mat4& m)
{
    createFromRotationMatrix(m, this);
}

void Quaternion::set(const Vec3& axis, float angle)
{
    createFromAxisAngle(axis, angle, this);
}

void Quaternion::createFromRotationMatrix(const Mat4& m, Quaternion* dst)
{
    // The bool from getRotation is dropped here; call it directly to learn whether the extraction
    // worked.
    m.getRotation(dst);
}

void Quaternion::createFromAxisAngle(const Vec3& axis, float angle, Quaternion* dst)
{
    // A half turn about z shows the half angle at work: sin(pi / 2) = 1 and cos(pi / 2) = 0 give
    // (0, 0, 1, 0).
    float half = angle * 0.5f;
    float s = std::sin(half);
    Vec3 n = axis.getNormalized();
    *dst = Quaternion(n.x * s, n.y * s, n.z * s, std::cos(half));
}

bool Quaternion::inverse()
{
    float n = lengthSquared(*this);
    if (n == 1.0f) {
        conjugate();
        return true;
    }
    if (n < math::kNearZero) {
        return false;
    }
    // The inverse is the conjugate over the squared length: (0, 0, 0, 2) has n = 4 and becomes (0,
    // 0, 0, 0.5).
    n = 1.0f / n;
    *this = Quaternion(-x * n, -y * n, -z * n, w * n);
    return true;
}

Quaternion Quaternion::getInversed() const
{
    Quaternion q(*this);
    // The result flag is ignored, so a near-zero quaternion comes back unchanged.
    q.inverse();
    return q;
}

void Quaternion::multiply(const Quaternion& q1, const Quaternion& q2, Quaternion* dst)
{
    // Order matters: (1,0,0,0) times (0,1,0,0) gives (0,0,1,0), and swapping the factors gives
    // (0,0,-1,0).
    float nx = q1.w * q2.x + q1.x * q2.w + q1.y * q2.z - q1.z * q2.y;
    float ny = q1.w * q2.y - q1.x * q2.z + q1.y * q2.w + q1.z * q2.x;
    float nz = q1.w * q2.z + q1.x * q2.y - q1.y * q2.x + q1.z * q2.w;
    float nw = q1.w * q2.w - q1.x * q2.x - q1.y * q2.y - q1.z * q2.z;
    *dst = Quaternion(nx, ny, nz, nw);
}

Quaternion Quaternion::operator*(const Quaternion& q) const
{
    Quaternion r;
    multiply(*this, q, &r);
    return r;
}

Quaternion& Quaternion::operator*=(const Quaternion& q)
{
    multiply(q);
    return *this;
}

void Quaternion::normalize()
{
    float n = lengthSquared(*this);
    if (n == 1.0f) {
        return;
    }
    n = std::sqrt(n);
    // This compares the length, whereas inverse compares the squared length with the same
    // constant: a length of 1e-4 is normalised here but refused there.
    if (n < math::kNearZero) {
        return;
    }
    n = 1.0f / n;
    *this = Quaternion(x * n, y * n, z * n, w * n);
}

Quaternion Quaternion::getNormalized() const
{
    Quaternion q(*this);
    q.normalize();
    return q;
}

float Quaternion::toAxisAngle(Vec3* axis) const
{
    // w is the cosine of half the angle only at unit length. The identity gives angle 0 and a zero
    // axis.
    Quaternion q = getNormalized();
    *axis = Vec3(q.x, q.y, q.z).getNormalized();
    return 2.0f * std::acos(q.w);
}

void Quaternion::lerp(const Quaternion& q1, const Quaternion& q2, float t, Quaternion* dst)
{
    if (t == 0.0f) {
        *dst = q1;
    } else if (t == 1.0f) {
        *dst = q2;
    } else {
        *dst = blend(q1, 1.0f - t, q2, t);
    }
}

void Quaternion::slerp(const Quaternion& q1, const Quaternion& q2, float t, Quaternion* dst)
{
    if (t == 0.0f || q1 == q2) {
        *dst = q1;
        return;
    }
    if (t == 1.0f) {
        *dst = q2;
        return;
    }

    // This is the cosine of the angle between the inputs only if both are unit length; they are
    // not normalised here.
    float cosTheta = q1.w * q2.w + q1.x * q2.x + q1.y * q2.y + q1.z * q2.z;
    // Fold onto the shorter arc.
    float alpha = cosTheta >= 0.0f ? 1.0f : -1.0f;
    float halfY = 1.0f + alpha * cosTheta;

    // The arc is split at its midpoint, so the series covers half the angle. f1 becomes the
    // midpoint's weight, and f2a or f2b that of the nearer end: t = 0.25 gives f2a = 0.5, f2b = 0
    // and f1 = 0.5.
    float f2b = t - 0.5f;
    float u = f2b >= 0.0f ? f2b : -f2b;
    float f2a = u - f2b;
    f2b += u;
    u += u;
    float f1 = 1.0f - u;

    // One Newton step towards 1 / cos(theta / 2).
    float h = 1.09f - (0.476537f - 0.0903321f * halfY) * halfY;
    h *= 1.5f - halfY * h * h;
    // The step above settles where halfY * h * h = 0.5, so h is about 1 / (2 cos(theta / 2)) and
    // vers about 1 - cos(theta / 2).
    float vers = 1.0f - halfY * h;

    float r = 0.0000440917108f * vers;
    float ratio1 = sineRatio(f1 * f1, r, vers);
    float ratio2 = sineRatio(u * u, r, vers);

    f1 *= ratio1 * h;
    f2a *= ratio2;
    f2b *= ratio2;
    // The midpoint's share f1 counts towards both ends. The sign in alpha flips q1, not q2, so
    // with a negative dot product small t gives values near -q1, which is the same rotation.
    alpha *= f1 + f2a;
    float beta = f1 + f2b;

    Quaternion q = blend(q1, alpha, q2, beta);
    // Pull the result back onto the unit sphere without a square root.
    float k = 1.5f - 0.5f * (q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    *dst = Quaternion(q.x * k, q.y * k, q.z * k, q.w * k);
}

void Quaternion::slerpForSquad(const Quaternion& q1, const Quaternion& q2, float t, Quaternion* dst)
{
    float c = q1.x * q2.x + q1.y * q2.y + q1.z * q2.z + q1.w * q2.w;
    // Rounding can push the dot product past 1, where the root and acos below would give NaN.
    if (std::fabs(c) >= 1.0f) {
        *dst = q1;
        return;
    }
    float s = std::sqrt(1.0f - c * c);
    // Keeps the division by s from blowing up when the inputs are almost parallel or opposite.
    if (std::fabs(s) <= kSquadSine) {
        *dst = q1;
        return;
    }
    float omega = std::acos(c);
    *dst = blend(q1, std::sin((1.0f - t) * omega) / s, q2, std::sin(t * omega) / s);
}

void Quaternion::squad(const Quaternion& q1, const Quaternion& q2, const Quaternion& s1, const Quaternion& s2, float t,
                       Quaternion* dst)
{
    Quaternion a, b;
    slerpForSquad(q1, q2, t, &a);
    slerpForSquad(s1, s2, t, &b);
    // 2t(1 - t) is 0 at both ends and peaks at 0.5 for t = 0.5, so s1 and s2 pull hardest in the
    // middle and not at all at the ends.
    slerpForSquad(a, b, 2.0f * t * (1.0f - t), dst);
}

} // namespace kite
