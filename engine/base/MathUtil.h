#pragma once

namespace kite {

// Element routines on raw column-major 4x4 float matrices (16-byte aligned)
// and the scalar smoothing helpers kept beside them. Every routine reads its
// inputs completely before it writes, so dst may alias an input. The loops
// work a column of four floats at a time so that the compiler turns them
// into four-float vector instructions.
class MathUtil {
public:
    static void addMatrix(const float* m, float scalar, float* dst);
    static void addMatrix(const float* m1, const float* m2, float* dst);
    static void subtractMatrix(const float* m1, const float* m2, float* dst);
    static void multiplyMatrix(const float* m, float scalar, float* dst);
    // dst = m1 * m2.
    static void multiplyMatrix(const float* m1, const float* m2, float* dst);
    // Every element becomes 0 - element, so zeros stay +0.
    static void negateMatrix(const float* m, float* dst);
    static void transposeMatrix(const float* m, float* dst);
    // dst = M * v, four components.
    static void transformVec4(const float* m, const float* v, float* dst);
    // The first three components of M * (x, y, z, w).
    static void transformVec4(const float* m, float x, float y, float z, float w, float* dst);
    // dst = a x b over three floats.
    static void crossVec3(const float* a, const float* b, float* dst);

    // When elapsed > 0, moves *x towards target by elapsed / (elapsed + response).
    static void smooth(float* x, float target, float elapsedTime, float responseTime);
    // As above with separate response times for rising and falling.
    static void smooth(float* x, float target, float elapsedTime, float riseTime, float fallTime);
    static float lerp(float from, float to, float alpha);
};

} // namespace kite
