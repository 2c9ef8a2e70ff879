#pragma once

namespace kite {

// A 2D point or direction of two floats.
struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vec2() = default;
    constexpr Vec2(float xx, float yy) : x(xx), y(yy) {}

    static const Vec2 ZERO, ONE, UNIT_X, UNIT_Y;
    static const Vec2 ANCHOR_MIDDLE, ANCHOR_BOTTOM_LEFT, ANCHOR_TOP_LEFT, ANCHOR_BOTTOM_RIGHT, ANCHOR_TOP_RIGHT,
        ANCHOR_MIDDLE_RIGHT, ANCHOR_MIDDLE_LEFT, ANCHOR_MIDDLE_TOP, ANCHOR_MIDDLE_BOTTOM;

    constexpr Vec2 operator+(const Vec2& v) const { return {x + v.x, y + v.y}; }
    constexpr Vec2 operator-(const Vec2& v) const { return {x - v.x, y - v.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2& operator+=(const Vec2& v)
    {
        x += v.x;
        y += v.y;
        return *this;
    }
    constexpr Vec2& operator-=(const Vec2& v)
    {
        x -= v.x;
        y -= v.y;
        return *this;
    }
    constexpr Vec2& operator*=(float s)
    {
        x *= s;
        y *= s;
        return *this;
    }
    // Exact comparison; equals() is the tolerant one.
    constexpr bool operator==(const Vec2&) const = default;

    constexpr float dot(const Vec2& v) const { return x * v.x + y * v.y; }
    constexpr float cross(const Vec2& v) const { return x * v.y - y * v.x; }
    constexpr float lengthSquared() const { return x * x + y * y; }

    float length() const;
    float distance(const Vec2& other) const;
    void normalize();
    Vec2 getNormalized() const;
    void set(const Vec2& other)
    {
        x = other.x;
        y = other.y;
    }
    void set(float xx, float yy)
    {
        x = xx;
        y = yy;
    }

    void clamp(const Vec2& min, const Vec2& max);
    static void clamp(const Vec2& v, const Vec2& min, const Vec2& max, Vec2* out);
    static void add(const Vec2& a, const Vec2& b, Vec2* out) { *out = a + b; }
    static void subtract(const Vec2& a, const Vec2& b, Vec2* out) { *out = a - b; }

    bool equals(const Vec2& other) const;
    bool fuzzyEquals(const Vec2& other, float tolerance) const;

    // Unsigned angle between a and b, in [0, pi].
    static float angle(const Vec2& a, const Vec2& b);
    // Signed angle from this vector to other.
    float getAngle(const Vec2& other) const;

    void rotate(const Vec2& pivot, float angle);
    Vec2 rotateByAngle(const Vec2& pivot, float angle) const;

    // Line AB against line CD. S and T are the parameters of the crossing
    // along AB and CD; either output may be null.
    static bool isLineIntersect(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D, float* S = nullptr,
                                float* T = nullptr);
    static bool isLineParallel(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D);
    static bool isLineOverlap(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D);
    // The shared stretch of two collinear segments, from S to E.
    static bool isSegmentOverlap(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D, Vec2* S, Vec2* E);
    static bool isSegmentIntersect(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D);
    static Vec2 getIntersectPoint(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D);
    // The common stretch of the intervals [a, b] and [c, d] on one axis.
    static bool overlapOnAxis(float a, float b, float c, float d, float* start, float* end);
};

constexpr Vec2 operator*(float s, const Vec2& v)
{
    return v * s;
}

inline constexpr Vec2 Vec2::ZERO{0.0f, 0.0f};
inline constexpr Vec2 Vec2::ONE{1.0f, 1.0f};
inline constexpr Vec2 Vec2::UNIT_X{1.0f, 0.0f};
inline constexpr Vec2 Vec2::UNIT_Y{0.0f, 1.0f};
inline constexpr Vec2 Vec2::ANCHOR_MIDDLE{0.5f, 0.5f};
inline constexpr Vec2 Vec2::ANCHOR_BOTTOM_LEFT{0.0f, 0.0f};
inline constexpr Vec2 Vec2::ANCHOR_TOP_LEFT{0.0f, 1.0f};
inline constexpr Vec2 Vec2::ANCHOR_BOTTOM_RIGHT{1.0f, 0.0f};
inline constexpr Vec2 Vec2::ANCHOR_TOP_RIGHT{1.0f, 1.0f};
inline constexpr Vec2 Vec2::ANCHOR_MIDDLE_RIGHT{1.0f, 0.5f};
inline constexpr Vec2 Vec2::ANCHOR_MIDDLE_LEFT{0.0f, 0.5f};
inline constexpr Vec2 Vec2::ANCHOR_MIDDLE_TOP{0.5f, 1.0f};
inline constexpr Vec2 Vec2::ANCHOR_MIDDLE_BOTTOM{0.5f, 0.0f};

} // namespace kite
