/*
 * Provides a four-float value type whose simple arithmetic is inline and constexpr. Most of the
 * mutating members build a complete new vector through a constructor or operator and then assign
 * it, so an argument may be the object itself. The static forms do the same through an out
 * pointer, which must not be null and may name an input. Length and distance both rest on dot
 * through lengthSquared.
 */
#pragma once

namespace kite {

// A four-float vector, 16-byte aligned so that it moves as one vector
// register; the matrix routines rely on the same layout.
struct alignas(16) Vec4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    constexpr Vec4() = default;
    constexpr Vec4(float xx, float yy, float zz, float ww) : x(xx), y(yy), z(zz), w(ww) {}
    // Reads four floats without a check; the array itself needs no 16-byte alignment, as the
    // floats are read one by one.
    constexpr explicit Vec4(const float* a) : x(a[0]), y(a[1]), z(a[2]), w(a[3]) {}
    // The vector from p to q.
    constexpr Vec4(const Vec4& p, const Vec4& q) : x(q.x - p.x), y(q.y - p.y), z(q.z - p.z), w(q.w - p.w) {}
    constexpr Vec4(const Vec4&) = default;
    constexpr Vec4& operator=(const Vec4&) = default;

    static const Vec4 ZERO, ONE, UNIT_X, UNIT_Y, UNIT_Z, UNIT_W;

    // A colour 0xRRGGBBAA as four components in [0, 1].
    static Vec4 fromColor(unsigned int color);

    void set(float xx, float yy, float zz, float ww) { *this = Vec4(xx, yy, zz, ww); }
    void set(const float* a) { *this = Vec4(a); }
    // Stores q - p: from (1, 1, 1, 1) to (3, 4, 5, 6) gives (2, 3, 4, 5). The temporary is
    // finished before the assignment, so p or q may be this vector.
    void set(const Vec4& p, const Vec4& q) { *this = Vec4(p, q); }
    void set(const Vec4& v) { *this = v; }

    constexpr Vec4 operator+(const Vec4& v) const { return {x + v.x, y + v.y, z + v.z, w + v.w}; }
    constexpr Vec4 operator-(const Vec4& v) const { return {x - v.x, y - v.y, z - v.z, w - v.w}; }
    constexpr Vec4 operator-() const { return {-x, -y, -z, -w}; }
    constexpr Vec4 operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
    constexpr bool operator==(const Vec4&) const = default;

    // An exact test with no tolerance: -0.0 counts as zero, but a tiny rounding residue does not.
    bool isZero() const { return x == 0.0f && y == 0.0f && z == 0.0f && w == 0.0f; }
    bool isOne() const { return x == 1.0f && y == 1.0f && z == 1.0f && w == 1.0f; }

    static float angle(const Vec4& a, const Vec4& b);

    void add(const Vec4& v) { *this = *this + v; }
    static void add(const Vec4& a, const Vec4& b, Vec4* out) { *out = a + b; }
    void subtract(const Vec4& v) { *this = *this - v; }
    static void subtract(const Vec4& a, const Vec4& b, Vec4* out) { *out = a - b; }

    void clamp(const Vec4& min, const Vec4& max);
    static void clamp(const Vec4& v, const Vec4& min, const Vec4& max, Vec4* out);

    constexpr float dot(const Vec4& v) const { return x * v.x + y * v.y + z * v.z + w * v.w; }
    static constexpr float dot(const Vec4& a, const Vec4& b) { return a.dot(b); }

    float distance(const Vec4& other) const;
    float distanceSquared(const Vec4& other) const;
    float length() const;
    constexpr float lengthSquared() const { return dot(*this); }

    void negate() { *this = -*this; }
    void scale(float s) { *this = *this * s; }
    void normalize();
    Vec4 getNormalized() const;
};

// Defined after the class because Vec4 must be complete before a constexpr object of it can exist.
inline constexpr Vec4 Vec4::ZERO{0.0f, 0.0f, 0.0f, 0.0f};
inline constexpr Vec4 Vec4::ONE{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Vec4 Vec4::UNIT_X{1.0f, 0.0f, 0.0f, 0.0f};
inline constexpr Vec4 Vec4::UNIT_Y{0.0f, 1.0f, 0.0f, 0.0f};
inline constexpr Vec4 Vec4::UNIT_Z{0.0f, 0.0f, 1.0f, 0.0f};
inline constexpr Vec4 Vec4::UNIT_W{0.0f, 0.0f, 0.0f, 1.0f};

} // namespace kite
