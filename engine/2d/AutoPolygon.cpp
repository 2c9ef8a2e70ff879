/*
 * Turns the visible part of an image into a triangle mesh with texture coordinates. The stages run
 * in a fixed order: an outline is traced around the pixels above the alpha threshold, simplified,
 * widened and clipped to the rectangle, cut into triangles and mapped to the texture. Tracing
 * works in image pixels with y downwards; its result and the later stages use points relative to
 * the rectangle with y upwards, and calculateUV converts back. An outline with too few points
 * becomes an empty list, which passes through the remaining stages and ends as an empty mesh.
 */
#include "2d/AutoPolygon.h"

#include "2d/OutlineTriangulation.h"
#include "base/Director.h"
#include "console/Log.h"
#include "renderer/Image.h"
#include "renderer/Vertex.h"

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>

namespace kite {

namespace {

// Clipper works in integers: points are scaled by this before offsetting.
constexpr float kClipperPrecision = 10.0f;

// A move by one grid point. As y grows downwards with the image rows, up is -1.
struct Step {
    int x;
    int y;
    bool operator==(const Step& other) const { return x == other.x && y == other.y; }
};

constexpr Step kUp{0, -1};
constexpr Step kDown{0, 1};
constexpr Step kLeft{-1, 0};
constexpr Step kRight{1, 0};
constexpr Step kStay{0, 0};

// Finds the index in the saddle list: present, it is removed and true comes
// back; absent, it is added.
bool takeSaddle(std::vector<int>& saddles, int index)
{
    const auto found = std::find(saddles.begin(), saddles.end(), index);
    if (found != saddles.end()) {
        saddles.erase(found);
        return true;
    }
    saddles.push_back(index);
    return false;
}

// Holes are passed over and the first outer contour is taken, so of several separate pieces only
// one is used. Null when the tree is empty or holds only holes.
const ClipperLib::PolyNode* firstOuter(const ClipperLib::PolyTree& tree)
{
    const ClipperLib::PolyNode* node = tree.GetFirst();
    while (node && node->IsHole()) {
        node = node->GetNext();
    }
    return node;
}

} // namespace

AutoPolygon::AutoPolygon(const std::string& filename)
    : _image(new Image), _filename(filename), _scaleFactor(Director::getInstance()->getContentScaleFactor())
{
    _image->initWithImageFile(filename);
    // The pointer is borrowed from the image, which the destructor releases, so it must not be
    // used beyond this object's life.
    _data = _image->getData();
    _width = static_cast<unsigned int>(_image->getWidth());
    _height = static_cast<unsigned int>(_image->getHeight());
}

AutoPolygon::~AutoPolygon()
{
    _image->release();
}

PolygonInfo AutoPolygon::generatePolygon(const std::string& filename, const Rect& rect, float epsilon, float threshold)
{
    AutoPolygon polygon(filename);
    return polygon.generateTriangles(rect, epsilon, threshold);
}

PolygonInfo AutoPolygon::generateTriangles(const Rect& rect, float epsilon, float threshold)
{
    const Rect real = getRealRect(rect);
    std::vector<Vec2> points = trace(real, threshold);
    points = reduce(points, real, epsilon);
    points = expand(points, real, epsilon);
    const TrianglesCommand::Triangles triangles = triangulate(points);
    calculateUV(real, triangles.verts, triangles.vertCount);
    PolygonInfo info;
    info.triangles = triangles;
    info.isVertsOwner = true;
    info.rect = real;
    info.filename = _filename;
    return info;
}

Rect AutoPolygon::getRealRect(const Rect& rect) const
{
    // A default rectangle means the whole image, whose size is in pixels already. Any other is
    // given in points and scaled: a width of 50 at a scale factor of 2 becomes 100 pixels.
    if (rect.equals(Rect())) {
        return Rect(0, 0, static_cast<float>(_width), static_cast<float>(_height));
    }
    return Rect(rect.origin.x * _scaleFactor, rect.origin.y * _scaleFactor, rect.size.width * _scaleFactor,
                rect.size.height * _scaleFactor);
}

std::vector<Vec2> AutoPolygon::trace(const Rect& rect, float threshold)
{
    const Vec2 first = findFirstNoneTransparentPixel(rect, threshold);
    if (first.x < 0) {
        return {};
    }
    return marchSquare(rect, first, threshold);
}

Vec2 AutoPolygon::findFirstNoneTransparentPixel(const Rect& rect, float threshold) const
{
    if (!_data) {
        return Vec2(-1, -1);
    }
    for (float y = rect.origin.y; y < rect.origin.y + rect.size.height; ++y) {
        for (float x = rect.origin.x; x < rect.origin.x + rect.size.width; ++x) {
            if (static_cast<float>(getAlphaByPos(Vec2(x, y))) > threshold) {
                // Of the four pixels around grid point (x, y + 1), the one found is the upper
                // right. Rows are scanned from the top and each from the left, so the march starts
                // on the edge of the shape.
                return Vec2(x, y + 1);
            }
        }
    }
    return Vec2(-1, -1);
}

// Adds up the weights of the opaque pixels around a grid point: 1 upper left, 2 upper right, 4
// lower left, 8 lower right. With only the two lower ones opaque the sum is 12. Pixels outside the
// inner rectangle count as transparent, so a shape that runs past it still has an edge to follow.
unsigned int AutoPolygon::getSquareValue(int x, int y, const Rect& rect, float threshold) const
{
    const Rect inner(rect.origin.x, rect.origin.y, rect.size.width - 2, rect.size.height - 2);
    const struct {
        int dx;
        int dy;
        unsigned int value;
    } corners[] = {{-1, -1, 1}, {0, -1, 2}, {-1, 0, 4}, {0, 0, 8}};
    unsigned int sum = 0;
    for (const auto& corner : corners) {
        const Vec2 pixel(static_cast<float>(x + corner.dx), static_cast<float>(y + corner.dy));
        if (inner.containsPoint(pixel) && static_cast<float>(getAlphaByPos(pixel)) > threshold) {
            sum += corner.value;
        }
    }
    return sum;
}

std::vector<Vec2> AutoPolygon::marchSquare(const Rect& rect, const Vec2& start, float threshold)
{
    const int startX = static_cast<int>(start.x);
    const int startY = static_cast<int>(start.y);
    int curx = startX;
    int cury = startY;
    Step previous = kStay;
    std::vector<int> saddles6;
    std::vector<int> saddles9;
    std::vector<Vec2> points;
    // An outline visits each grid point at most twice (saddles).
    const size_t maxSteps = 2 * (static_cast<size_t>(_width) + 1) * (static_cast<size_t>(_height) + 1) + 4;
    for (size_t steps = 0; steps < maxSteps; ++steps) {
        Step step = kStay;
        const int index = curx + static_cast<int>(_width) * cury;
        // Each step follows an edge with the opaque pixels on the left hand of the walk. For 12,
        // where the lower two are opaque, that means going left; for 3, where the upper two are,
        // going right. A change to one case must keep this side, or the walk turns back on itself.
        switch (getSquareValue(curx, cury, rect, threshold)) {
        case 1:
        case 5:
        case 13:
            step = kUp;
            break;
        case 2:
        case 3:
        case 7:
            step = kRight;
            break;
        case 4:
        case 12:
        case 14:
            step = kLeft;
            break;
        case 8:
        case 10:
        case 11:
            step = kDown;
            break;
        // In 6 and 9 the opaque pixels touch only at a corner, and two edges cross at the point.
        // The first visit takes one and notes the point; the second finds the note and takes the
        // other.
        case 6:
            step = takeSaddle(saddles6, index) ? kLeft : kRight;
            break;
        case 9:
            step = takeSaddle(saddles9, index) ? kDown : kUp;
            break;
        // With 0 or 15 there is no edge here, so the walk keeps its direction. At the start there
        // is none yet, and the loop ends without points.
        default:
            step = previous;
            break;
        }
        if (step == kStay) {
            break;
        }
        curx += step.x;
        cury += step.y;
        // Moves the grid point into the rectangle's own system, turns y upwards and scales to
        // points. With a rectangle at (0, 0) of height 10 and a scale factor of 2, grid point (4,
        // 2) becomes (2, 4).
        const Vec2 point((static_cast<float>(curx) - rect.origin.x) / _scaleFactor,
                         (rect.size.height - static_cast<float>(cury) + rect.origin.y) / _scaleFactor);
        // A step in the same direction moves the end of the straight run instead of adding a
        // point, so five steps to the right leave one point.
        if (step == previous && !points.empty()) {
            points.back() = point;
        } else {
            points.push_back(point);
        }
        previous = step;
        if (curx == startX && cury == startY) {
            break;
        }
    }
    return points;
}

std::vector<Vec2> AutoPolygon::reduce(const std::vector<Vec2>& points, const Rect& rect, float epsilon) const
{
    const size_t size = points.size();
    if (size < 3) {
        log("AUTOPOLYGON: cannot reduce points for %s that has less than 3 points in input, e: %f", _filename.c_str(),
            epsilon);
        return {};
    }
    // Outlines of 3 to 8 points are simple enough to be returned unchanged.
    if (size < 9) {
        log("AUTOPOLYGON: cannot reduce points for %s e: %f", _filename.c_str(), epsilon);
        return points;
    }
    // The tolerance is held between 0 and half the shorter side in points: for 20 by 10 pixels at
    // a scale factor of 1, an epsilon of 8 becomes 5. The min and max below keep the clamp's
    // limits in order even for a negative bound.
    const float bound = std::min(rect.size.width, rect.size.height) / _scaleFactor / 2;
    const float e = std::clamp(epsilon, std::min(0.0f, bound), std::max(0.0f, bound));
    std::vector<Vec2> result = rdp(points, e);
    const Vec2 first = result.front();
    const Vec2 last = result.back();
    // rdp keeps both ends of the list, however close they are. When the last point lies above the
    // first and nearer than half the tolerance, the two are merged into one at the last point's
    // height.
    if (last.y > first.y && last.distance(first) < e / 2) {
        result.front().y = last.y;
        result.pop_back();
    }
    return result;
}

// Looks for the point farthest from the line between the two ends. If it is within epsilon,
// everything between the ends is dropped; otherwise the list is split there and both parts are
// reduced in turn. For (0, 0), (1, 2), (2, 0) the middle point is 2 away: it stays with an epsilon
// of 1 and goes with an epsilon of 2.
std::vector<Vec2> AutoPolygon::rdp(const std::vector<Vec2>& points, float epsilon) const
{
    if (points.size() < 3) {
        return points;
    }
    size_t farthest = 0;
    float greatest = 0;
    for (size_t i = 1; i + 1 < points.size(); ++i) {
        const float distance = perpendicularDistance(points[i], points.front(), points.back());
        if (distance > greatest) {
            farthest = i;
            greatest = distance;
        }
    }
    if (greatest <= epsilon) {
        return {points.front(), points.back()};
    }
    std::vector<Vec2> before = rdp(std::vector<Vec2>(points.begin(), points.begin() + farthest + 1), epsilon);
    const std::vector<Vec2> after = rdp(std::vector<Vec2>(points.begin() + farthest, points.end()), epsilon);
    // The split point belongs to both parts, so the second is appended without its first point.
    before.insert(before.end(), after.begin() + 1, after.end());
    return before;
}

float AutoPolygon::perpendicularDistance(const Vec2& point, const Vec2& lineStart, const Vec2& lineEnd) const
{
    // A vertical line has no finite slope; without this case the division below would be by zero.
    if (lineStart.x == lineEnd.x) {
        return std::fabs(point.x - lineEnd.x);
    }
    if (lineStart.y == lineEnd.y) {
        return std::fabs(point.y - lineEnd.y);
    }
    const float slope = (lineEnd.y - lineStart.y) / (lineEnd.x - lineStart.x);
    const float intercept = lineStart.y - slope * lineStart.x;
    // Distance from the point to the line y = slope * x + intercept. For the line from (0, 0) to
    // (4, 3) the slope is 0.75, and the point (0, 5) is 5 / 1.25 = 4 away.
    return std::fabs(slope * point.x - point.y + intercept) / std::sqrt(slope * slope + 1);
}

std::vector<Vec2> AutoPolygon::expand(const std::vector<Vec2>& points, const Rect& rect, float epsilon) const
{
    if (points.size() < 3) {
        log("AUTOPOLYGON: cannot expand points for %s with less than 3 points, e: %f", _filename.c_str(), epsilon);
        return {};
    }
    ClipperLib::Path path;
    for (const Vec2& point : points) {
        // The cast cuts off what the scaling does not keep, so coordinates come down to tenths of
        // a point: 1.57 becomes 15, which is read back as 1.5.
        path.emplace_back(static_cast<ClipperLib::cInt>(point.x * kClipperPrecision),
                          static_cast<ClipperLib::cInt>(point.y * kClipperPrecision));
    }
    ClipperLib::ClipperOffset offset(2.0, 0.25);
    offset.AddPath(path, ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
    ClipperLib::PolyTree expanded;
    // Reducing may have cut off opaque pixels near the outline, and moving it outwards makes room
    // for them again. The distance needs the same scaling as the points: an epsilon of 2 is passed
    // as 20.
    offset.Execute(expanded, epsilon * kClipperPrecision);
    const ClipperLib::PolyNode* outer = firstOuter(expanded);
    // An empty result falls back to the outline as it was, while a result with only holes gives no
    // outline at all.
    if (!expanded.GetFirst()) {
        log("AUTOPOLYGON: Clipper failed to expand the points");
        return points;
    }
    if (!outer) {
        return {};
    }

    // The widened outline can reach past the rectangle, where the texture coordinates would pick
    // up pixels that do not belong to it. The bounds start at (0, 0) because the points are
    // relative to the rectangle, and they use the same integer scale.
    const auto width = static_cast<ClipperLib::cInt>(rect.size.width / _scaleFactor * kClipperPrecision);
    const auto height = static_cast<ClipperLib::cInt>(rect.size.height / _scaleFactor * kClipperPrecision);
    const ClipperLib::Path bounds{{0, 0}, {width, 0}, {width, height}, {0, height}};
    ClipperLib::Clipper clipper;
    clipper.StrictlySimple(true);
    clipper.AddPath(outer->Contour, ClipperLib::ptSubject, true);
    clipper.AddPath(bounds, ClipperLib::ptClip, true);
    ClipperLib::PolyTree clipped;
    clipper.Execute(ClipperLib::ctIntersection, clipped, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
    const ClipperLib::PolyNode* kept = firstOuter(clipped);
    if (!kept) {
        return {};
    }
    std::vector<Vec2> result;
    result.reserve(kept->Contour.size());
    for (const ClipperLib::IntPoint& point : kept->Contour) {
        result.emplace_back(static_cast<float>(point.X) / kClipperPrecision,
                            static_cast<float>(point.Y) / kClipperPrecision);
    }
    return result;
}

TrianglesCommand::Triangles AutoPolygon::triangulate(const std::vector<Vec2>& points) const
{
    if (points.size() < 3) {
        log("AUTOPOLYGON: cannot triangulate %s with less than 3 points", _filename.c_str());
        return {};
    }
    std::vector<V3F_C4B_T2F> vertices;
    std::vector<unsigned short> indices;
    for (const auto& triangle : triangulateOutline(points)) {
        for (const Vec2& corner : triangle) {
            const Vec3 position(corner.x, corner.y, 0);
            // Equal corners share one vertex: a square cut into two triangles has 6 corners and
            // gives 6 indices but only 4 vertices. The indices are unsigned short, so the outline
            // has to stay within 65536 different corners.
            const auto found = std::find_if(vertices.begin(), vertices.end(), [&position](const V3F_C4B_T2F& v) {
                return v.vertices.x == position.x && v.vertices.y == position.y && v.vertices.z == position.z;
            });
            if (found != vertices.end()) {
                indices.push_back(static_cast<unsigned short>(found - vertices.begin()));
            } else {
                indices.push_back(static_cast<unsigned short>(vertices.size()));
                vertices.push_back({position, Color4B(255, 255, 255, 255), Tex2F{0, 0}});
            }
        }
    }
    TrianglesCommand::Triangles triangles;
    // These arrays are not freed here. generateTriangles passes them on in a PolygonInfo marked as
    // their owner; any other caller has to take care of them itself.
    triangles.verts = new V3F_C4B_T2F[vertices.size()];
    std::copy(vertices.begin(), vertices.end(), triangles.verts);
    triangles.indices = new unsigned short[indices.size()];
    std::copy(indices.begin(), indices.end(), triangles.indices);
    triangles.vertCount = static_cast<uint32_t>(vertices.size());
    triangles.indexCount = static_cast<uint32_t>(indices.size());
    return triangles;
}

void AutoPolygon::calculateUV(const Rect& rect, V3F_C4B_T2F* vertices, unsigned int count) const
{
    for (unsigned int i = 0; i < count; ++i) {
        V3F_C4B_T2F& vertex = vertices[i];
        // Undoes the conversion made in marchSquare and divides by the size of the whole image,
        // not of the rectangle. With a rectangle at (0, 0) of height 10 in an image 20 high and a
        // scale factor of 2, a vertex at y 4 gets v = (10 - 8) / 20 = 0.1, measured from the top.
        vertex.texCoords.u = (vertex.vertices.x * _scaleFactor + rect.origin.x) / static_cast<float>(_width);
        vertex.texCoords.v =
            (rect.origin.y + rect.size.height - vertex.vertices.y * _scaleFactor) / static_cast<float>(_height);
    }
}

} // namespace kite
