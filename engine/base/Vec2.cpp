/*
 * Holds the vector operations that are not inline: length, clamping, comparison, angles, rotation
 * and line tests. The line tests first reject input without a direction, then decide by the sign
 * or zero of cross products from crossOf. The segment tests and getIntersectPoint build on the
 * line tests and narrow or use their results.
 */
#include "base/Vec2.h"

#include <algorithm>
#include <cmath>

#include "base/MathCommon.h"

namespace kite {

namespace {

// The 2D cross product of the directions Q - P and S - R.
float crossOf(const Vec2& P, const Vec2& Q, const Vec2& R, const Vec2& S)
{
    return (S.y - R.y) * (Q.x - P.x) - (S.x - R.x) * (Q.y - P.y);
}

// Coinciding points give a zero direction, whose cross product is 0 with everything and would pass
// for parallel.
bool degenerate(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D)
{
    return (A.x == B.x && A.y == B.y) || (C.x == D.x && C.y == D.y);
}

} // namespace

float Vec2::length() const
{
    return std::sqrt(x * x + y * y);
}

float Vec2::distance(const Vec2& other) const
{
    float dx = other.x - x;
    float dy = other.y - y;
    return std::sqrt(dx * dx + dy * dy);
}

void Vec2::normalize()
{
    *this *= math::normalizeFactor(lengthSquared());
}

Vec2 Vec2::getNormalized() const
{
    Vec2 v(*this);
    v.normalize();
    return v;
}

void Vec2::clamp(const Vec2& min, const Vec2& max)
{
    // Input and output may be the same vector, since the result is built before it is stored.
    clamp(*this, min, max, this);
}

void Vec2::clamp(const Vec2& v, const Vec2& min, const Vec2& max, Vec2* out)
{
    *out = Vec2(math::clampComponent(v.x, min.x, max.x), math::clampComponent(v.y, min.y, max.y));
}

bool Vec2::equals(const Vec2& other) const
{
    return std::fabs(x - other.x) < math::kEqualityEpsilon && std::fabs(y - other.y) < math::kEqualityEpsilon;
}

bool Vec2::fuzzyEquals(const Vec2& other, float tolerance) const
{
    // The bounds are inclusive, unlike the strict comparison in equals.
    return x - tolerance <= other.x && other.x <= x + tolerance && y - tolerance <= other.y && other.y <= y + tolerance;
}

float Vec2::angle(const Vec2& a, const Vec2& b)
{
    // The absolute value drops the turning direction, so swapping a and b changes nothing.
    return std::atan2(std::fabs(a.cross(b)) + math::kAngleBias, a.dot(b));
}

float Vec2::getAngle(const Vec2& other) const
{
    Vec2 p = getNormalized();
    Vec2 q = other.getNormalized();
    // The sign follows the cross product: from (1, 0) to (0, 1) is +pi/2, the reverse -pi/2.
    float result = std::atan2(p.cross(q), p.dot(q));
    return std::fabs(result) < math::kEqualityEpsilon ? 0.0f : result;
}

Vec2 Vec2::rotateByAngle(const Vec2& pivot, float angle) const
{
    Vec2 d = *this - pivot;
    float c = std::cos(angle);
    float s = std::sin(angle);
    return pivot + Vec2(d.x * c - d.y * s, d.y * c + d.x * s);
}

void Vec2::rotate(const Vec2& pivot, float angle)
{
    *this = rotateByAngle(pivot, angle);
}

bool Vec2::isLineIntersect(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D, float* S, float* T)
{
    if (degenerate(A, B, C, D)) {
        return false;
    }
    // Solves A + s(B - A) = C + t(D - C). For A(0,0), B(2,0), C(1,-1), D(1,1) denom is 4 and both
    // numerators are 2, so s = t = 0.5, the point (1,0).
    float denom = crossOf(A, B, C, D);
    // Parallel or coincident lines; S and T stay unwritten.
    if (denom == 0.0f) {
        return false;
    }
    if (S) {
        *S = crossOf(C, D, C, A) / denom;
    }
    if (T) {
        *T = crossOf(A, B, C, A) / denom;
    }
    return true;
}

bool Vec2::isLineParallel(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D)
{
    if (degenerate(A, B, C, D)) {
        return false;
    }
    // The last two tests demand distinct lines; isLineOverlap takes exactly the parallel pairs
    // refused here.
    return crossOf(A, B, C, D) == 0.0f && crossOf(C, D, C, A) != 0.0f && crossOf(A, B, C, A) != 0.0f;
}

bool Vec2::isLineOverlap(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D)
{
    if (degenerate(A, B, C, D)) {
        return false;
    }
    return crossOf(A, B, C, D) == 0.0f && (crossOf(C, D, C, A) == 0.0f || crossOf(A, B, C, A) == 0.0f);
}

bool Vec2::overlapOnAxis(float a, float b, float c, float d, float* start, float* end)
{
    float lo1 = std::min(a, b), hi1 = std::max(a, b);
    float lo2 = std::min(c, d), hi2 = std::max(c, d);
    // Intervals that merely touch still overlap, with start equal to end.
    if (hi1 < lo2 || hi2 < lo1) {
        return false;
    }
    // The cases are: the first interval starts inside the second, ends inside it, or contains it.
    // [0, 5] and [3, 8] take the second and give 3 to 5.
    if (lo2 <= lo1 && lo1 <= hi2) {
        *start = lo1;
        *end = std::min(hi2, hi1);
    } else if (lo2 <= hi1 && hi1 <= hi2) {
        *start = lo2;
        *end = hi1;
    } else {
        *start = lo2;
        *end = hi2;
    }
    return true;
}

bool Vec2::isSegmentOverlap(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D, Vec2* S, Vec2* E)
{
    if (!isLineOverlap(A, B, C, D)) {
        return false;
    }
    // S and E must not be null, unlike the outputs of isLineIntersect.
    return overlapOnAxis(A.x, B.x, C.x, D.x, &S->x, &E->x) && overlapOnAxis(A.y, B.y, C.y, D.y, &S->y, &E->y);
}

bool Vec2::isSegmentIntersect(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D)
{
    float s = 0.0f, t = 0.0f;
    // Shared endpoints count as crossing; collinear segments do not, even when they overlap.
    return isLineIntersect(A, B, C, D, &s, &t) && s >= 0.0f && s <= 1.0f && t >= 0.0f && t <= 1.0f;
}

Vec2 Vec2::getIntersectPoint(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D)
{
    float s = 0.0f;
    if (!isLineIntersect(A, B, C, D, &s, nullptr)) {
        // A real crossing at the origin looks the same; isLineIntersect tells them apart.
        return Vec2::ZERO;
    }
    return Vec2(A.x + s * (B.x - A.x), A.y + s * (B.y - A.y));
}

} // namespace kite
