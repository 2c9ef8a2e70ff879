#pragma once

#include "base/Vec3.h"
#include "base/Vec4.h"

namespace kite {

class Quaternion;

// A 4x4 float transform in column-major order: row r, column c is
// m[c * 4 + r], translation in m[12..14]. Points are column vectors
// multiplied on the right, so A * B applies B first. In-place combinations
// (multiply, rotate, scale, translate) compute this * X, so X acts in the
// matrix's local space. Right-handed, with projected depth 0 at near and 1
// at far.
class alignas(16) Mat4 {
public:
    float m[16];

    static const Mat4 IDENTITY;
    static const Mat4 ZERO;

    Mat4();
    // Elements given row by row: m11..m14 is the first row.
    constexpr Mat4(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24, float m31,
                   float m32, float m33, float m34, float m41, float m42, float m43, float m44)
        : m{m11, m21, m31, m41, m12, m22, m32, m42, m13, m23, m33, m43, m14, m24, m34, m44}
    {}
    // Sixteen floats in storage (column-major) order; need not be aligned.
    explicit Mat4(const float* mat);
    constexpr Mat4(const Mat4&) = default;
    constexpr Mat4& operator=(const Mat4&) = default;

    void set(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24, float m31,
             float m32, float m33, float m34, float m41, float m42, float m43, float m44);
    void set(const float* mat);
    void set(const Mat4& mat) { *this = mat; }
    void setIdentity();
    void setZero();

    static void createLookAt(const Vec3& eye, const Vec3& target, const Vec3& up, Mat4* dst);
    static void createLookAt(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ, float upX,
                             float upY, float upZ, Mat4* dst);
    // Leaves dst untouched when half the field of view is a multiple of pi/2.
    static void createPerspective(float fieldOfViewDegrees, float aspectRatio, float zNear, float zFar, Mat4* dst);
    static void createOrthographic(float width, float height, float zNear, float zFar, Mat4* dst);
    static void createOrthographicOffCenter(float left, float right, float bottom, float top, float zNear, float zFar,
                                            Mat4* dst);
    static void createBillboard(const Vec3& objectPosition, const Vec3& cameraPosition, const Vec3& cameraUpVector,
                                Mat4* dst);
    static void createBillboard(const Vec3& objectPosition, const Vec3& cameraPosition, const Vec3& cameraUpVector,
                                const Vec3& cameraForwardVector, Mat4* dst);
    static void createScale(const Vec3& scale, Mat4* dst);
    static void createScale(float x, float y, float z, Mat4* dst);
    // The quaternion is used as given; a non-unit one gives a non-orthonormal matrix.
    static void createRotation(const Quaternion& q, Mat4* dst);
    static void createRotation(const Vec3& axis, float angle, Mat4* dst);
    static void createRotationX(float angle, Mat4* dst);
    static void createRotationY(float angle, Mat4* dst);
    static void createRotationZ(float angle, Mat4* dst);
    static void createTranslation(const Vec3& translation, Mat4* dst);
    static void createTranslation(float x, float y, float z, Mat4* dst);

    void add(float scalar);
    void add(float scalar, Mat4* dst) const;
    void add(const Mat4& mat);
    static void add(const Mat4& m1, const Mat4& m2, Mat4* dst);
    void subtract(const Mat4& mat);
    static void subtract(const Mat4& m1, const Mat4& m2, Mat4* dst);
    void multiply(float scalar);
    void multiply(float scalar, Mat4* dst) const;
    static void multiply(const Mat4& mat, float scalar, Mat4* dst);
    void multiply(const Mat4& mat);
    static void multiply(const Mat4& m1, const Mat4& m2, Mat4* dst);
    void negate();
    Mat4 getNegated() const;
    void transpose();
    Mat4 getTransposed() const;

    void rotate(const Quaternion& q);
    void rotate(const Quaternion& q, Mat4* dst) const;
    void rotate(const Vec3& axis, float angle);
    void rotate(const Vec3& axis, float angle, Mat4* dst) const;
    void rotateX(float angle);
    void rotateX(float angle, Mat4* dst) const;
    void rotateY(float angle);
    void rotateY(float angle, Mat4* dst) const;
    void rotateZ(float angle);
    void rotateZ(float angle, Mat4* dst) const;
    void scale(float value);
    void scale(float value, Mat4* dst) const;
    void scale(float x, float y, float z);
    void scale(float x, float y, float z, Mat4* dst) const;
    void scale(const Vec3& s);
    void scale(const Vec3& s, Mat4* dst) const;
    void translate(float x, float y, float z);
    void translate(float x, float y, float z, Mat4* dst) const;
    void translate(const Vec3& t);
    void translate(const Vec3& t, Mat4* dst) const;

    float determinant() const;
    // False, and the matrix unchanged, when |determinant| <= 2e-37.
    bool inverse();
    Mat4 getInversed() const;
    // Bit-for-bit comparison with IDENTITY.
    bool isIdentity() const;

    // Any output may be null. A negative determinant negates the z scale.
    // False when a rotation is asked for and a scale is degenerate.
    bool decompose(Vec3* scale, Quaternion* rotation, Vec3* translation) const;
    void getScale(Vec3* scale) const;
    bool getRotation(Quaternion* rotation) const;
    void getTranslation(Vec3* translation) const;

    Vec3 getUpVector() const;
    Vec3 getDownVector() const;
    Vec3 getLeftVector() const;
    Vec3 getRightVector() const;
    Vec3 getForwardVector() const;
    Vec3 getBackVector() const;

    // The first three components of M * (x, y, z, w): w = 1 transforms a
    // point, w = 0 a direction.
    void transformVector(float x, float y, float z, float w, Vec3* dst) const;
    // Direction transforms (w = 0).
    void transformVector(Vec3* v) const;
    void transformVector(const Vec3& v, Vec3* dst) const;
    void transformVector(Vec4* v) const;
    void transformVector(const Vec4& v, Vec4* dst) const;

    Mat4 operator*(const Mat4& mat) const;
    Mat4& operator*=(const Mat4& mat);
    Mat4 operator+(const Mat4& mat) const;
    Mat4 operator-(const Mat4& mat) const;
    Mat4 operator-() const { return getNegated(); }
    bool operator==(const Mat4& mat) const;
};

inline constexpr Mat4 Mat4::IDENTITY{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
inline constexpr Mat4 Mat4::ZERO{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// M * v, all four components.
Vec4 operator*(const Mat4& m, const Vec4& v);

} // namespace kite
