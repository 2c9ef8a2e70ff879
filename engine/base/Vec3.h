/*
 * Provides a small value type for 3D arithmetic, with the simple operations inline and constexpr
 * and the heavier ones defined out of line. Operators return new values, while the compound
 * operators, set, cross, clamp, normalize and smooth change the object in place. Static forms
 * write through an out pointer, which must not be null. No state is shared beyond the constants at
 * the end.
 */
#pragma once

namespace kite {

// A 3D point or direction of three floats.
struct Vec3 {
    // Keep x, y and z adjacent and in this order: the cross product hands MathUtil only the
    // address of x, so the other two are found by their place after it.
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vec3() = default;
    constexpr Vec3(float xx, float yy, float zz) : x(xx), y(yy), z(zz) {}
    // Reads three floats without a check, so array must point to at least that many.
    constexpr explicit Vec3(const float* array) : x(array[0]), y(array[1]), z(array[2]) {}
    // The vector from p to q.
    constexpr Vec3(const Vec3& p, const Vec3& q) : x(q.x - p.x), y(q.y - p.y), z(q.z - p.z) {}
    constexpr Vec3(const Vec3&) = default;
    constexpr Vec3& operator=(const Vec3&) = default;

    static const Vec3 ZERO, ONE, UNIT_X, UNIT_Y, UNIT_Z;

    // A colour 0xRRGGBB as three components in [0, 1].
    static Vec3 fromColor(unsigned int color);

    constexpr Vec3 operator+(const Vec3& v) const { return {x + v.x, y + v.y, z + v.z}; }
    constexpr Vec3 operator-(const Vec3& v) const { return {x - v.x, y - v.y, z - v.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    // Division by zero is not caught: it gives infinities, or NaN for a zero component.
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vec3& operator+=(const Vec3& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    constexpr Vec3& operator-=(const Vec3& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    constexpr Vec3& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    // Compares exactly, with no tolerance: 0.0 equals -0.0, and a vector holding a NaN does not
    // equal itself.
    constexpr bool operator==(const Vec3&) const = default;

    void set(float xx, float yy, float zz)
    {
        x = xx;
        y = yy;
        z = zz;
    }

    constexpr float dot(const Vec3& v) const { return x * v.x + y * v.y + z * v.z; }
    static constexpr float dot(const Vec3& a, const Vec3& b) { return a.dot(b); }
    constexpr float lengthSquared() const { return dot(*this); }
    float length() const;

    static void add(const Vec3& a, const Vec3& b, Vec3* out) { *out = a + b; }
    static void subtract(const Vec3& a, const Vec3& b, Vec3* out) { *out = a - b; }

    // this = this x other.
    void cross(const Vec3& other);
    // out = a x b; out may be a or b.
    static void cross(const Vec3& a, const Vec3& b, Vec3* out);

    // Unsigned angle between a and b, in [0, pi].
    static float angle(const Vec3& a, const Vec3& b);

    void clamp(const Vec3& min, const Vec3& max);
    static void clamp(const Vec3& v, const Vec3& min, const Vec3& max, Vec3* out);

    float distance(const Vec3& other) const;
    float distanceSquared(const Vec3& other) const;

    void normalize();
    Vec3 getNormalized() const;

    // Moves towards target by elapsed / (elapsed + response) of the gap.
    void smooth(const Vec3& target, float elapsedTime, float responseTime);
};

constexpr Vec3 operator*(float s, const Vec3& v)
{
    return v * s;
}

// The constants are defined here because Vec3 is still incomplete inside its own body; inline lets
// many sources include the definitions.
inline constexpr Vec3 Vec3::ZERO{0.0f, 0.0f, 0.0f};
inline constexpr Vec3 Vec3::ONE{1.0f, 1.0f, 1.0f};
inline constexpr Vec3 Vec3::UNIT_X{1.0f, 0.0f, 0.0f};
inline constexpr Vec3 Vec3::UNIT_Y{0.0f, 1.0f, 0.0f};
inline constexpr Vec3 Vec3::UNIT_Z{0.0f, 0.0f, 1.0f};

} // namespace kite
