#pragma once

#include "base/Vec2.h"

namespace kite {

class Scene;

// What the dispatcher and the pointer events need of the director's scene
// switch and view, which it installs here: the running scene and the
// view-to-GL point conversion. Until they are installed there is no running
// scene and points convert unchanged.
struct EventDirectorLink {
    Scene* (*runningScene)() = nullptr;
    Vec2 (*convertToGL)(const Vec2& point) = nullptr;

    static void install(const EventDirectorLink& link);
    static Scene* getRunningScene();
    static Vec2 toGL(const Vec2& point);
};

} // namespace kite
