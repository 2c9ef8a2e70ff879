// The culling test drawing nodes run before they queue anything.
#include "renderer/Renderer.h"

#include "2d/Camera.h"
#include "2d/Scene.h"
#include "base/Director.h"

#include <algorithm>
#include <cmath>

namespace kite {

bool Renderer::checkVisibility(const Mat4& transform, const Size& size)
{
    Director* director = Director::getInstance();
    Scene* scene = director->getRunningScene();
    const Camera* camera = Camera::getVisitingCamera();
    // Only what the default camera shows is culled: other cameras may look
    // anywhere.
    if (!scene || !camera || camera != scene->getDefaultCamera()) {
        return true;
    }
    Rect visible(director->getVisibleOrigin(), director->getVisibleSize());

    const float hx = size.width * 0.5f;
    const float hy = size.height * 0.5f;
    Vec3 centre;
    transform.transformVector(hx, hy, 0.0f, 1.0f, &centre);
    const Vec2 onScreen = camera->projectGL(centre);

    const float* m = transform.m;
    const float w = std::max(std::fabs(hx * m[0] + hy * m[4]), std::fabs(hx * m[0] - hy * m[4]));
    const float h = std::max(std::fabs(hx * m[1] + hy * m[5]), std::fabs(hx * m[1] - hy * m[5]));
    visible.origin.x -= w;
    visible.origin.y -= h;
    visible.size.width += w * 2;
    visible.size.height += h * 2;
    return visible.containsPoint(onScreen);
}

} // namespace kite
