/*
 * Turns an antialiased coverage bitmap into a distance field, where each byte tells how far a
 * pixel lies from the glyph's edge. makeDistanceMap pads the bitmap and runs the transform twice,
 * on the image and on its inverse, to get distances outside and inside the shape. Each run needs
 * computeGradient first, since partly covered pixels take their starting distance from the
 * gradient. The transform then sweeps down and up, passing each pixel's nearest known edge pixel
 * on to its neighbours until nothing improves.
 */
#include "2d/FontDistanceField.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

namespace kite {

namespace {

constexpr double kSqrt2 = 1.4142136;
// An update must improve a distance by more than this.
constexpr double kEpsilon = 0.001;

// One pass of candidate updates over the image. Each candidate takes the
// closest edge pixel of a neighbour, moved by one step.
class Sweeper {
public:
    Sweeper(const double* image, const double* gx, const double* gy, int w, int16_t* distx, int16_t* disty,
            double* dist)
        : _image(image), _gx(gx), _gy(gy), _w(w), _distx(distx), _disty(disty), _dist(dist)
    {}

    // Tries neighbour c of pixel i with the step (dx, dy) added to the
    // neighbour's offset.
    void candidate(int i, int c, int dx, int dy)
    {
        // Offsets run from the edge pixel to the pixel itself, so stepping from the left neighbour
        // adds 1 to x. They are stored in 16 bits, which limits the image to 32767 pixels a side.
        const int nx = _distx[c] + dx;
        const int ny = _disty[c] + dy;
        const double d = distanceToEdgePixel(_image, _gx, _gy, _w, c, _distx[c], _disty[c], nx, ny);
        if (d < _dist[i] - kEpsilon) {
            _distx[i] = static_cast<int16_t>(nx);
            _disty[i] = static_cast<int16_t>(ny);
            _dist[i] = d;
            changed = true;
        }
    }

    // Covered pixels, and edge pixels at least half covered, start at zero or below and are final,
    // so the passes skip them.
    bool reached(int i) const { return _dist[i] <= 0.0; }

    bool changed = false;

private:
    const double* _image;
    const double* _gx;
    const double* _gy;
    int _w;
    int16_t* _distx;
    int16_t* _disty;
    double* _dist;
};

void forwardPass(Sweeper& s, int w, int h)
{
    // Carries distances downwards. Row 0 has no row above and is left to the backward pass; the
    // first and last columns are handled apart because they lack a neighbour on one side.
    for (int y = 1; y < h; ++y) {
        int i = y * w;
        if (!s.reached(i)) {
            s.candidate(i, i - w, 0, 1);
            s.candidate(i, i - w + 1, -1, 1);
        }
        for (int x = 1; x < w - 1; ++x) {
            i = y * w + x;
            if (s.reached(i)) {
                continue;
            }
            s.candidate(i, i - 1, 1, 0);
            s.candidate(i, i - w - 1, 1, 1);
            s.candidate(i, i - w, 0, 1);
            s.candidate(i, i - w + 1, -1, 1);
        }
        i = y * w + w - 1;
        if (!s.reached(i)) {
            s.candidate(i, i - 1, 1, 0);
            s.candidate(i, i - w - 1, 1, 1);
            s.candidate(i, i - w, 0, 1);
        }
        // The left-to-right run could not see finished right neighbours, so a second run brings
        // distances back from the right.
        for (int x = w - 2; x >= 0; --x) {
            i = y * w + x;
            if (!s.reached(i)) {
                s.candidate(i, i + 1, -1, 0);
            }
        }
    }
}

void backwardPass(Sweeper& s, int w, int h)
{
    // The mirror image of the forward pass: it carries distances upwards from the row below, so
    // the bottom row is skipped.
    for (int y = h - 2; y >= 0; --y) {
        int i = y * w + w - 1;
        if (!s.reached(i)) {
            s.candidate(i, i + w, 0, -1);
            s.candidate(i, i + w - 1, 1, -1);
        }
        for (int x = w - 2; x > 0; --x) {
            i = y * w + x;
            if (s.reached(i)) {
                continue;
            }
            s.candidate(i, i + 1, -1, 0);
            s.candidate(i, i + w + 1, -1, -1);
            s.candidate(i, i + w, 0, -1);
            s.candidate(i, i + w - 1, 1, -1);
        }
        i = y * w;
        if (!s.reached(i)) {
            s.candidate(i, i + 1, -1, 0);
            s.candidate(i, i + w + 1, -1, -1);
            s.candidate(i, i + w, 0, -1);
        }
        for (int x = 1; x < w; ++x) {
            i = y * w + x;
            if (!s.reached(i)) {
                s.candidate(i, i - 1, 1, 0);
            }
        }
    }
}

} // namespace

void computeGradient(const double* image, int w, int h, double* gx, double* gy)
{
    for (int y = 1; y < h - 1; ++y) {
        for (int x = 1; x < w - 1; ++x) {
            const int k = y * w + x;
            // Only partly covered pixels get a gradient. The others, and the image's border, keep
            // what the caller's arrays held, so those must start zeroed.
            if (image[k] <= 0.0 || image[k] >= 1.0) {
                continue;
            }
            const double ax = -image[k - w - 1] - kSqrt2 * image[k - 1] - image[k + w - 1] + image[k - w + 1] +
                              kSqrt2 * image[k + 1] + image[k + w + 1];
            const double ay = -image[k - w - 1] - kSqrt2 * image[k - w] - image[k - w + 1] + image[k + w - 1] +
                              kSqrt2 * image[k + w] + image[k + w + 1];
            const double length2 = ax * ax + ay * ay;
            // A flat neighbourhood has length 0; dividing by 1 instead leaves the gradient at
            // zero.
            const double length = length2 > 0.0 ? std::sqrt(length2) : 1.0;
            gx[k] = ax / length;
            gy[k] = ay / length;
        }
    }
}

// Estimates how far the edge lies from a pixel's centre, given coverage a and the edge's
// direction. The result is positive below half coverage and negative above it.
double edgeDistance(double gx, double gy, double a)
{
    // For an edge along an axis, distance is linear in coverage: 0.25 covered gives 0.25. A zero
    // gradient is treated the same way.
    if (gx == 0.0 || gy == 0.0) {
        return 0.5 - a;
    }
    const double length = std::sqrt(gx * gx + gy * gy);
    if (length > 0.0) {
        gx /= length;
        gy /= length;
    }
    // By symmetry every direction folds into gx >= gy >= 0, which also keeps the division below
    // away from zero.
    gx = std::fabs(gx);
    gy = std::fabs(gy);
    if (gx < gy) {
        std::swap(gx, gy);
    }
    // a1 is the coverage at which the edge passes a pixel corner. Below it the covered part is a
    // triangle, above 1 - a1 the uncovered part is. For direction (0.8, 0.6) a1 is 0.375: coverage
    // 0.25 gives 0.7 - sqrt(0.24), about 0.21, coverage 0.45 gives 0.05 * 0.8 = 0.04, and 0.75
    // gives about -0.21.
    const double a1 = 0.5 * gy / gx;
    if (a < a1) {
        return 0.5 * (gx + gy) - std::sqrt(2.0 * gx * gy * a);
    }
    if (a < 1.0 - a1) {
        return (0.5 - a) * gx;
    }
    return -0.5 * (gx + gy) + std::sqrt(2.0 * gx * gy * (1.0 - a));
}

double distanceToEdgePixel(const double* image, const double* gx, const double* gy, int w, int c, int xc, int yc,
                           int xi, int yi)
{
    // Walks back from c to its edge pixel: with w = 10, c = 25 and offset (2, 1) that is 25 - 2 -
    // 10 = 13.
    const int closest = c - xc - yc * w;
    const double a = std::clamp(image[closest], 0.0, 1.0);
    // A neighbour not yet reached has offset (0, 0) and so points at itself, an empty pixel; it
    // must not pass on a distance.
    if (a == 0.0) {
        return kUnreachedDistance;
    }
    const double dx = xi;
    const double dy = yi;
    const double di = std::sqrt(dx * dx + dy * dy);
    // Away from the edge pixel the direction of travel stands in for the gradient. Offset (3, 0)
    // to a pixel covered 0.75 gives 3 - 0.25 = 2.75.
    const double df = di == 0.0 ? edgeDistance(gx[closest], gy[closest], a) : edgeDistance(dx, dy, a);
    return di + df;
}

void antialiasedDistanceTransform(const double* image, const double* gx, const double* gy, int w, int h, int16_t* distx,
                                  int16_t* disty, double* dist)
{
    for (int i = 0; i < w * h; ++i) {
        distx[i] = 0;
        disty[i] = 0;
        if (image[i] <= 0.0) {
            dist[i] = kUnreachedDistance;
        } else if (image[i] < 1.0) {
            dist[i] = edgeDistance(gx[i], gy[i], image[i]);
        } else {
            dist[i] = 0.0;
        }
    }
    if (h < 2) {
        return;
    }
    Sweeper sweeper(image, gx, gy, w, distx, disty, dist);
    // One round may not settle every pixel, so rounds repeat. The loop ends because each update
    // must lower a distance by more than kEpsilon.
    do {
        sweeper.changed = false;
        forwardPass(sweeper, w, h);
        backwardPass(sweeper, w, h);
    } while (sweeper.changed);
}

unsigned char* makeDistanceMap(const unsigned char* bitmap, long w, long h, int spread)
{
    const long width = w + 2 * spread;
    const long height = h + 2 * spread;
    const auto pixels = static_cast<size_t>(width * height);
    // Allocated with malloc and handed to the caller, who must release it with free. A 10 x 12
    // bitmap with spread 3 gives 16 x 18 bytes.
    auto* out = static_cast<unsigned char*>(std::malloc(pixels));
    if (!out) {
        return nullptr;
    }
    std::vector<int16_t> distx(pixels);
    std::vector<int16_t> disty(pixels);
    std::vector<double> image(pixels);
    std::vector<double> gx(pixels);
    std::vector<double> gy(pixels);
    std::vector<double> outside(pixels);
    std::vector<double> inside(pixels);
    for (long y = 0; y < h; ++y) {
        for (long x = 0; x < w; ++x) {
            image[(y + spread) * width + x + spread] = bitmap[y * w + x] / 255.0;
        }
    }
    const int iw = static_cast<int>(width);
    const int ih = static_cast<int>(height);
    computeGradient(image.data(), iw, ih, gx.data(), gy.data());
    antialiasedDistanceTransform(image.data(), gx.data(), gy.data(), iw, ih, distx.data(), disty.data(),
                                 outside.data());
    // Inverting swaps shape and background, so the second transform measures depth inside the
    // glyph. The same pixels stay partly covered, so the second computeGradient overwrites every
    // gradient set by the first.
    for (auto& value : image) {
        value = 1.0 - value;
    }
    computeGradient(image.data(), iw, ih, gx.data(), gy.data());
    antialiasedDistanceTransform(image.data(), gx.data(), gy.data(), iw, ih, distx.data(), disty.data(), inside.data());
    for (size_t i = 0; i < pixels; ++i) {
        // Negative values from edge pixels are cut to 0 on both sides, so each pixel's distance
        // comes from the side it lies on.
        const double distance = std::max(outside[i], 0.0) - std::max(inside[i], 0.0);
        // The edge sits at 128 and each pixel of distance is worth 16: 2 pixels outside gives 96,
        // 2 inside gives 160. From 8 pixels on, the value stays at 0 or 255.
        out[i] = static_cast<unsigned char>(std::clamp(128.0 - 16.0 * distance, 0.0, 255.0));
    }
    return out;
}

} // namespace kite
