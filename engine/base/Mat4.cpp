/*
 * Builds, combines, inverts and takes apart 4x4 float matrices that act on column vectors. m is
 * stored column by column, with the x, y and z axes in m[0..2], m[4..6] and m[8..10] and the
 * translation in m[12..14], while the sixteen-float constructor takes its arguments row by row.
 * The static create functions overwrite a destination; rotate, scale and translate build such a
 * matrix and multiply it on the right. Most in-place methods forward to a form with a destination
 * and pass this, so source and destination are often the same object.
 */
#include "base/Mat4.h"

#include <cmath>
#include <cstring>

#include "base/MathCommon.h"
#include "base/MathUtil.h"
#include "base/Quaternion.h"

namespace kite {

namespace {

constexpr float kDegreesToRadians = 0.0174532924f;
constexpr float kHalfPi = 1.57079637f;
// Determinants and axis lengths up to about this size count as zero. The reciprocal of the limit,
// 5e36, still fits in a float.
constexpr float kTinyScale = 2e-37f;

// The twelve 2x2 minors that both the determinant and the adjugate use.
struct Minors {
    // The a terms come from the first two columns, the b terms from the last two. Both take the
    // row pairs in the order 01, 02, 03, 12, 13, 23, so a and b terms whose indices add up to 5
    // cover complementary rows.
    float a0, a1, a2, a3, a4, a5, b0, b1, b2, b3, b4, b5;

    explicit Minors(const float* m)
        : a0(m[0] * m[5] - m[1] * m[4]), a1(m[0] * m[6] - m[2] * m[4]), a2(m[0] * m[7] - m[3] * m[4]),
          a3(m[1] * m[6] - m[2] * m[5]), a4(m[1] * m[7] - m[3] * m[5]), a5(m[2] * m[7] - m[3] * m[6]),
          b0(m[8] * m[13] - m[9] * m[12]), b1(m[8] * m[14] - m[10] * m[12]), b2(m[8] * m[15] - m[11] * m[12]),
          b3(m[9] * m[14] - m[10] * m[13]), b4(m[9] * m[15] - m[11] * m[13]), b5(m[10] * m[15] - m[11] * m[14])
    {}

    // Laplace expansion along the first two columns: each a minor times the b minor of the two
    // other rows.
    float determinant() const { return a0 * b5 - a1 * b4 + a2 * b3 + a3 * b2 - a4 * b1 + a5 * b0; }
};

} // namespace

Mat4::Mat4()
{
    *this = IDENTITY;
}

Mat4::Mat4(const float* mat)
{
    set(mat);
}

void Mat4::set(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24, float m31,
               float m32, float m33, float m34, float m41, float m42, float m43, float m44)
{
    *this = Mat4(m11, m12, m13, m14, m21, m22, m23, m24, m31, m32, m33, m34, m41, m42, m43, m44);
}

// Copies in storage order, column by column, unlike the sixteen-float overload, which takes rows.
void Mat4::set(const float* mat)
{
    std::memcpy(m, mat, sizeof(m));
}

void Mat4::setIdentity()
{
    *this = IDENTITY;
}

void Mat4::setZero()
{
    *this = ZERO;
}

// Builds a world-to-view matrix whose camera looks down its own -z axis. With eye (0, 0, 5),
// target at the origin and up along y, the axes stay as they are and the translation is (0, 0,
// -5), so the target lands 5 units ahead at z = -5. up must not be parallel to the line of sight,
// or the cross product gives no x axis.
void Mat4::createLookAt(const Vec3& eye, const Vec3& target, const Vec3& up, Mat4* dst)
{
    Vec3 upv = up.getNormalized();
    Vec3 zaxis = (eye - target).getNormalized();
    Vec3 xaxis;
    Vec3::cross(upv, zaxis, &xaxis);
    // The cross product of two unit vectors is shorter than 1 unless they are perpendicular, and
    // up may be tilted.
    xaxis.normalize();
    Vec3 yaxis;
    Vec3::cross(zaxis, xaxis, &yaxis);
    yaxis.normalize();
    *dst = Mat4(xaxis.x, xaxis.y, xaxis.z, -xaxis.dot(eye), yaxis.x, yaxis.y, yaxis.z, -yaxis.dot(eye), zaxis.x,
                zaxis.y, zaxis.z, -zaxis.dot(eye), 0.0f, 0.0f, 0.0f, 1.0f);
}

void Mat4::createLookAt(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ, float upX,
                        float upY, float upZ, Mat4* dst)
{
    createLookAt(Vec3(eyeX, eyeY, eyeZ), Vec3(targetX, targetY, targetZ), Vec3(upX, upY, upZ), dst);
}

// Right-handed projection with depth from 0 at zNear to 1 at zFar; w becomes -z. The angle is the
// vertical field of view: 60 degrees gives factor 1.732, and an aspect ratio of 2 halves that for
// x. zNear and zFar must differ and aspectRatio must not be zero.
void Mat4::createPerspective(float fieldOfViewDegrees, float aspectRatio, float zNear, float zFar, Mat4* dst)
{
    float theta = fieldOfViewDegrees * kDegreesToRadians * 0.5f;
    // At a multiple of pi/2 the tangent is zero or undefined.
    if (std::fabs(std::fmod(theta, kHalfPi)) < math::kNearZero) {
        // dst keeps its old contents, and the caller gets no signal.
        return;
    }
    float fn = 1.0f / (zFar - zNear);
    float factor = 1.0f / std::tan(theta);
    *dst = ZERO;
    dst->m[0] = (1.0f / aspectRatio) * factor;
    dst->m[5] = factor;
    dst->m[10] = -zFar * fn;
    dst->m[11] = -1.0f;
    dst->m[14] = -zFar * zNear * fn;
}

void Mat4::createOrthographic(float width, float height, float zNear, float zFar, Mat4* dst)
{
    float halfWidth = width / 2.0f;
    float halfHeight = height / 2.0f;
    createOrthographicOffCenter(-halfWidth, halfWidth, -halfHeight, halfHeight, zNear, zFar, dst);
}

// Maps the box to -1..1 in x and y and to 0..1 in depth, with the view along -z. For left 0 and
// right 800, m[0] is 0.0025 and m[12] is -1, so x = 0 goes to -1 and x = 800 to 1. Opposite sides
// must differ, as each pair is a divisor.
void Mat4::createOrthographicOffCenter(float left, float right, float bottom, float top, float zNear, float zFar,
                                       Mat4* dst)
{
    *dst = ZERO;
    dst->m[0] = 2.0f / (right - left);
    dst->m[5] = 2.0f / (top - bottom);
    dst->m[10] = 1.0f / (zNear - zFar);
    dst->m[12] = (left + right) / (left - right);
    dst->m[13] = (bottom + top) / (bottom - top);
    dst->m[14] = zNear / (zNear - zFar);
    dst->m[15] = 1.0f;
}

namespace {

// The billboard at object: a translation, turned to face target when aim is set.
void billboard(const Vec3& object, const Vec3& target, const Vec3& up, bool aim, Mat4* dst)
{
    // Fills the whole matrix, so the loop below need only replace the 3x3 rotation part.
    Mat4::createTranslation(object, dst);
    if (!aim) {
        return;
    }
    Mat4 lookAt;
    Mat4::createLookAt(object, target, up, &lookAt);
    // createLookAt gives the world-to-view rotation. Its inverse, which is its transpose, turns
    // the object so that its -z axis points at target. The translation of lookAt is not used.
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r) {
            dst->m[c * 4 + r] = lookAt.m[r * 4 + c];
        }
    }
}

// Tells whether the offset is long enough to give a usable direction; the limit applies to the
// squared distance.
bool farEnough(const Vec3& object, const Vec3& camera)
{
    return (camera - object).lengthSquared() > math::kNearZero;
}

} // namespace

void Mat4::createBillboard(const Vec3& objectPosition, const Vec3& cameraPosition, const Vec3& cameraUpVector,
                           Mat4* dst)
{
    // With no forward vector to fall back on, an object too close to the camera is left unrotated.
    billboard(objectPosition, cameraPosition, cameraUpVector, farEnough(objectPosition, cameraPosition), dst);
}

void Mat4::createBillboard(const Vec3& objectPosition, const Vec3& cameraPosition, const Vec3& cameraUpVector,
                           const Vec3& cameraForwardVector, Mat4* dst)
{
    // Too close to aim at the camera: face against its forward direction.
    Vec3 target = farEnough(objectPosition, cameraPosition) ? cameraPosition : objectPosition - cameraForwardVector;
    billboard(objectPosition, target, cameraUpVector, true, dst);
}

void Mat4::createScale(const Vec3& s, Mat4* dst)
{
    createScale(s.x, s.y, s.z, dst);
}

void Mat4::createScale(float x, float y, float z, Mat4* dst)
{
    *dst = IDENTITY;
    dst->m[0] = x;
    dst->m[5] = y;
    dst->m[10] = z;
}

// Expects a unit quaternion and does not normalise it. For a quarter turn about z, q is (0, 0,
// 0.7071, 0.7071), so zz and wz are both 1; m[0] becomes 0 and m[1] becomes 1, which sends the x
// axis to y.
void Mat4::createRotation(const Quaternion& q, Mat4* dst)
{
    float x2 = q.x + q.x, y2 = q.y + q.y, z2 = q.z + q.z;
    float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    *dst = Mat4(1.0f - yy - zz, xy - wz, xz + wy, 0.0f, xy + wz, 1.0f - xx - zz, yz - wx, 0.0f, xz - wy, yz + wx,
                1.0f - xx - yy, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
}

// Rotation by angle radians about any axis (Rodrigues' formula). The axis need not have unit
// length, but one near zero is not normalised and gives no rotation.
void Mat4::createRotation(const Vec3& axis, float angle, Mat4* dst)
{
    float x = axis.x, y = axis.y, z = axis.z;
    float n = x * x + y * y + z * z;
    // Skips the square root when the axis is already of unit length.
    if (n != 1.0f) {
        n = std::sqrt(n);
        if (n > math::kNearZero) {
            n = 1.0f / n;
            x *= n;
            y *= n;
            z *= n;
        }
    }
    float c = std::cos(angle);
    float s = std::sin(angle);
    float t = 1.0f - c;
    *dst = Mat4(c + t * x * x, t * x * y - s * z, t * x * z + s * y, 0.0f, t * x * y + s * z, c + t * y * y,
                t * y * z - s * x, 0.0f, t * x * z - s * y, t * y * z + s * x, c + t * z * z, 0.0f, 0.0f, 0.0f, 0.0f,
                1.0f);
}

// A positive angle turns y towards z.
void Mat4::createRotationX(float angle, Mat4* dst)
{
    float c = std::cos(angle), s = std::sin(angle);
    *dst = IDENTITY;
    dst->m[5] = c;
    dst->m[6] = s;
    dst->m[9] = -s;
    dst->m[10] = c;
}

void Mat4::createRotationY(float angle, Mat4* dst)
{
    float c = std::cos(angle), s = std::sin(angle);
    *dst = IDENTITY;
    dst->m[0] = c;
    // The signs look swapped next to the X and Z versions because the cyclic order x, y, z makes a
    // positive angle turn z towards x.
    dst->m[2] = -s;
    dst->m[8] = s;
    dst->m[10] = c;
}

// A positive angle turns x towards y.
void Mat4::createRotationZ(float angle, Mat4* dst)
{
    float c = std::cos(angle), s = std::sin(angle);
    *dst = IDENTITY;
    dst->m[0] = c;
    dst->m[1] = s;
    dst->m[4] = -s;
    dst->m[5] = c;
}

void Mat4::createTranslation(const Vec3& t, Mat4* dst)
{
    createTranslation(t.x, t.y, t.z, dst);
}

void Mat4::createTranslation(float x, float y, float z, Mat4* dst)
{
    *dst = IDENTITY;
    dst->m[12] = x;
    dst->m[13] = y;
    dst->m[14] = z;
}

void Mat4::add(float scalar)
{
    // dst is this, so the MathUtil routine must accept the same array as input and output. The
    // same holds for the other in-place operations below.
    add(scalar, this);
}
void Mat4::add(float scalar, Mat4* dst) const
{
    MathUtil::addMatrix(m, scalar, dst->m);
}
void Mat4::add(const Mat4& mat)
{
    add(*this, mat, this);
}
void Mat4::add(const Mat4& m1, const Mat4& m2, Mat4* dst)
{
    MathUtil::addMatrix(m1.m, m2.m, dst->m);
}
void Mat4::subtract(const Mat4& mat)
{
    subtract(*this, mat, this);
}
void Mat4::subtract(const Mat4& m1, const Mat4& m2, Mat4* dst)
{
    MathUtil::subtractMatrix(m1.m, m2.m, dst->m);
}
void Mat4::multiply(float scalar)
{
    multiply(scalar, this);
}
void Mat4::multiply(float scalar, Mat4* dst) const
{
    multiply(*this, scalar, dst);
}
void Mat4::multiply(const Mat4& mat, float scalar, Mat4* dst)
{
    MathUtil::multiplyMatrix(mat.m, scalar, dst->m);
}
// this = this * mat, so mat acts on a vector before the old matrix does.
void Mat4::multiply(const Mat4& mat)
{
    multiply(*this, mat, this);
}
void Mat4::multiply(const Mat4& m1, const Mat4& m2, Mat4* dst)
{
    MathUtil::multiplyMatrix(m1.m, m2.m, dst->m);
}

void Mat4::negate()
{
    MathUtil::negateMatrix(m, m);
}

Mat4 Mat4::getNegated() const
{
    Mat4 r(*this);
    r.negate();
    return r;
}

void Mat4::transpose()
{
    MathUtil::transposeMatrix(m, m);
}

Mat4 Mat4::getTransposed() const
{
    Mat4 r(*this);
    r.transpose();
    return r;
}

namespace {

// dst = src * X, where make builds X.
template <typename Make>
void combine(const Mat4& src, Mat4* dst, Make make)
{
    // X acts first on a vector, in the local space of src. Translating by (10, 0, 0) and then
    // scaling by 2 sends x = 1 to 12, not 22. X is a separate local, so dst may be src itself.
    Mat4 x;
    make(&x);
    Mat4::multiply(src, x, dst);
}

} // namespace

void Mat4::rotate(const Quaternion& q)
{
    rotate(q, this);
}
void Mat4::rotate(const Quaternion& q, Mat4* dst) const
{
    combine(*this, dst, [&](Mat4* x) { createRotation(q, x); });
}
void Mat4::rotate(const Vec3& axis, float angle)
{
    rotate(axis, angle, this);
}
void Mat4::rotate(const Vec3& axis, float angle, Mat4* dst) const
{
    combine(*this, dst, [&](Mat4* x) { createRotation(axis, angle, x); });
}
void Mat4::rotateX(float angle)
{
    rotateX(angle, this);
}
void Mat4::rotateX(float angle, Mat4* dst) const
{
    combine(*this, dst, [&](Mat4* x) { createRotationX(angle, x); });
}
void Mat4::rotateY(float angle)
{
    rotateY(angle, this);
}
void Mat4::rotateY(float angle, Mat4* dst) const
{
    combine(*this, dst, [&](Mat4* x) { createRotationY(angle, x); });
}
void Mat4::rotateZ(float angle)
{
    rotateZ(angle, this);
}
void Mat4::rotateZ(float angle, Mat4* dst) const
{
    combine(*this, dst, [&](Mat4* x) { createRotationZ(angle, x); });
}
void Mat4::scale(float value)
{
    scale(value, value, value, this);
}
void Mat4::scale(float value, Mat4* dst) const
{
    scale(value, value, value, dst);
}
void Mat4::scale(float x, float y, float z)
{
    scale(x, y, z, this);
}
void Mat4::scale(float x, float y, float z, Mat4* dst) const
{
    combine(*this, dst, [&](Mat4* s) { createScale(x, y, z, s); });
}
void Mat4::scale(const Vec3& s)
{
    scale(s.x, s.y, s.z, this);
}
void Mat4::scale(const Vec3& s, Mat4* dst) const
{
    scale(s.x, s.y, s.z, dst);
}
void Mat4::translate(float x, float y, float z)
{
    translate(x, y, z, this);
}
void Mat4::translate(float x, float y, float z, Mat4* dst) const
{
    combine(*this, dst, [&](Mat4* t) { createTranslation(x, y, z, t); });
}
void Mat4::translate(const Vec3& t)
{
    translate(t.x, t.y, t.z, this);
}
void Mat4::translate(const Vec3& t, Mat4* dst) const
{
    translate(t.x, t.y, t.z, dst);
}

float Mat4::determinant() const
{
    return Minors(m).determinant();
}

// Divides the adjugate by the determinant. A singular matrix gives false and stays unchanged. The
// limit is absolute: a uniform scale of 1e-13 has a determinant of 1e-39 and is refused although
// no axis is zero.
bool Mat4::inverse()
{
    Minors k(m);
    float det = k.determinant();
    if (std::fabs(det) <= kTinyScale) {
        return false;
    }
    // Each entry is a signed 3x3 cofactor, expanded over the shared minors and already transposed.
    // The adjugate is complete before this is overwritten, since its terms read m.
    Mat4 adj(m[5] * k.b5 - m[6] * k.b4 + m[7] * k.b3, -m[4] * k.b5 + m[6] * k.b2 - m[7] * k.b1,
             m[4] * k.b4 - m[5] * k.b2 + m[7] * k.b0, -m[4] * k.b3 + m[5] * k.b1 - m[6] * k.b0,
             -m[1] * k.b5 + m[2] * k.b4 - m[3] * k.b3, m[0] * k.b5 - m[2] * k.b2 + m[3] * k.b1,
             -m[0] * k.b4 + m[1] * k.b2 - m[3] * k.b0, m[0] * k.b3 - m[1] * k.b1 + m[2] * k.b0,
             m[13] * k.a5 - m[14] * k.a4 + m[15] * k.a3, -m[12] * k.a5 + m[14] * k.a2 - m[15] * k.a1,
             m[12] * k.a4 - m[13] * k.a2 + m[15] * k.a0, -m[12] * k.a3 + m[13] * k.a1 - m[14] * k.a0,
             -m[9] * k.a5 + m[10] * k.a4 - m[11] * k.a3, m[8] * k.a5 - m[10] * k.a2 + m[11] * k.a1,
             -m[8] * k.a4 + m[9] * k.a2 - m[11] * k.a0, m[8] * k.a3 - m[9] * k.a1 + m[10] * k.a0);
    multiply(adj, 1.0f / det, this);
    return true;
}

// The result of inverse is not passed on: a singular matrix comes back as a plain copy.
Mat4 Mat4::getInversed() const
{
    Mat4 r(*this);
    r.inverse();
    return r;
}

// Compares bytes, so -0.0 differs from 0.0. createRotationX(0) stores -0.0 in m[9] and fails this
// test, although operator== finds it equal to IDENTITY.
bool Mat4::isIdentity() const
{
    return std::memcmp(m, IDENTITY.m, sizeof(m)) == 0;
}

// Splits a matrix made of translation, rotation and scale; shear and projection are not accounted
// for. Any output may be null. False is returned only when a rotation is asked for and an axis has
// almost no length; translation and scale have been written by then.
bool Mat4::decompose(Vec3* scale, Quaternion* rotation, Vec3* translation) const
{
    if (translation) {
        *translation = Vec3(m[12], m[13], m[14]);
    }
    if (!scale && !rotation) {
        return true;
    }

    Vec3 xaxis(m[0], m[1], m[2]);
    Vec3 yaxis(m[4], m[5], m[6]);
    Vec3 zaxis(m[8], m[9], m[10]);
    // Lengths are never negative, so a mirror has to be found from the determinant.
    float sx = xaxis.length();
    float sy = yaxis.length();
    float sz = zaxis.length();
    // A mirrored matrix is reported with its mirror on z, whichever axis it was on.
    if (determinant() < 0.0f) {
        sz = -sz;
    }
    if (scale) {
        *scale = Vec3(sx, sy, sz);
    }
    if (!rotation) {
        return true;
    }
    if (sx < kTinyScale || sy < kTinyScale || std::fabs(sz) < kTinyScale) {
        return false;
    }

    xaxis = xaxis * (1.0f / sx);
    yaxis = yaxis * (1.0f / sy);
    // A negative sz also flips the z axis, which leaves a right-handed basis that a quaternion can
    // express. A scale of (-1, 1, 1) is thus reported as (1, 1, -1) with a half turn about y.
    zaxis = zaxis * (1.0f / sz);
    // For a pure rotation this equals 4w². The identity gives 4, so s is 0.25 and w is 1.
    float trace = xaxis.x + yaxis.y + zaxis.z + 1.0f;
    Quaternion& q = *rotation;
    if (trace > math::kNearZero) {
        float s = 0.5f / std::sqrt(trace);
        q.w = 0.25f / s;
        q.x = (yaxis.z - zaxis.y) * s;
        q.y = (zaxis.x - xaxis.z) * s;
        q.z = (xaxis.y - yaxis.x) * s;
    } else if (xaxis.x > yaxis.y && xaxis.x > zaxis.z) {
        // Near a half turn w approaches zero and cannot serve as the divisor. The largest diagonal
        // entry marks the largest of x, y and z, which is used instead; here the root is of 4x²,
        // so s is 1 / (4x).
        float s = 0.5f / std::sqrt(1.0f + xaxis.x - yaxis.y - zaxis.z);
        q.w = (yaxis.z - zaxis.y) * s;
        q.x = 0.25f / s;
        q.y = (yaxis.x + xaxis.y) * s;
        q.z = (zaxis.x + xaxis.z) * s;
    } else if (yaxis.y > zaxis.z) {
        float s = 0.5f / std::sqrt(1.0f + yaxis.y - xaxis.x - zaxis.z);
        q.w = (zaxis.x - xaxis.z) * s;
        q.x = (yaxis.x + xaxis.y) * s;
        q.y = 0.25f / s;
        q.z = (zaxis.y + yaxis.z) * s;
    } else {
        float s = 0.5f / std::sqrt(1.0f + zaxis.z - xaxis.x - yaxis.y);
        q.w = (xaxis.y - yaxis.x) * s;
        q.x = (zaxis.x + xaxis.z) * s;
        q.y = (zaxis.y + yaxis.z) * s;
        q.z = 0.25f / s;
    }
    return true;
}

void Mat4::getScale(Vec3* scale) const
{
    // The result can be ignored, as decompose fails only when asked for a rotation.
    decompose(scale, nullptr, nullptr);
}

bool Mat4::getRotation(Quaternion* rotation) const
{
    return decompose(nullptr, rotation, nullptr);
}

void Mat4::getTranslation(Vec3* translation) const
{
    decompose(nullptr, nullptr, translation);
}

// The direction vectors are the matrix's own axes and are not normalised, so they carry its scale.
Vec3 Mat4::getUpVector() const
{
    return Vec3(m[4], m[5], m[6]);
}
Vec3 Mat4::getDownVector() const
{
    return -getUpVector();
}
Vec3 Mat4::getRightVector() const
{
    return Vec3(m[0], m[1], m[2]);
}
Vec3 Mat4::getLeftVector() const
{
    return -getRightVector();
}
// +z points backwards, matching the -z viewing direction of createLookAt.
Vec3 Mat4::getBackVector() const
{
    return Vec3(m[8], m[9], m[10]);
}
Vec3 Mat4::getForwardVector() const
{
    return -getBackVector();
}

void Mat4::transformVector(float x, float y, float z, float w, Vec3* dst) const
{
    // Vec3 is passed as a bare float pointer, so x, y and z must lie next to each other in memory.
    MathUtil::transformVec4(m, x, y, z, w, &dst->x);
}

void Mat4::transformVector(Vec3* v) const
{
    // With w = 0 the translation has no effect, which suits directions. A point needs the overload
    // that takes w, with w = 1.
    transformVector(v->x, v->y, v->z, 0.0f, v);
}

void Mat4::transformVector(const Vec3& v, Vec3* dst) const
{
    transformVector(v.x, v.y, v.z, 0.0f, dst);
}

void Mat4::transformVector(Vec4* v) const
{
    // v is both source and destination, so transformVec4 has to allow that overlap.
    transformVector(*v, v);
}

void Mat4::transformVector(const Vec4& v, Vec4* dst) const
{
    MathUtil::transformVec4(m, &v.x, &dst->x);
}

Mat4 Mat4::operator*(const Mat4& mat) const
{
    Mat4 r;
    multiply(*this, mat, &r);
    return r;
}

// Multiplies on the right, as multiply does: a *= b is a * b, not b * a.
Mat4& Mat4::operator*=(const Mat4& mat)
{
    multiply(mat);
    return *this;
}

Mat4 Mat4::operator+(const Mat4& mat) const
{
    Mat4 r;
    add(*this, mat, &r);
    return r;
}

Mat4 Mat4::operator-(const Mat4& mat) const
{
    Mat4 r;
    subtract(*this, mat, &r);
    return r;
}

// Exact comparison without tolerance. A matrix that holds a NaN is not equal even to itself.
bool Mat4::operator==(const Mat4& mat) const
{
    for (int i = 0; i < 16; ++i) {
        if (m[i] != mat.m[i]) {
            return false;
        }
    }
    return true;
}

Vec4 operator*(const Mat4& m, const Vec4& v)
{
    Vec4 r;
    m.transformVector(v, &r);
    return r;
}

} // namespace kite
