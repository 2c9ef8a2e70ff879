/*
 * Turns an outline into triangles by inserting its edges as constraints into a CGAL triangulation
 * and copying out the faces that lie inside. Coordinates are widened to double for CGAL and
 * narrowed to float again in the result.
 */
#include "2d/OutlineTriangulation.h"

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_2_algorithms.h>

namespace kite {

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Triangulation = CGAL::Constrained_Delaunay_triangulation_2<Kernel, CGAL::Default, CGAL::Exact_predicates_tag>;
using Point = Kernel::Point_2;

} // namespace

std::vector<std::array<Vec2, 3>> triangulateOutline(const std::vector<Vec2>& outline)
{
    std::vector<std::array<Vec2, 3>> triangles;
    if (outline.size() < 3) {
        return triangles;
    }
    std::vector<Point> points;
    points.reserve(outline.size());
    for (const Vec2& p : outline) {
        points.emplace_back(p.x, p.y);
    }
    Triangulation triangulation;
    for (size_t i = 0; i < points.size(); ++i) {
        const Point& from = points[i];
        const Point& to = points[(i + 1) % points.size()];
        // Equal neighbours would make an edge without length. This also covers an outline that
        // repeats its first point at the end, where the wrap-around joins two equal points.
        if (from != to) {
            triangulation.insert_constraint(from, to);
        }
    }
    // The triangulation covers the convex hull of the outline; keep the
    // faces whose centres lie inside it.
    for (auto face = triangulation.finite_faces_begin(); face != triangulation.finite_faces_end(); ++face) {
        const Point& a = face->vertex(0)->point();
        const Point& b = face->vertex(1)->point();
        const Point& c = face->vertex(2)->point();
        const Point centre((a.x() + b.x() + c.x()) / 3, (a.y() + b.y() + c.y()) / 3);
        // No face crosses a constrained edge, so its centre decides for the whole face. For (0,0),
        // (4,0), (4,4), (2,1), (0,4) the face in the notch, (4,4), (0,4), (2,1), has its centre at
        // (2,3), outside the outline, and is dropped.
        if (CGAL::bounded_side_2(points.begin(), points.end(), centre, Kernel()) != CGAL::ON_BOUNDED_SIDE) {
            continue;
        }
        triangles.push_back({Vec2(static_cast<float>(a.x()), static_cast<float>(a.y())),
                             Vec2(static_cast<float>(b.x()), static_cast<float>(b.y())),
                             Vec2(static_cast<float>(c.x()), static_cast<float>(c.y()))});
    }
    return triangles;
}

} // namespace kite
