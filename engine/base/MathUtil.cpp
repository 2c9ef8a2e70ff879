/*
 * Does arithmetic on raw float arrays for matrices and vectors, and moves scalars towards a target
 * over time. The element-by-element routines pass a lambda to one shared helper, while the
 * product, transform and cross routines keep their own temporaries. Nothing here holds state, and
 * pointers are used without a null check.
 */
#include "base/MathUtil.h"

namespace kite {

namespace {

// Applies op element by element into a temporary first, so that dst may be
// one of the inputs.
template <typename Op>
void elementwise(float* dst, Op op)
{
    alignas(16) float out[16];
    for (int i = 0; i < 16; ++i) {
        out[i] = op(i);
    }
    for (int i = 0; i < 16; ++i) {
        dst[i] = out[i];
    }
}

} // namespace

void MathUtil::addMatrix(const float* m, float scalar, float* dst)
{
    elementwise(dst, [&](int i) { return m[i] + scalar; });
}

void MathUtil::addMatrix(const float* m1, const float* m2, float* dst)
{
    elementwise(dst, [&](int i) { return m1[i] + m2[i]; });
}

void MathUtil::subtractMatrix(const float* m1, const float* m2, float* dst)
{
    elementwise(dst, [&](int i) { return m1[i] - m2[i]; });
}

void MathUtil::multiplyMatrix(const float* m, float scalar, float* dst)
{
    elementwise(dst, [&](int i) { return m[i] * scalar; });
}

void MathUtil::negateMatrix(const float* m, float* dst)
{
    elementwise(dst, [&](int i) { return 0.0f - m[i]; });
}

void MathUtil::transposeMatrix(const float* m, float* dst)
{
    // Element i is row i % 4 of column i / 4 and takes its mirror: i = 1 (row 1, column 0) reads
    // m[4], which is row 0, column 1.
    elementwise(dst, [&](int i) { return m[(i % 4) * 4 + i / 4]; });
}

void MathUtil::multiplyMatrix(const float* m1, const float* m2, float* dst)
{
    alignas(16) float out[16];
    for (int c = 0; c < 4; ++c) {
        const float* b = m2 + c * 4;
        for (int r = 0; r < 4; ++r) {
            // Column c of the product is m1 applied to column c of m2, that is, m1's four columns
            // weighted by b[0..3].
            out[c * 4 + r] = m1[r] * b[0] + m1[4 + r] * b[1] + m1[8 + r] * b[2] + m1[12 + r] * b[3];
        }
    }
    for (int i = 0; i < 16; ++i) {
        dst[i] = out[i];
    }
}

void MathUtil::transformVec4(const float* m, const float* v, float* dst)
{
    float x = v[0], y = v[1], z = v[2], w = v[3];
    float out[4];
    for (int r = 0; r < 4; ++r) {
        out[r] = m[r] * x + m[4 + r] * y + m[8 + r] * z + m[12 + r] * w;
    }
    for (int r = 0; r < 4; ++r) {
        dst[r] = out[r];
    }
}

void MathUtil::transformVec4(const float* m, float x, float y, float z, float w, float* dst)
{
    // dst receives three floats here, so the fourth row is not computed and nothing is divided by
    // w.
    float out[3];
    for (int r = 0; r < 3; ++r) {
        out[r] = m[r] * x + m[4 + r] * y + m[8 + r] * z + m[12 + r] * w;
    }
    for (int r = 0; r < 3; ++r) {
        dst[r] = out[r];
    }
}

void MathUtil::crossVec3(const float* a, const float* b, float* dst)
{
    float x = a[1] * b[2] - a[2] * b[1];
    float y = a[2] * b[0] - a[0] * b[2];
    float z = a[0] * b[1] - a[1] * b[0];
    dst[0] = x;
    dst[1] = y;
    dst[2] = z;
}

void MathUtil::smooth(float* x, float target, float elapsedTime, float responseTime)
{
    // Skipping a zero step also avoids 0 / 0 when both times are 0. From 0 towards 10 with elapsed
    // 1 and response 3, the move is 10 * 1 / 4 = 2.5.
    if (elapsedTime > 0.0f) {
        *x += (target - *x) * elapsedTime / (elapsedTime + responseTime);
    }
}

void MathUtil::smooth(float* x, float target, float elapsedTime, float riseTime, float fallTime)
{
    if (elapsedTime > 0.0f) {
        float delta = target - *x;
        *x += delta * elapsedTime / (elapsedTime + (delta > 0.0f ? riseTime : fallTime));
    }
}

float MathUtil::lerp(float from, float to, float alpha)
{
    // alpha is not clamped, so values outside 0..1 extrapolate. For finite inputs, alpha = 1 gives
    // exactly to.
    return from * (1.0f - alpha) + to * alpha;
}

} // namespace kite
