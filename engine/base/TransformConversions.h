#pragma once

#include "base/AffineTransform.h"
#include "base/Mat4.h"
#include "base/Rect.h"
#include "base/Vec2.h"

namespace kite {

// Conversions between 2D affine transforms and 4x4 matrices.
void affineToMat4(const AffineTransform& t, float* m);
// Reads only the 2D part of the matrix.
void mat4ToAffine(const float* m, AffineTransform* t);

// (x, y) of M * (x, y, 0, 1).
Vec2 pointApplyTransform(const Vec2& point, const Mat4& m);
// The bounding rectangle of the four corners transformed as points.
Rect rectApplyTransform(const Rect& rect, const Mat4& m);
// t1 * t2, which applies t2 first: the opposite order of the
// AffineTransform overload.
Mat4 affineTransformConcat(const Mat4& t1, const Mat4& t2);

} // namespace kite
