#pragma once

// Fits a natural cubic spline through n points (x, y) in the
// cumulative chord length along the polyline, and writes for every segment
// k = 1 .. n - 1 (joining points k - 1 and k) the coefficients of
// y(t) = c0 + c1 t + c2 t^2 + c3 t^3 in the segment's parameter t (0 at its
// first point, 1 at its last): yCoefficients[1][k] = c0 .. [4][k] = c3.
// points holds n rows of two floats (x, y), row after row. xCoefficients is
// neither read nor written (callers interpolate x linearly). The points may
// lie inside the coefficient table: all of them are read before any
// coefficient is written. A repeated point (a chord of length 0) gives a
// flat segment at its level and leaves the others finite; fewer than two
// points write nothing. Single
// precision throughout; a work array that cannot be allocated ends the
// process.
void computeParametricSpline(unsigned n, const float* points, float** xCoefficients, float** yCoefficients);
