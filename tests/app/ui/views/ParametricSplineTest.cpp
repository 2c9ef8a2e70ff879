/*
 * Checks computeParametricSpline(), which fits a natural cubic spline through x, y pairs and
 * writes four polynomial coefficients per segment for the y value. The results are held against
 * cases solved by hand, GSL's spline in double precision, and the demands of repeated points and
 * overlapping buffers. Coefficients owns the table the routine fills and evaluates a segment at t
 * from 0 to 1. The spline's parameter is the distance from point to point, not x, and each segment
 * is rescaled to its own t.
 */
#include "ui/views/common/ParametricSpline.h"
#include "nrutil/nrutil.h"

#include <gsl/gsl_errno.h>
#include <gsl/gsl_spline.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// The 4 x (n - 1) coefficient table a caller owns, indexed [1..4][1..n-1].
class Coefficients {
public:
    // n points make n - 1 segments, so n must be at least 2. segments_ is declared before table_
    // and is therefore set when nr::matrix() takes it as the upper column index.
    explicit Coefficients(unsigned n) : segments_(static_cast<long>(n) - 1), table_(nr::matrix(1, 4, 1, segments_)) {}
    // The table must be freed with the bounds it was allocated with. Copying is ruled out below
    // because two owners would free the same table.
    ~Coefficients() { nr::free_matrix(table_, 1, 4, 1, segments_); }
    Coefficients(const Coefficients&) = delete;
    Coefficients& operator=(const Coefficients&) = delete;

    float** table() { return table_; }
    std::array<float, 4> segment(long k) const { return {table_[1][k], table_[2][k], table_[3][k], table_[4][k]}; }
    float at(long k, float t) const
    {
        const auto c = segment(k);
        // Horner form of c0 + c1 t + c2 t^2 + c3 t^3; t = 0 gives c0, the level at the segment's
        // first point.
        return ((c[3] * t + c[2]) * t + c[1]) * t + c[0];
    }

private:
    long segments_;
    float** table_;
};

std::vector<float> pointsOf(const std::vector<float>& levels)
{
    std::vector<float> points;
    for (size_t i = 0; i < levels.size(); ++i) {
        points.push_back(static_cast<float>(i));
        points.push_back(levels[i]);
    }
    return points;
}

void expectSegment(const Coefficients& c, long k, std::array<float, 4> expected)
{
    const auto got = c.segment(k);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(got[i], expected[i], 1e-5f) << "segment " << k << " c" << i;
}

TEST(ParametricSpline, ClosedFormCases)
{
    {
        // Two points: no interior equation, a straight line.
        Coefficients c(2);
        const std::vector<float> points = pointsOf({-40.0f, -35.5f});
        computeParametricSpline(2, points.data(), nullptr, c.table());
        expectSegment(c, 1, {-40.0f, 4.5f, 0.0f, 0.0f});
    }
    {
        // One interior equation: M1 = -1.5 over chords of sqrt(2).
        Coefficients c(3);
        const std::vector<float> points = pointsOf({0.0f, 1.0f, 0.0f});
        computeParametricSpline(3, points.data(), nullptr, c.table());
        // From M1, with 2 as the squared chord: c1 = 1 - 2 x (-1.5) / 6 = 1.5 and c3 = 2 x (-1.5)
        // / 6 = -0.5. At t = 0.5 that gives 0.75 - 0.0625 = 0.6875.
        expectSegment(c, 1, {0.0f, 1.5f, 0.0f, -0.5f});
        expectSegment(c, 2, {1.0f, 0.0f, -1.5f, 0.5f});
        EXPECT_FLOAT_EQ(c.at(1, 0.5f), 0.6875f);
        EXPECT_FLOAT_EQ(c.at(2, 0.5f), 0.6875f);
    }
    {
        // Collinear points: every second derivative is 0.
        Coefficients c(5);
        const std::vector<float> points = pointsOf({-50.0f, -48.0f, -46.0f, -44.0f, -42.0f});
        computeParametricSpline(5, points.data(), nullptr, c.table());
        for (long k = 1; k <= 4; ++k)
            expectSegment(c, k, {-50.0f + 2.0f * static_cast<float>(k - 1), 2.0f, 0.0f, 0.0f});
    }
}

// A power trace: noise with a burst, as the power view smooths it.
std::vector<float> trace(size_t n)
{
    std::vector<float> levels;
    for (size_t i = 0; i < n; ++i) {
        const double x = static_cast<double>(i);
        const double burst = (i > n / 3 && i < 2 * n / 3) ? 25.0 : 0.0;
        levels.push_back(static_cast<float>(-60.0 + burst + 3.0 * std::sin(0.7 * x) + 1.5 * std::cos(2.3 * x)));
    }
    return levels;
}

// GSL's natural cubic spline over the chord-length parameter, in double
// precision: the routine computes in single precision, so 1e-4 relative.
TEST(ParametricSpline, AgreesWithGslsNaturalSplineOverTheChordLength)
{
    // GSL's default handler aborts the program on an error; with it off, gsl_spline_init() returns
    // a code that the assertion can report.
    gsl_set_error_handler_off();
    // Three is the smallest number of points GSL's cspline accepts.
    for (const size_t n : {3u, 4u, 17u, 400u}) {
        const std::vector<float> levels = trace(n);
        const std::vector<float> points = pointsOf(levels);
        Coefficients c(static_cast<unsigned>(n));
        computeParametricSpline(static_cast<unsigned>(n), points.data(), nullptr, c.table());

        std::vector<double> s{0.0};
        std::vector<double> y{levels[0]};
        for (size_t i = 1; i < n; ++i) {
            // Points are 1 apart in x, so each chord is at least 1 long and s rises strictly, as
            // GSL requires.
            s.push_back(s.back() + std::hypot(1.0, static_cast<double>(levels[i]) - levels[i - 1]));
            y.push_back(levels[i]);
        }
        std::unique_ptr<gsl_spline, decltype(&gsl_spline_free)> spline(gsl_spline_alloc(gsl_interp_cspline, n),
                                                                       gsl_spline_free);
        std::unique_ptr<gsl_interp_accel, decltype(&gsl_interp_accel_free)> accel(gsl_interp_accel_alloc(),
                                                                                  gsl_interp_accel_free);
        ASSERT_EQ(gsl_spline_init(spline.get(), s.data(), y.data(), n), GSL_SUCCESS);
        for (size_t k = 1; k < n; ++k) {
            for (const double t : {0.0, 0.25, 0.5, 0.75, 1.0}) {
                // GSL takes the chord length itself, so t is scaled by the length of the segment
                // and added to its start.
                const double expected = gsl_spline_eval(spline.get(), s[k - 1] + t * (s[k] - s[k - 1]), accel.get());
                EXPECT_NEAR(c.at(static_cast<long>(k), static_cast<float>(t)), expected, 1e-4 * std::abs(expected))
                    << n << " points, segment " << k << " t " << t;
            }
        }
    }
}

TEST(ParametricSpline, RepeatedPointsGiveAFlatSegmentAndFiniteNeighbours)
{
    // The first set repeats a middle point, the second has its first point three times. A repeated
    // point makes a chord of length 0, which no slope can be divided by; such a segment is
    // constant, and its neighbours still end on the next point's level.
    for (const std::vector<float>& points :
         {std::vector<float>{0, -40, 1, -30, 1, -30, 2, -45}, std::vector<float>{0, -40, 0, -40, 0, -40, 1, -20}}) {
        Coefficients c(4);
        computeParametricSpline(4, points.data(), nullptr, c.table());
        for (long k = 1; k <= 3; ++k) {
            for (const float v : c.segment(k))
                EXPECT_TRUE(std::isfinite(v)) << "segment " << k;
            EXPECT_NEAR(c.at(k, 1.0f), points[static_cast<size_t>(2 * k + 1)], 1e-4f);
        }
        expectSegment(c, 2, {points[3], 0.0f, 0.0f, 0.0f});
    }
}

TEST(ParametricSpline, PointsInsideTheCoefficientTableAndAnUntouchedXTable)
{
    const std::vector<float> levels = trace(9);
    const std::vector<float> points = pointsOf(levels);
    Coefficients separate(9);
    computeParametricSpline(9, points.data(), nullptr, separate.table());

    // 4 x 8 cells hold the 9 x 2 point floats at their start.
    Coefficients shared(9);
    // The 18 floats fill rows 1 and 2 and two cells of row 3, as nr::matrix() keeps its cells in
    // one block. The routine therefore has to take in the points before it writes coefficients
    // over them.
    std::copy(points.begin(), points.end(), &shared.table()[1][1]);
    float** xTable = nr::matrix(1, 4, 1, 9);
    for (long r = 1; r <= 4; ++r)
        for (long k = 1; k <= 9; ++k)
            xTable[r][k] = 7.0f;
    computeParametricSpline(9, &shared.table()[1][1], xTable, shared.table());
    for (long k = 1; k <= 8; ++k)
        EXPECT_EQ(shared.segment(k), separate.segment(k)) << "segment " << k;
    for (long r = 1; r <= 4; ++r)
        for (long k = 1; k <= 9; ++k)
            EXPECT_EQ(xTable[r][k], 7.0f);
    nr::free_matrix(xTable, 1, 4, 1, 9);

    // Every segment ends on the next point's level.
    for (long k = 1; k <= 8; ++k)
        EXPECT_NEAR(separate.at(k, 1.0f), levels[static_cast<size_t>(k)], 1e-4f);
}

} // namespace
