#pragma once

#include "base/Vec2.h"

namespace kite {

class EventDispatcher;
class Scene;

// What events, the dispatcher and new nodes need of the director: its
// running scene, its event dispatcher and its view-to-GL point conversion.
// The director installs itself here when it starts; until then there is no
// running scene, no shared dispatcher and points convert unchanged.
struct EventDirectorLink {
    Scene* (*runningScene)() = nullptr;
    EventDispatcher* (*eventDispatcher)() = nullptr;
    Vec2 (*convertToGL)(const Vec2& point) = nullptr;

    static void install(const EventDirectorLink& link);
    static Scene* getRunningScene();
    static EventDispatcher* getEventDispatcher();
    static Vec2 toGL(const Vec2& point);
};

} // namespace kite
