#include "ui/views/common/ParametricSpline.h"

#include "nrutil/nrutil.h"

#include <cmath>

namespace {

// The work arrays, each indexed 0 .. n - 1, freed on every way out.
class SplineWork {
public:
    explicit SplineWork(long n) : n_(n)
    {
        for (float*& a : arrays_)
            a = nr::vector(0, n_ - 1);
    }
    ~SplineWork()
    {
        for (float* a : arrays_)
            nr::free_vector(a, 0, n_ - 1);
    }
    SplineWork(const SplineWork&) = delete;
    SplineWork& operator=(const SplineWork&) = delete;

    float* y() const { return arrays_[0]; }      // the levels, copied first
    float* h() const { return arrays_[1]; }      // chord before each point
    float* mu() const { return arrays_[2]; }     // sub-diagonal
    float* lambda() const { return arrays_[3]; } // super-diagonal
    float* diag() const { return arrays_[4]; }
    float* rhs() const { return arrays_[5]; }
    float* m() const { return arrays_[6]; } // second derivatives

private:
    long n_;
    float* arrays_[7]{};
};

// One side of an interior equation: a chord of length 0 (a repeated point)
// has no slope and adds nothing, where the quotient would be not a number.
float chordTerm(float rise, float chord, float weight) { return chord > 0.0f ? rise / (chord * chord) * weight : 0.0f; }

} // namespace

void computeParametricSpline(unsigned n, const float* points, float**, float** yCoefficients)
{
    if (n < 2)
        return;
    const long count = n;
    SplineWork w(count);
    float* y = w.y();
    float* h = w.h();
    float* mu = w.mu();
    float* lambda = w.lambda();
    float* diag = w.diag();
    float* rhs = w.rhs();
    float* m = w.m();

    h[0] = 0.0f;
    y[0] = points[1];
    for (long i = 1; i < count; ++i) {
        const float dx = points[2 * i] - points[2 * i - 2];
        y[i] = points[2 * i + 1];
        const float dy = y[i] - y[i - 1];
        h[i] = std::sqrt(dx * dx + dy * dy);
    }

    // Row 0 and row n - 1 hold the natural end conditions M = 0.
    mu[0] = lambda[0] = 0.0f;
    mu[count - 1] = lambda[count - 1] = 0.0f;
    diag[0] = diag[count - 1] = 1.0f;
    rhs[0] = rhs[count - 1] = 0.0f;
    for (long i = 1; i + 1 < count; ++i) {
        const float sum = h[i] + h[i + 1];
        lambda[i] = sum > 0.0f ? h[i + 1] / sum : 0.5f;
        mu[i] = 1.0f - lambda[i];
        // The spline equation divided by the two chords' sum.
        rhs[i] = 6.0f * (chordTerm(y[i + 1] - y[i], h[i + 1], lambda[i]) - chordTerm(y[i] - y[i - 1], h[i], mu[i]));
        diag[i] = 2.0f;
    }

    // Tridiagonal elimination: the system is diagonally dominant, so no
    // pivoting is needed.
    for (long i = 0; i + 1 < count; ++i) {
        const float factor = mu[i + 1] / diag[i];
        diag[i + 1] -= factor * lambda[i];
        rhs[i + 1] -= factor * rhs[i];
    }
    m[count - 1] = rhs[count - 1] / diag[count - 1];
    for (long i = count - 2; i >= 0; --i)
        m[i] = (rhs[i] - lambda[i] * m[i + 1]) / diag[i];

    for (long k = 1; k < count; ++k) {
        const float hh = h[k] * h[k];
        const float a = hh * m[k - 1];
        const float b = hh * m[k];
        yCoefficients[1][k] = y[k - 1];
        yCoefficients[2][k] = b * (-1.0f / 6.0f) + (a * (-1.0f / 3.0f) + (y[k] - y[k - 1]));
        yCoefficients[3][k] = a * 0.5f;
        yCoefficients[4][k] = b * (1.0f / 6.0f) + a * (-1.0f / 6.0f);
    }
}
