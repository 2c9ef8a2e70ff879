#pragma once

#include <cstdint>

// The anti-aliased Euclidean distance transform behind distance-field
// glyphs. Grey coverage is read as a sub-pixel edge position (0.5 lies on
// the edge) and the local gradient gives the edge's direction, so the
// distances stay smooth where a plain binary transform would step.
// Images are W x H, row-major, W and H at least 3; nothing is allocated.
namespace kite {

// The distance that marks a pixel no edge has reached yet.
inline constexpr double kUnreachedDistance = 1000000.0;

// Unit gradient of the image at its interior edge pixels (values strictly
// between 0 and 1); other pixels of gx and gy are left as they are.
void computeGradient(const double* image, int w, int h, double* gx, double* gy);

// Distance from the centre of a pixel of coverage a to the edge, given the
// edge normal (gx, gy).
double edgeDistance(double gx, double gy, double a);

// Distance from a pixel to the edge through the closest edge pixel of its
// neighbour c, which lies (xc, yc) away from c; (xi, yi) is the offset the
// pixel under test would get.
double distanceToEdgePixel(const double* image, const double* gx, const double* gy, int w, int c, int xc, int yc,
                           int xi, int yi);

// Fills dist with the distance of every pixel to the edge, and distx and
// disty with the offset to the closest edge pixel (that pixel's index is
// index - distx - disty * W).
void antialiasedDistanceTransform(const double* image, const double* gx, const double* gy, int w, int h, int16_t* distx,
                                  int16_t* disty, double* dist);

// The distance map of a w x h coverage bitmap with a margin of spread
// pixels on every side: (w + 2 spread) x (h + 2 spread) bytes, 128 on the
// edge, 16 steps per pixel, brighter inside. Allocated with malloc for the
// caller to free; null when memory runs out.
unsigned char* makeDistanceMap(const unsigned char* bitmap, long w, long h, int spread);

} // namespace kite
