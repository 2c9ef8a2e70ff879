// Hit-testing a window point against a node's rectangle through a camera.
#include "2d/Camera.h"

#include "base/Vec4.h"

namespace kite {

namespace {

Vec3 transformPoint(const Mat4& m, const Vec3& p)
{
    // w is dropped without a divide, so m has to be affine for the result to hold.
    const Vec4 r = m * Vec4(p.x, p.y, p.z, 1.0f);
    return Vec3(r.x, r.y, r.z);
}

} // namespace

bool isScreenPointInRect(const Vec2& point, const Camera* camera, const Mat4& worldToLocal, const Rect& rect, Vec3* hit)
{
    if (!camera || rect.size.width <= 0 || rect.size.height <= 0) {
        return false;
    }
    const Vec3 nearPoint = transformPoint(worldToLocal, camera->unprojectGL(Vec3(point.x, point.y, -1.0f)));
    const Vec3 farPoint = transformPoint(worldToLocal, camera->unprojectGL(Vec3(point.x, point.y, 1.0f)));
    const Vec3 direction = farPoint - nearPoint;

    const Vec3 a(rect.origin.x, rect.origin.y, 0.0f);
    const Vec3 b = Vec3(rect.origin.x + rect.size.width, rect.origin.y, 0.0f) - a;
    const Vec3 c = Vec3(rect.origin.x, rect.origin.y + rect.size.height, 0.0f) - a;
    Vec3 normal;
    Vec3::cross(b, c, &normal);
    const float d = normal.dot(direction);
    // Zero when the ray runs parallel to the rectangle's plane or both ends coincide; t would
    // divide by it.
    if (d == 0.0f) {
        return false;
    }
    // A near z of 10 and a far z of -10 put the plane z = 0 at t = 0.5; t is not limited to 0..1.
    const float t = (normal.dot(a) - normal.dot(nearPoint)) / d;
    const Vec3 p = nearPoint + direction * t;
    // Written even when the point then misses the rectangle, but not on the early returns.
    if (hit) {
        *hit = p;
    }
    return rect.containsPoint(Vec2(p.x, p.y));
}

} // namespace kite
